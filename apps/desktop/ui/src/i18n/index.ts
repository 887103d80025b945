import i18next from "i18next";
import { initReactI18next } from "react-i18next";
import { de } from "./de";
import { en } from "./en";
import { es } from "./es";
import { fr } from "./fr";
import { pt } from "./pt";
import { formatNumber } from "../lib/format";

export const LANGUAGES = [
  { code: "en", name: "English" },
  { code: "es", name: "Español" },
  { code: "pt", name: "Português" },
  { code: "fr", name: "Français" },
  { code: "de", name: "Deutsch" },
] as const;

export const DICTIONARIES = { en, es, pt, fr, de };

// The web view's language for the system, reduced to one of ours.
export function detectLanguage(reported: string | undefined = navigator.language): string {
  const code = (reported || "en").slice(0, 2).toLowerCase();
  return LANGUAGES.some((language) => language.code === code) ? code : "en";
}

export const i18n = i18next.createInstance();

// No detector and no cache: the only stored choice is the `ui_language` setting.
void i18n.use(initReactI18next).init({
  resources: Object.fromEntries(
    Object.entries(DICTIONARIES).map(([code, dictionary]) => [code, { translation: dictionary }]),
  ),
  lng: detectLanguage(),
  fallbackLng: "en",
  returnEmptyString: false,
  // Texts carry ":" and ","; keys never name a namespace.
  nsSeparator: false,
  interpolation: { escapeValue: false },
  initAsync: false,
});

// Waits for the engine to switch; does nothing when the language is already current.
export async function switchLanguage(code: string): Promise<void> {
  if (i18n.language !== code) await i18n.changeLanguage(code);
}

// The options of a count text: `count` picks its `_one`/`_other` form, `n` shows the number
// with the formatting locale's thousands separator ("14.890 Rechnungen").
export function counted(n: number, values: Record<string, unknown> = {}) {
  return { ...values, count: n, n: formatNumber(n) };
}
