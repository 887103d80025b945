// The shapes of the start-up and reference replies, as far as the page reads them.

import type { FigureLocale } from "../lib/format";
import type { Boot as BootReply, BusinessRow } from "./commands";

// A row as the page reads it: the members named may also be null, which the page reads as
// unset and fills in itself.
export type OrNull<Row, Members extends keyof Row> = Omit<Row, Members> & {
  [Member in Members]: Row[Member] | null;
};

// A business row as the back end declares it from the schema; the page also takes a null
// for the defaults the schema fills in.
export type Business = OrNull<
  BusinessRow,
  "date_format" | "payment_terms_days" | "quote_validity_days" | "price_mode" | "tax_rounding"
>;

export interface Boot extends Omit<BootReply, "businesses"> {
  businesses: Business[];
}

export interface Currency {
  code: string;
  symbol: string;
  name: string;
  exponent: number;
}

// A row of the back end's locale table, with the name the selects show.
export interface Locale extends FigureLocale {
  name: string;
}

export interface PresetTax {
  name: string;
  rate: string;
  compound: boolean;
}

export interface CountryPreset {
  code: string;
  name: string;
  currency: string;
  locale: string;
  tax_id_label: string;
  price_mode: string;
  taxes: PresetTax[];
}

export interface ThemePreset {
  id: string;
  name: string;
  description: string;
  primary: string;
  accent: string;
  font: string;
  heading_font: string;
}

export interface SmtpPreset {
  id: string;
  name: string;
  host: string;
  port: number;
  security: string;
  help: string;
}

export interface ReferenceData {
  currencies: Currency[];
  locales: Locale[];
  date_formats: string[];
  document_languages: { code: string; name: string }[];
  presets: CountryPreset[];
  themes: ThemePreset[];
  fonts: string[];
  payment_methods: string[];
  smtp_presets: SmtpPreset[];
  theme_defaults: Record<string, unknown>;
}
