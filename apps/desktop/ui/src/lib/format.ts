// Money, numbers and dates as the user reads them, in the active business's locale.

const exponents = new Map<string, number>();
let locale = "en-US";
const moneyFormatters = new Map<string, Intl.NumberFormat>();
const numberFormatters = new Map<string, Intl.NumberFormat>();
// Building a date formatter costs far more than using one: a list formats thousands of dates.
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

// The codes (upper case) and symbols a number may be written against without a blank.
const currencyWords = new Set<string>();

export function registerCurrencyExponents(
  currencies: { code: string; exponent: number; symbol?: string }[],
) {
  for (const currency of currencies) {
    exponents.set(currency.code.toUpperCase(), currency.exponent);
    currencyWords.add(currency.code.toUpperCase());
    if (currency.symbol) currencyWords.add(currency.symbol);
  }
}

export function currencyExponent(code?: string | null): number {
  return (code ? exponents.get(code.toUpperCase()) : undefined) ?? 2;
}

export function setFormatLocale(tag: string | null | undefined) {
  locale = wellFormedLocale(tag || "en-US");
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

function moneyFormatter(currency: string, decimals: number): Intl.NumberFormat {
  const key = `${locale}|${currency}|${decimals}`;
  let formatter = moneyFormatters.get(key);
  if (!formatter) {
    const digits = { minimumFractionDigits: decimals, maximumFractionDigits: decimals };
    try {
      formatter = new Intl.NumberFormat(locale, { style: "currency", currency, ...digits });
    } catch {
      // Not a well-formed code: the plain number, grouped, without a symbol.
      formatter = new Intl.NumberFormat(locale, digits);
    }
    moneyFormatters.set(key, formatter);
  }
  return formatter;
}

// Negative amounts carry U+2212 MINUS SIGN, as deductions and the PDFs write them: the
// platform's hyphen-minus would put two signs on one page. Zero never has one.
const withMinusSign = (text: string) => text.replace("-", "\u2212");

export function formatMoney(amount: number | null | undefined, currency = "USD"): string {
  const decimals = currencyExponent(currency);
  const value = (amount ?? 0) / 10 ** decimals || 0;
  return withMinusSign(moneyFormatter(currency, decimals).format(value));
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
const MINUS_SIGNS = /[-\u2212\u2012-\u2014\ufe63\uff0d]/g;
// What may stand between a number's digits: its marks and the blanks that group them.
const INSIDE_NUMBER = /^[0-9.,\s\u00a0\u202f']*$/;
// A blank or apostrophe groups digits only when exactly three digits follow it.
const LOOSE_GROUP = /[\s\u00a0\u202f']+(?![0-9]{3}(?![0-9]))/;

// Letters against the digits are a currency's code or symbol ("EUR12", "100kr"); any
// other word stands apart ("3 hrs"), or "12abc" and "12e" would pass for 12.
function writtenAgainst(letters: string): boolean {
  return letters === "" || currencyWords.has(letters) || currencyWords.has(letters.toUpperCase());
}

// Reads a number as people type it in any of the five languages' conventions: a
// currency symbol or code and a unit word may stand before or after it, blanks and
// apostrophes group its digits. Letters, slashes, signs or a second number between
// the digits make it no number ("1e5", "1/2", "12-3"). Given the decimal comma of the
// business's locale, a lone comma is always the decimal mark ("1,250" is 1.25 there,
// 1250 elsewhere).
export function parseDecimal(input: unknown, mark = "."): string {
  if (input === null || input === undefined) return "";
  const whole = String(input).trim();
  const first = whole.search(/[0-9]/);
  if (first < 0) return "";
  let last = whole.length - 1;
  while (!/[0-9]/.test(whole[last])) last--;
  // A mark right before the first digit or after the last belongs to the number (",5", "5.").
  const start = first > 0 && /[.,]/.test(whole[first - 1]) ? first - 1 : first;
  const end = last + 1 < whole.length && /[.,]/.test(whole[last + 1]) ? last + 2 : last + 1;
  const number = whole.slice(start, end);
  if (!INSIDE_NUMBER.test(number) || LOOSE_GROUP.test(number)) return "";
  const before = /[A-Za-z]*$/.exec(whole.slice(0, start))?.[0] ?? "";
  const after = /^[A-Za-z]*/.exec(whole.slice(end))?.[0] ?? "";
  if (!writtenAgainst(before) || !writtenAgainst(after)) return "";
  const signs = whole.slice(0, start).match(MINUS_SIGNS)?.length ?? 0;
  // A sign after the number, or two before it, leaves its sign in doubt.
  if (signs > 1 || whole.slice(end).match(MINUS_SIGNS)) return "";
  const negative = signs === 1;
  let text = number.replace(/[\s\u00a0\u202f']/g, "");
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
    if (parts.slice(1).some((part) => !/^[0-9]{3}(?![0-9])/.test(part))) return "";
    text = parts.join("");
  }
  text = text.replace(/[.,]/, ".");
  if (!/^[0-9]*\.?[0-9]*$/.test(text)) return "";
  if (text.startsWith(".")) text = "0" + text;
  return negative ? "-" + text : text;
}

// Rounds the double product, halves toward positive infinity, as the back end expects.
export function toMinorUnits(text: unknown, currency?: string | null): number {
  const value = Number(parseDecimal(text) || "0");
  return Math.round(value * 10 ** currencyExponent(currency));
}

export function formatNumber(value: number | string | null | undefined): string {
  const number = Number(value);
  if (!Number.isFinite(number)) return String(value);
  let formatter = numberFormatters.get(locale);
  if (!formatter) {
    formatter = new Intl.NumberFormat(locale, { maximumFractionDigits: 4 });
    numberFormatters.set(locale, formatter);
  }
  return formatter.format(number);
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

export type DateStyle = "full" | "long" | "medium" | "short";

export function formatDate(text: string | null | undefined, style: DateStyle = "medium"): string {
  if (!text) return "";
  const [year, month, day] = text.slice(0, 10).split("-").map(Number);
  if (!Number.isFinite(year) || year === 0) return text;
  // A calendar date has no zone: built and shown in UTC, no zone can move its day.
  const date = new Date(Date.UTC(2000, 0, 1, 12));
  date.setUTCFullYear(year, (month ?? 1) - 1, day ?? 1);
  if (Number.isNaN(date.getTime())) return text;
  return dateFormatter(style, { dateStyle: style, timeZone: "UTC" }).format(date);
}

// The short name of the month of a "YYYY-MM" text, such as "Mar".
export function formatMonthShort(month: string): string {
  const [year, number] = month.split("-").map(Number);
  if (!Number.isFinite(year) || !Number.isFinite(number)) return month;
  const date = new Date(Date.UTC(2000, 0, 1, 12));
  date.setUTCFullYear(year, number - 1, 1);
  if (Number.isNaN(date.getTime())) return month;
  return dateFormatter("month-short", { month: "short", timeZone: "UTC" }).format(date);
}

// Database rows carry UTC without a zone ("2026-03-05 23:30:00"); texts with a "T" carry their own.
export function formatTimestamp(text: string | null | undefined): string {
  if (!text) return "";
  const iso = text.includes("T") ? text : text.replace(" ", "T") + "Z";
  const time = new Date(iso);
  if (Number.isNaN(time.getTime())) return text;
  // A formatter keeps the zone it was made in; keyed by the offset, a change of the
  // computer's zone is followed.
  return dateFormatter(`time|${time.getTimezoneOffset()}`, {
    dateStyle: "medium",
    timeStyle: "short",
  }).format(time);
}
