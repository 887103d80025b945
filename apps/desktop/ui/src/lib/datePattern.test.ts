import { describe, expect, it } from "vitest";
import { datePatternPlaceholder, formatDatePattern, parseDatePattern } from "./datePattern";

// 6 November 2026, which a day-first reader takes for 11 June when written month first.
const NOV_6 = "2026-11-06";

describe("a date in the business's pattern", () => {
  it.each([
    ["en-US", "MMM D, YYYY", "en", "Nov 6, 2026"],
    ["en-GB", "D MMM YYYY", "en", "6 Nov 2026"],
    ["es-ES", "D MMM YYYY", "es", "6 nov. 2026"],
    ["es-MX", "DD/MM/YYYY", "es", "06/11/2026"],
    ["pt-BR", "DD/MM/YYYY", "pt", "06/11/2026"],
    ["fr-FR", "D MMMM YYYY", "fr", "6 novembre 2026"],
    ["de-DE", "DD.MM.YYYY", "de", "06.11.2026"],
    ["es long", "D MMMM YYYY", "es", "6 de noviembre de 2026"],
    ["ISO", "YYYY-MM-DD", "en", "2026-11-06"],
  ])("%s writes %s as the documents do, and reads it back", (_, pattern, lang, text) => {
    expect(formatDatePattern(NOV_6, pattern, lang)).toBe(text);
    expect(parseDatePattern(text, pattern, lang)).toBe(NOV_6);
  });

  it("cuts month names as the documents do", () => {
    expect(formatDatePattern("2026-03-05", "D MMM YYYY", "de")).toBe("5 Mär 2026");
    expect(formatDatePattern("2026-06-05", "D MMM YYYY", "fr")).toBe("5 juin 2026");
    expect(formatDatePattern("2026-09-05", "D MMM YYYY", "pt")).toBe("5 set. 2026");
    expect(formatDatePattern("2026-05-05", "MMM D, YYYY", "en")).toBe("May 5, 2026");
  });

  it("leaves text that is no date as it is", () => {
    expect(formatDatePattern("", "DD.MM.YYYY", "de")).toBe("");
    expect(formatDatePattern("soon", "DD.MM.YYYY", "de")).toBe("soon");
    expect(formatDatePattern("2026-02-30", "DD.MM.YYYY", "de")).toBe("2026-02-30");
  });
});

describe("a typed date", () => {
  it.each([
    // The pattern's order of parts holds, whatever separators are typed.
    ["6.11.2026", "DD.MM.YYYY", "de", NOV_6],
    ["6/11/26", "DD/MM/YYYY", "pt", NOV_6],
    ["06-11-2026", "DD-MM-YYYY", "es", NOV_6],
    ["11/6/2026", "MMM D, YYYY", "en", NOV_6],
    ["11/06/2026", "DD/MM/YYYY", "fr", "2026-06-11"],
    // Month names in the business's language or English, any case, accents optional.
    ["6 nov 2026", "D MMMM YYYY", "fr", NOV_6],
    ["6 fevrier 2026", "D MMMM YYYY", "fr", "2026-02-06"],
    ["6 März 2026", "D MMM YYYY", "de", "2026-03-06"],
    ["6 mar 2026", "D MMM YYYY", "de", "2026-03-06"],
    ["nov 6 2026", "MMM D, YYYY", "en", NOV_6],
    ["6 de novembro de 2026", "D MMMM YYYY", "pt", NOV_6],
    // ISO always reads as ISO.
    ["2026-11-06", "DD.MM.YYYY", "de", NOV_6],
    ["2026-1-6", "MM/DD/YYYY", "en", "2026-01-06"],
    // A year left out is this year's.
    ["6.11.", "DD.MM.YYYY", "de", "2030-11-06"],
    ["Nov 6", "MMM D, YYYY", "en", "2030-11-06"],
  ])("%s in %s (%s) reads as %s", (text, pattern, lang, iso) => {
    expect(parseDatePattern(text, pattern, lang, 2030)).toBe(iso);
  });

  it.each([
    ["31.02.2026", "DD.MM.YYYY"],
    ["13/13/2026", "DD/MM/YYYY"],
    ["6.11.202", "DD.MM.YYYY"],
    ["6", "DD.MM.YYYY"],
    ["6 ju 2026", "D MMMM YYYY"],
    ["2026-13-01", "DD.MM.YYYY"],
    ["soon", "DD.MM.YYYY"],
    ["1.2.3.4", "DD.MM.YYYY"],
  ])("%s reads as no date in %s", (text, pattern) => {
    expect(parseDatePattern(text, pattern, "fr", 2030)).toBeNull();
  });

  it("empty text is no date at all, not an unreadable one", () => {
    expect(parseDatePattern("  ", "DD.MM.YYYY", "de")).toBe("");
  });
});

describe("the placeholder of an empty date field", () => {
  it.each([
    ["en", "MM/DD/YYYY", "MM/DD/YYYY"],
    ["fr", "DD/MM/YYYY", "JJ/MM/AAAA"],
    ["de", "DD.MM.YYYY", "TT.MM.JJJJ"],
    ["pt", "DD/MM/YYYY", "DD/MM/AAAA"],
    ["es", "DD-MM-YYYY", "DD-MM-AAAA"],
  ])("in %s shows %s as %s", (lang, pattern, placeholder) => {
    expect(datePatternPlaceholder(pattern, lang)).toBe(placeholder);
  });
});
