import { formatDatePattern } from "./datePattern";

// Money, numbers and dates as the user reads them, in the active business's locale: by the
// rule the back end writes its documents and e-mails with (tv_core::locale), so that a
// figure on the screen reads as it does on the paper. The locale rows and the currencies'
// symbols come with the reference data.

const exponents = new Map<string, number>();
const symbols = new Map<string, string>();
let locale = "en-US";
// The business's locale code as stored, which picks its row of the table.
let localeCode = "en-US";
// The business's own date pattern, as its documents take it; else its locale's.
let datePattern: string | null = null;
// Building a date formatter costs far more than using one: a list formats thousands of times.
const dateFormatters = new Map<string, Intl.DateTimeFormat>();

function dateFormatter(key: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const full = `${locale}|${key}`;
  let formatter = dateFormatters.get(full);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, options);
    dateFormatters.set(full, formatter);
  }
  return formatter;
}

// How one locale writes figures: a row of the back end's locale table.
export interface FigureLocale {
  code: string;
  lang: string;
  date_format: string;
  decimal: string;
  group: string;
  indian: boolean;
  symbol_before: boolean;
  symbol_space: boolean;
}

// Until the table arrives, en-US as the table has it (held to it by the tests of both sides).
const EN_US: FigureLocale = {
  code: "en-US",
  lang: "en",
  date_format: "MMM D, YYYY",
  decimal: ".",
  group: ",",
  indian: false,
  symbol_before: true,
  symbol_space: false,
};
let table: readonly FigureLocale[] = [EN_US];
let row: FigureLocale = EN_US;

export function registerLocales(rows: readonly FigureLocale[]) {
  if (rows.length === 0) return;
  table = rows;
  row = findLocale(localeCode);
}

// The row of the code (ASCII letters in any case), else the first of its language (the code
// up to a hyphen or underscore), else the first row.
function findLocale(code: string): FigureLocale {
  const lower = code.toLowerCase();
  const language = lower.split(/[-_]/)[0];
  return (
    table.find((entry) => entry.code.toLowerCase() === lower) ??
    table.find((entry) => entry.lang.toLowerCase() === language) ??
    table[0]
  );
}

// The codes (upper case) and the symbols (as written) a number may be written against
// without a blank.
const currencyCodes = new Set<string>();
const currencySymbols = new Set<string>();

export function registerCurrencyExponents(
  currencies: { code: string; exponent: number; symbol?: string }[],
) {
  for (const currency of currencies) {
    exponents.set(currency.code.toUpperCase(), currency.exponent);
    if (currency.symbol) symbols.set(currency.code.toUpperCase(), currency.symbol);
    currencyCodes.add(currency.code.toUpperCase());
    if (currency.symbol) currencySymbols.add(currency.symbol);
  }
}

export function currencyExponent(code?: string | null): number {
  return (code ? exponents.get(code.toUpperCase()) : undefined) ?? 2;
}

// The business's locale, and its own date pattern when it has one.
export function setFormatLocale(tag: string | null | undefined, dates?: string | null) {
  locale = wellFormedLocale(tag || "en-US");
  localeCode = tag || "en-US";
  datePattern = dates || null;
  row = findLocale(localeCode);
}

export function formatLocale(): string {
  return locale;
}

// A tag the platform refuses would make every formatter throw; such a tag formats as en-US.
function wellFormedLocale(tag: string): string {
  try {
    return Intl.getCanonicalLocales(tag)[0] ?? "en-US";
  } catch {
    return "en-US";
  }
}

// Negative amounts carry U+2212 MINUS SIGN, as deductions and the PDFs write them: the
// platform's hyphen-minus would put two signs on one page. Zero never has one.
const withMinusSign = (text: string) => text.replace("-", "\u2212");

// Separators into a run of digits: every three from the right, or Indian (3, then pairs).
function groupDigits(digits: string, separator: string, indian: boolean): string {
  let out = "";
  for (let index = 0; index < digits.length; index++) {
    out += digits[index];
    const after = digits.length - 1 - index;
    if (after === 0) continue;
    if (indian ? after === 3 || (after % 2 === 1 && after >= 5) : after % 3 === 0) out += separator;
  }
  return out;
}

// The symbol where the locale puts it, U+2212 before the whole of a negative amount.
function withSymbol(negative: boolean, number: string, symbol: string): string {
  const space = row.symbol_space ? "\u00a0" : "";
  const text = row.symbol_before ? `${symbol}${space}${number}` : `${number}${space}${symbol}`;
  return negative ? `\u2212${text}` : text;
}

// The digits of a whole number, exactly as far as a double holds them.
function integerDigits(value: number): string {
  return BigInt(Math.trunc(Math.abs(value))).toString();
}

// An amount in minor units with the currency's decimals and symbol, as the documents write it
// ("£2,348.24", "2 348,24 €"); a code not in the table shows itself as its symbol.
export function formatMoney(amount: number | null | undefined, currency = "USD"): string {
  const decimals = currencyExponent(currency);
  const value = Number(amount ?? 0);
  const minor = Number.isFinite(value) ? Math.round(value) || 0 : 0;
  const digits = integerDigits(minor).padStart(decimals + 1, "0");
  const whole = digits.slice(0, digits.length - decimals);
  let number = groupDigits(whole, row.group, row.indian);
  if (decimals > 0) number += row.decimal + digits.slice(digits.length - decimals);
  const symbol = symbols.get(currency.toUpperCase()) ?? currency;
  return withSymbol(minor < 0, number, symbol);
}

export function formatMoneyCompact(amount: number | null | undefined, currency = "USD"): string {
  const value = (amount ?? 0) / 10 ** currencyExponent(currency) || 0;
  try {
    const compact = new Intl.NumberFormat(locale, {
      style: "currency",
      currency,
      notation: "compact",
      // WebKit keeps one decimal on every figure ("$400.0") unless told it may drop it.
      minimumFractionDigits: 0,
      maximumFractionDigits: 1,
    }).format(value);
    return withMinusSign(compact);
  } catch {
    return formatMoney(amount, currency);
  }
}

// Exact: the digits of the integer are split, never divided in floating point.
export function fromMinorUnits(
  amount: number | null | undefined,
  currency?: string | null,
): string {
  const decimals = currencyExponent(currency);
  const whole = Math.trunc(amount ?? 0);
  const digits = Math.abs(whole)
    .toString()
    .padStart(decimals + 1, "0");
  const sign = whole < 0 ? "-" : "";
  if (decimals === 0) return sign + digits;
  return `${sign}${digits.slice(0, -decimals)}.${digits.slice(-decimals)}`;
}

const decimalMarks = new Map<string, string>();

// The decimal mark the formatting locale writes: "," for de-DE, "." for en-US and de-CH.
export function decimalMark(): string {
  let mark = decimalMarks.get(locale);
  if (mark === undefined) {
    mark =
      new Intl.NumberFormat(locale).formatToParts(1.5).find((part) => part.type === "decimal")
        ?.value ?? ".";
    decimalMarks.set(locale, mark);
  }
  return mark;
}

// A plain decimal ("1289.50") as a field of the formatting locale shows it ("1289,50").
export function typedDecimal(plain: string): string {
  return decimalMark() === "," ? plain.replace(".", ",") : plain;
}

// The minus signs people and programs write: the hyphen-minus, U+2212 (which amounts
// here are printed with), the figure and en/em dashes, and the small and full-width forms.
export const MINUS_SIGN = "[-\u2212\u2012-\u2014\ufe63\uff0d]";
const MINUS_SIGNS = new RegExp(MINUS_SIGN, "g");
// Signs that look like a minus but are none: hyphens (soft, plain, non-breaking), the
// horizontal bar, the superscript, subscript and heavy minus, the modifier minus, the small
// em dash and the two- and three-em dashes. Read as no sign, "\u20105" would be +5.
const DOUBTFUL_SIGNS = /[\u00ad\u2010\u2011\u2015\u207b\u208b\u2796\u02d7\ufe58\u2e3a\u2e3b\u2043]/;
// The blanks and the apostrophe that may group digits: ASCII blanks, the no-break, thin and
// narrow no-break spaces. Other blanks (en, figure and ideographic spaces, the byte-order
// mark) are no part of a number.
const GROUPING = "[ \\t\\n\\r\\v\\f'\\u00a0\\u2009\\u202f]";
const INSIDE_NUMBER = new RegExp(`^(?:[0-9.,]|${GROUPING})*$`);
// One blank or apostrophe groups, and only when exactly three digits follow it: two in a
// row ("1  234") may part two numbers.
const LOOSE_GROUP = new RegExp(`${GROUPING}(?![0-9]{3}(?![0-9]))`);
// Blank text, as the back end trims it.
const BLANK = /^[ \t\n\r\v\f]*$/;

// Letters against the digits are a currency's code (in any case) or symbol (as written:
// "50p" is no pound sterling): "EUR12", "100kr". Any other word stands apart ("3 hrs"), or
// "12abc" and "12e" would pass for 12.
function writtenAgainst(letters: string): boolean {
  return letters === "" || currencyCodes.has(letters.toUpperCase()) || currencySymbols.has(letters);
}

const lastLetters = (text: string) => /[A-Za-z]*$/.exec(text)?.[0] ?? "";
const firstLetters = (text: string) => /^[A-Za-z]*/.exec(text)?.[0] ?? "";

// Reads a number as people type it in any of the five languages' conventions: a
// currency symbol or code and a unit word may stand before or after it, blanks and
// apostrophes group its digits. Letters, slashes, signs or a second number between
// the digits make it no number ("1e5", "1/2", "12-3"). Given the decimal comma of the
// business's locale, a lone comma is always the decimal mark ("1,250" is 1.25 there,
// 1250 elsewhere). The empty text for blank text, null for text that does not read; the
// back end's parse_decimal_lenient reads alike (tests/data/number_reading.json).
export function readDecimal(input: unknown, mark = "."): string | null {
  const whole = input === null || input === undefined ? "" : String(input);
  if (BLANK.test(whole)) return "";
  const first = whole.search(/[0-9]/);
  if (first < 0 || DOUBTFUL_SIGNS.test(whole)) return null;
  let last = whole.length - 1;
  while (!/[0-9]/.test(whole[last])) last--;
  // A mark right before the first digit or after the last belongs to the number (",5", "5."),
  // but not a point that ends a currency's letters: "Rs.100" is 100 rupees, not 0.100.
  const word = lastLetters(whole.slice(0, Math.max(first - 1, 0)));
  const currencyPoint = whole[first - 1] === "." && word !== "" && writtenAgainst(word);
  const start = first > 0 && /[.,]/.test(whole[first - 1]) && !currencyPoint ? first - 1 : first;
  const end = last + 1 < whole.length && /[.,]/.test(whole[last + 1]) ? last + 2 : last + 1;
  const number = whole.slice(start, end);
  if (!INSIDE_NUMBER.test(number) || LOOSE_GROUP.test(number)) return null;
  const before = whole.slice(0, currencyPoint ? start - 1 : start);
  if (!writtenAgainst(lastLetters(before)) || !writtenAgainst(firstLetters(whole.slice(end))))
    return null;
  const signs = before.match(MINUS_SIGNS)?.length ?? 0;
  // A sign after the number, or two before it, leaves its sign in doubt.
  if (signs > 1 || whole.slice(end).match(MINUS_SIGNS)) return null;
  const negative = signs === 1;
  let text = number.replace(new RegExp(GROUPING, "g"), "");
  const hasPoint = text.includes(".");
  const hasComma = text.includes(",");
  let group = "";
  if (hasPoint && hasComma) {
    group = text.lastIndexOf(".") > text.lastIndexOf(",") ? "," : ".";
  } else if (hasComma) {
    const parts = text.split(",");
    const grouped =
      parts.length >= 3 ||
      (mark !== "," &&
        parts.length === 2 &&
        parts[1].length === 3 &&
        parts[0].length <= 3 &&
        parts[0] !== "0");
    if (grouped) group = ",";
  } else if (text.indexOf(".") !== text.lastIndexOf(".")) {
    group = ".";
  }
  if (group) {
    // A mark not followed by exactly three digits cannot group them.
    const parts = text.split(group);
    if (parts.slice(1).some((part) => !/^[0-9]{3}(?![0-9])/.test(part))) return null;
    text = parts.join("");
  }
  text = text.replace(/[.,]/, ".");
  if (!/^[0-9]*\.?[0-9]*$/.test(text)) return null;
  if (text.startsWith(".")) text = "0" + text;
  return negative ? "-" + text : text;
}

// The number as readDecimal reads it; the empty text for blank text and for text that does
// not read.
export function parseDecimal(input: unknown, mark = "."): string {
  return readDecimal(input, mark) ?? "";
}

// The largest amount in minor units either side of zero: 2^53 - 1, the largest integer a
// number holds exactly, as the back end bounds its amounts (money::MAX_AMOUNT).
export const MAX_AMOUNT = Number.MAX_SAFE_INTEGER;

// The amount in the currency's minor units, halves toward positive infinity; NaN beyond
// MAX_AMOUNT. Exact: the digits are shifted, never multiplied in floating point, which lost
// cents above some 90 trillion.
export function toMinorUnits(text: unknown, currency?: string | null): number {
  const decimals = currencyExponent(currency);
  const read = parseDecimal(text) || "0";
  const negative = read.startsWith("-");
  const [whole, fraction = ""] = read.replace("-", "").split(".");
  const digits = (whole + fraction.slice(0, decimals).padEnd(decimals, "0")).replace(/^0+/, "");
  let units = BigInt(digits || "0");
  const rest = fraction.slice(decimals);
  // Beyond the kept digits: above a half rounds away from zero; exactly a half rounds up.
  const half = /^5(0*)$/.test(rest);
  const aboveHalf = /^[5-9]/.test(rest) && !half;
  if (aboveHalf || (half && !negative)) units += 1n;
  if (units > BigInt(MAX_AMOUNT)) return NaN;
  const amount = Number(units);
  return negative && amount !== 0 ? -amount : amount;
}

// What keeps a form from saving an amount field's value as AmountInput hands it on: text
// that does not read, which the field holds as typed, or, given the currency it is saved
// in, an amount beyond MAX_AMOUNT minor units. Null when the value may be saved.
export type AmountProblem = "unreadable" | "too_large";

export function amountProblem(value: string, currency?: string | null): AmountProblem | null {
  if (readDecimal(value, decimalMark()) === null) return "unreadable";
  if (currency !== undefined && Number.isNaN(toMinorUnits(value, currency))) return "too_large";
  return null;
}

// A plain decimal text ("2.34565") rounded half to even to `places`: the digits before and
// after the point.
function roundedHalfEven(plain: string, places: number): [string, string] {
  const [whole, fraction = ""] = plain.split(".");
  if (fraction.length <= places) return [whole, fraction];
  let digits = whole + fraction.slice(0, places);
  const [first, ...rest] = fraction.slice(places);
  const odd = Number(digits.at(-1)) % 2 === 1;
  if (first > "5" || (first === "5" && (rest.some((digit) => digit !== "0") || odd)))
    digits = (BigInt(digits) + 1n).toString().padStart(digits.length, "0");
  const cut = digits.length - places;
  return [digits.slice(0, cut) || "0", digits.slice(cut)];
}

// A count or a quantity as the documents write one: at most four decimals, rounded half to
// even, without trailing zeros, grouped as the locale groups.
export function formatNumber(value: number | string | null | undefined): string {
  const number = Number(value);
  if (!Number.isFinite(number) || Math.abs(number) >= 1e21) return String(value);
  const text =
    typeof value === "string" && /^\s*-?(\d+\.?\d*|\.\d+)\s*$/.test(value)
      ? value.trim()
      : number.toFixed(10);
  const negative = text.startsWith("-");
  const plain = (negative ? text.slice(1) : text).replace(/^\./, "0.");
  const [whole, fraction] = roundedHalfEven(plain, 4);
  const shown = fraction.replace(/0+$/, "");
  const digits = whole.replace(/^0+(?=\d)/, "");
  if (/^0*$/.test(digits) && shown === "") return "0";
  const out = groupDigits(digits, row.group, row.indian) + (shown ? row.decimal + shown : "");
  return negative ? `-${out}` : out;
}

const percentFormatters = new Map<string, Intl.NumberFormat>();

// A tax rate as the business's locale writes a percentage ("7.5%", "7,5 %"), as Reports
// writes its rates, with the minus sign of amounts.
export function formatPercent(rate: string | number): string {
  const number = Number(rate);
  if (!Number.isFinite(number)) return `${number}%`;
  let formatter = percentFormatters.get(locale);
  if (!formatter) {
    formatter = new Intl.NumberFormat(locale, { style: "percent", maximumFractionDigits: 4 });
    percentFormatters.set(locale, formatter);
  }
  return withMinusSign(formatter.format(number / 100));
}

// A "YYYY-MM-DD" text of the calendar day, a day past its month's end carried over as the
// calendar carries it; null when it is no date.
function calendarDay(text: string): string | null {
  const [year, month, day] = text.slice(0, 10).split("-").map(Number);
  if (!Number.isFinite(year) || year === 0) return null;
  // A calendar date has no zone: built in UTC, no zone can move its day.
  const date = new Date(Date.UTC(2000, 0, 1, 12));
  date.setUTCFullYear(year, (month ?? 1) - 1, day ?? 1);
  if (Number.isNaN(date.getTime())) return null;
  return isoDay(date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate());
}

const isoDay = (year: number, month: number, day: number) =>
  `${String(year).padStart(4, "0")}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;

// A day as the business's documents write it (and its date fields show it): its own pattern,
// else its locale's, with the month names of the locale's language.
function writtenDay(iso: string): string {
  return formatDatePattern(iso, datePattern ?? row.date_format, row.lang);
}

export function formatDate(text: string | null | undefined): string {
  if (!text) return "";
  const day = calendarDay(text);
  return day ? writtenDay(day) : text;
}

// The short name of the month of a "YYYY-MM" text, such as "Mar", as a date's MMM is written.
export function formatMonthShort(month: string): string {
  const [year, number] = month.split("-").map(Number);
  if (!Number.isFinite(year) || !Number.isFinite(number) || number < 1 || number > 12) return month;
  return formatDatePattern(isoDay(2000, number, 1), "MMM", row.lang);
}

// Database rows carry UTC without a zone ("2026-03-05 23:30:00"); texts with a "T" carry their
// own. The day is written as every date is, the time of day as the locale writes one.
export function formatTimestamp(text: string | null | undefined): string {
  if (!text) return "";
  const iso = text.includes("T") ? text : text.replace(" ", "T") + "Z";
  const time = new Date(iso);
  if (Number.isNaN(time.getTime())) return text;
  const day = writtenDay(isoDay(time.getFullYear(), time.getMonth() + 1, time.getDate()));
  // A formatter keeps the zone it was made in; keyed by the offset, a change of the
  // computer's zone is followed.
  const clock = dateFormatter(`time|${time.getTimezoneOffset()}`, { timeStyle: "short" });
  return `${day}, ${clock.format(time)}`;
}
