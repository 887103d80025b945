// The shapes of the start-up replies, as far as the page reads them.

export interface Business {
  id: number;
  name: string;
  legal_name: string | null;
  email: string | null;
  phone: string | null;
  website: string | null;
  address_line1: string | null;
  address_line2: string | null;
  city: string | null;
  region: string | null;
  postal_code: string | null;
  country: string | null;
  tax_id_label: string | null;
  tax_id: string | null;
  extra_ids: unknown[];
  currency: string;
  locale: string;
  date_format: string | null;
  payment_terms_days: number | null;
  quote_validity_days: number | null;
  price_mode: string | null;
  tax_rounding: string | null;
  logo_path: string | null;
  payment_details: string | null;
  default_notes: string | null;
  default_terms: string | null;
  default_footer: string | null;
  created_at: string;
  archived_at: string | null;
}

export interface Boot {
  version: string;
  businesses: Business[];
  app_settings: Record<string, unknown>;
  data_dir: string;
  platform: string;
}

export interface Currency {
  code: string;
  symbol: string;
  name: string;
  exponent: number;
}

export interface Locale {
  code: string;
  name: string;
  lang: string;
  date_format: string;
  decimal: string;
  group: string;
  indian: boolean;
  symbol_before: boolean;
  symbol_space: boolean;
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
