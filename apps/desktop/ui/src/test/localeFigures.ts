import text from "../../../../../libs/tv-core/tests/locale_figures.json?raw";
import type { Locale } from "../core/types";

// The cases of how figures read that tv-core's locale tests run too, with the locale rows,
// currencies and month names those tests hold to the back end's own tables.
export interface LocaleFigures {
  locales: Locale[];
  currencies: { code: string; symbol: string; exponent: number }[];
  months: Record<string, string[]>;
  money: { locale: string; amount: number; currency: string; text: string }[];
  dates: { locale: string; date: string; pattern: string | null; text: string }[];
  numbers: { locale: string; value: string; text: string }[];
}

export const LOCALE_FIGURES: LocaleFigures = JSON.parse(text);
