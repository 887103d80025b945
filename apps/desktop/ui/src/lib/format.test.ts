import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { REF } from "../test/fixtures";
import { LOCALE_FIGURES } from "../test/localeFigures";
import {
  currencyExponent,
  formatDate,
  formatLocale,
  formatMoney,
  formatMoneyCompact,
  formatNumber,
  formatPercent,
  formatTimestamp,
  fromMinorUnits,
  decimalMark,
  parseDecimal,
  registerCurrencyExponents,
  setFormatLocale,
  toMinorUnits,
} from "./format";

// Intl puts a no-break space (U+00A0) or a narrow one (U+202F) where a blank shows.
const plain = (text: string) => text.replace(/[\u00a0\u202f]/g, " ");

beforeAll(() => registerCurrencyExponents(REF.currencies));
afterEach(() => setFormatLocale("en-US"));

describe("currencyExponent", () => {
  it.each([
    ["kwd", 3],
    ["JPY", 0],
    ["EUR", 2],
    ["XYZ", 2],
    [undefined, 2],
    ["", 2],
  ])("of %s is %i", (code, exponent) => {
    expect(currencyExponent(code)).toBe(exponent);
  });
});

// The cases tv-core's locale tests run: the screen writes each amount, date and number as
// the PDF and the e-mail do. A pt-PT total read "2348,24 €" on the screen and "2 348,24 €"
// on the PDF; an en-GB date "18 Sept 2026" and "18 Sep 2026".
describe("figures as the documents write them", () => {
  beforeAll(() => registerCurrencyExponents(LOCALE_FIGURES.currencies));
  afterEach(() => registerCurrencyExponents(REF.currencies));

  it.each(LOCALE_FIGURES.money)("in $locale writes $amount $currency as $text", (c) => {
    setFormatLocale(c.locale);
    expect(formatMoney(c.amount, c.currency)).toBe(c.text);
  });

  it.each(LOCALE_FIGURES.dates)("in $locale writes $date by $pattern as $text", (c) => {
    setFormatLocale(c.locale, c.pattern);
    expect(formatDate(c.date)).toBe(c.text);
  });

  it.each(LOCALE_FIGURES.numbers)("in $locale writes the number $value as $text", (c) => {
    setFormatLocale(c.locale);
    expect(formatNumber(c.value)).toBe(c.text);
  });

  it.each(Object.entries(LOCALE_FIGURES.months))("names the months in %s", (lang, names) => {
    const code = LOCALE_FIGURES.locales.find((row) => row.lang === lang)!.code;
    setFormatLocale(code, "MMMM");
    expect(
      names.map((_, month) => formatDate(`2026-${String(month + 1).padStart(2, "0")}-01`)),
    ).toEqual(names);
  });

  it("writes en-US as the table does before the table is there", async () => {
    vi.resetModules();
    const unregistered = await import("./format");
    unregistered.registerCurrencyExponents(LOCALE_FIGURES.currencies);
    for (const c of LOCALE_FIGURES.money.filter((c) => c.locale === "en-US"))
      expect(unregistered.formatMoney(c.amount, c.currency)).toBe(c.text);
    for (const c of LOCALE_FIGURES.dates.filter((c) => c.locale === "en-US" && !c.pattern))
      expect(unregistered.formatDate(c.date)).toBe(c.text);
  });
});

describe("formatMoney", () => {
  it("shows the currency's zero for an absent amount and USD without a currency", () => {
    expect(formatMoney(undefined, "EUR")).toBe("€0.00");
    expect(formatMoney(null)).toBe("$0.00");
    expect(formatMoney(199)).toBe("$1.99");
    expect(formatMoney(-0, "USD")).toBe("$0.00");
  });

  it("follows a change of locale, and a locale it lacks by its language or as en-US", () => {
    expect(formatMoney(100, "EUR")).toBe("€1.00");
    setFormatLocale("de-DE");
    expect(plain(formatMoney(100, "EUR"))).toBe("1,00 €");
    setFormatLocale("de-AT");
    expect(plain(formatMoney(123456, "EUR"))).toBe("1.234,56 €");
    setFormatLocale("en_GB");
    expect(formatMoney(123456, "GBP")).toBe("£1,234.56");
    setFormatLocale("en-US");
    expect(formatMoney(100, "EUR")).toBe("€1.00");
  });

  it("treats an empty locale as en-US and a refused tag as en-US", () => {
    setFormatLocale("");
    expect(formatLocale()).toBe("en-US");
    setFormatLocale("not a locale!");
    expect(formatMoney(100, "USD")).toBe("$1.00");
  });

  it("keeps every digit of an amount a double holds", () => {
    expect(formatMoney(900719925474099, "USD")).toBe("$9,007,199,254,740.99");
    expect(formatMoney(-123456789012, "JPY")).toBe("\u2212¥123,456,789,012");
  });
});

describe("formatMoneyCompact", () => {
  it("abbreviates with at most one decimal and falls back for a refused code", () => {
    expect(formatMoneyCompact(123456700, "USD")).toBe("$1.2M");
    expect(formatMoneyCompact(150000, "USD")).toBe("$1.5K");
    expect(formatMoneyCompact(100000, "USD")).toBe("$1K");
    expect(formatMoneyCompact(40000, "USD")).toBe("$400");
    expect(formatMoneyCompact(-150000, "USD")).toBe("\u2212$1.5K");
    expect(formatMoneyCompact(123456, "EURO")).toBe("EURO1,234.56");
  });
});

describe("fromMinorUnits", () => {
  it.each([
    [250, "USD", "2.50"],
    [5, "KWD", "0.005"],
    [-700, "JPY", "-700"],
    [-5, "USD", "-0.05"],
    [0, "EUR", "0.00"],
    [null, "EUR", "0.00"],
    [123456789012, "USD", "1234567890.12"],
  ])("writes %s in %s as %s", (amount, currency, expected) => {
    expect(fromMinorUnits(amount, currency)).toBe(expected);
  });
});

describe("parseDecimal", () => {
  it.each([
    ["1,234.56", "1234.56"],
    ["1.234,56", "1234.56"],
    ["1\u00a0234,56", "1234.56"],
    ["1\u202f234,56", "1234.56"],
    ["1'234.50", "1234.50"],
    ["1,234", "1234"],
    ["1,5", "1.5"],
    ["0,125", "0.125"],
    ["1234,567", "1234.567"],
    ["1.234", "1.234"],
    ["1.234.567", "1234567"],
    ["1,234,567", "1234567"],
    [",5", "0.5"],
    [",500", "500"],
    ["-12,50 €", "-12.50"],
    ["(5)", "5"],
    ["  42  ", "42"],
    // Every minus sign people and programs write is a minus.
    ["\u221212,50 €", "-12.50"],
    ["\u221220", "-20"],
    ["\u201220", "-20"],
    ["\u201320", "-20"],
    ["\u201420", "-20"],
    ["\ufe6320", "-20"],
    ["\uff0d20", "-20"],
    ["IRPF \u221215%", "-15"],
    ["-\u20ac5", "-5"],
    ["--5", ""],
    ["5-", ""],
    // A symbol, a code or a unit word stands before or after the number, never inside it.
    ["\u20ac1,234.50", "1234.50"],
    ["$ 19.99 USD", "19.99"],
    ["EUR12,50", "12.50"],
    ["12eur", "12"],
    ["3 hrs", "3"],
    ["12abc", ""],
    ["12e", ""],
    ["abc12", ""],
    ["1e5", ""],
    ["1e2", ""],
    ["1/2", ""],
    ["12-3", ""],
    ["12 USD 5", ""],
    ["12 5", ""],
    ["1 2345", ""],
    ["12,50", "12.50"],
    ["1.234,50", "1234.50"],
    ["5.", "5."],
    ["1.2.3", ""],
    ["1,23,456", ""],
    ["1.234.567,89", "1234567.89"],
    ["abc", ""],
    ["-", ""],
    ["-.", ""],
    ["1.2,3,4", ""],
    ["", ""],
    ["   ", ""],
  ])("reads %j as %j", (input, expected) => {
    expect(parseDecimal(input)).toBe(expected);
  });

  // A business whose locale writes a decimal comma: a lone comma is always the decimal mark.
  it.each([
    ["12,5", "12.5"],
    ["1,250", "1.250"],
    ["0,125", "0.125"],
    ["1.289,50", "1289.50"],
    ["1.234.567,5", "1234567.5"],
    ["12.5", "12.5"],
    ["1.289", "1.289"],
    ["1,234,567", "1234567"],
    ["-7,5", "-7.5"],
  ])("reads %j typed in a decimal-comma business as %j", (input, expected) => {
    expect(parseDecimal(input, ",")).toBe(expected);
  });

  it.each([
    ["de-DE", ","],
    ["fr-FR", ","],
    ["pt-BR", ","],
    ["es-ES", ","],
    ["de-CH", "."],
    ["es-MX", "."],
    ["en-US", "."],
  ])("knows %s writes %j as its decimal mark", (tag, mark) => {
    setFormatLocale(tag);
    expect(decimalMark()).toBe(mark);
    setFormatLocale("en-US");
  });

  it("reads absent input as empty text and numbers by their text", () => {
    expect(parseDecimal(null)).toBe("");
    expect(parseDecimal(undefined)).toBe("");
    expect(parseDecimal(12.5)).toBe("12.5");
  });
});

describe("toMinorUnits", () => {
  it.each([
    ["19.99", "USD", 1999],
    ["", "USD", 0],
    ["2.5", "JPY", 3],
    ["-2.5", "JPY", -2],
    // The digits decide, not a double product (1.005 × 100 is just below 100.5 there).
    ["1.005", "USD", 101],
    // Cents above some 90 trillion: a double would save .94 for .93.
    ["90071992547409.91", "USD", 9007199254740991],
    ["-90071992547409.91", "USD", -9007199254740991],
    ["90071992547409.93", "USD", NaN],
    ["9007199254740991", "JPY", 9007199254740991],
    ["9007199254740992", "JPY", NaN],
    ["-0.004", "USD", 0],
    ["0.125", "USD", 13],
    ["-0.125", "USD", -12],
    ["1.234,5", "KWD", 1234500],
    ["letters", "EUR", 0],
  ])("of %j in %s is %i", (text, currency, expected) => {
    expect(toMinorUnits(text, currency)).toBe(expected);
  });
});

describe("formatNumber and formatPercent", () => {
  it.each([
    ["en-US", 1234.5, "1,234.5"],
    ["en-US", "2.123456", "2.1235"],
    ["de-DE", "1234.5", "1.234,5"],
    ["en-US", 14890, "14,890"],
    ["en-US", 0.1 + 0.2, "0.3"],
    ["en-US", "abc", "abc"],
    ["en-US", Infinity, "Infinity"],
  ])("in %s writes %j as %j", (locale, value, expected) => {
    setFormatLocale(locale);
    expect(formatNumber(value)).toBe(expected);
  });

  it.each([
    ["en-US", "20", "20%"],
    ["en-US", "9.975", "9.975%"],
    ["en-US", "-15", "\u221215%"],
    ["en-US", "20.000", "20%"],
    ["de-DE", "7.5", "7,5\u00a0%"],
    ["fr-FR", "7.5", "7,5\u00a0%"],
    ["pt-BR", "9.975", "9,975%"],
  ])("in %s writes the rate %s as %s", (locale, rate, expected) => {
    setFormatLocale(locale);
    expect(formatPercent(rate)).toBe(expected);
  });
});

describe("formatDate", () => {
  it.each([
    ["en-US", "2026-03-05", "Mar 5, 2026"],
    ["de-DE", "2026-03-05", "05.03.2026"],
    ["en-US", "2026-03-05 12:00:00", "Mar 5, 2026"],
    ["en-US", "2026-02-30", "Mar 2, 2026"],
    ["en-US", "", ""],
    ["en-US", "soon", "soon"],
    ["en-US", "0000-01-01", "0000-01-01"],
    ["en-US", "2026-xx-01", "2026-xx-01"],
  ])("in %s writes %j as %j", (locale, text, expected) => {
    setFormatLocale(locale);
    expect(formatDate(text)).toBe(expected);
  });

  it("takes the business's own pattern, as its documents do, else its locale's", () => {
    setFormatLocale("de-DE", "YYYY-MM-DD");
    expect(formatDate("2026-03-05")).toBe("2026-03-05");
    setFormatLocale("de-DE", null);
    expect(formatDate("2026-03-05")).toBe("05.03.2026");
  });

  it("keeps the day in a zone far from UTC", () => {
    vi.stubEnv("TZ", "Pacific/Kiritimati");
    expect(formatDate("2026-03-05")).toBe("Mar 5, 2026");
    vi.stubEnv("TZ", "Pacific/Pago_Pago");
    expect(formatDate("2026-03-05")).toBe("Mar 5, 2026");
    vi.unstubAllEnvs();
  });

  it("builds no platform formatter, however many dates a list shows", () => {
    const Original = Intl.DateTimeFormat;
    let made = 0;
    Intl.DateTimeFormat = function (...args: ConstructorParameters<typeof Original>) {
      made++;
      return new Original(...args);
    } as unknown as typeof Original;
    try {
      setFormatLocale("fr-FR");
      for (let day = 1; day <= 28; day++) formatDate(`2026-02-${String(day).padStart(2, "0")}`);
    } finally {
      Intl.DateTimeFormat = Original;
    }
    expect(made).toBe(0);
  });
});

describe("formatTimestamp", () => {
  afterEach(() => vi.unstubAllEnvs());

  it("reads database times as UTC and shows them in the computer's zone", () => {
    vi.stubEnv("TZ", "Etc/GMT-1");
    expect(plain(formatTimestamp("2026-03-05 23:30:00"))).toBe("Mar 6, 2026, 12:30 AM");
  });

  it("keeps the offset of a text with a T", () => {
    vi.stubEnv("TZ", "UTC");
    expect(plain(formatTimestamp("2026-03-05T10:00:00+02:00"))).toBe("Mar 5, 2026, 8:00 AM");
  });

  it("writes the day as dates are written", () => {
    vi.stubEnv("TZ", "UTC");
    setFormatLocale("en-GB");
    expect(plain(formatTimestamp("2026-09-18 14:05:00"))).toBe("18 Sep 2026, 14:05");
  });

  it.each([
    ["", ""],
    ["not a time", "not a time"],
  ])("gives %j back as %j", (text, expected) => {
    expect(formatTimestamp(text)).toBe(expected);
  });
});
