import type { Boot, Business, ReferenceData } from "../core/types";

// A small slice of the reference data: enough currencies, locales and presets to
// show the rules, not the whole table.
export const REF: ReferenceData = {
  currencies: [
    { code: "USD", symbol: "$", name: "US Dollar", exponent: 2 },
    { code: "EUR", symbol: "€", name: "Euro", exponent: 2 },
    { code: "GBP", symbol: "£", name: "Pound Sterling", exponent: 2 },
    { code: "BRL", symbol: "R$", name: "Brazilian Real", exponent: 2 },
    { code: "JPY", symbol: "¥", name: "Japanese Yen", exponent: 0 },
    { code: "KWD", symbol: "KD", name: "Kuwaiti Dinar", exponent: 3 },
  ],
  locales: [
    {
      code: "en-US",
      name: "English (United States)",
      lang: "en",
      date_format: "MMM D, YYYY",
      decimal: ".",
      group: ",",
      indian: false,
      symbol_before: true,
      symbol_space: false,
    },
    {
      code: "en-GB",
      name: "English (United Kingdom)",
      lang: "en",
      date_format: "D MMM YYYY",
      decimal: ".",
      group: ",",
      indian: false,
      symbol_before: true,
      symbol_space: false,
    },
    {
      code: "de-DE",
      name: "Deutsch (Deutschland)",
      lang: "de",
      date_format: "DD.MM.YYYY",
      decimal: ",",
      group: ".",
      indian: false,
      symbol_before: false,
      symbol_space: true,
    },
    {
      code: "pt-BR",
      name: "Português (Brasil)",
      lang: "pt",
      date_format: "DD/MM/YYYY",
      decimal: ",",
      group: ".",
      indian: false,
      symbol_before: true,
      symbol_space: true,
    },
  ],
  date_formats: ["YYYY-MM-DD"],
  document_languages: [
    { code: "en", name: "English" },
    { code: "de", name: "Deutsch" },
  ],
  presets: [
    {
      code: "US",
      name: "United States",
      currency: "USD",
      locale: "en-US",
      tax_id_label: "EIN",
      price_mode: "exclusive",
      taxes: [{ name: "Sales Tax", rate: "8", compound: false }],
    },
    {
      code: "GB",
      name: "United Kingdom",
      currency: "GBP",
      locale: "en-GB",
      tax_id_label: "VAT Reg. No.",
      price_mode: "inclusive",
      taxes: [
        { name: "VAT 20%", rate: "20", compound: false },
        { name: "VAT 5%", rate: "5", compound: false },
      ],
    },
    {
      code: "DE",
      name: "Germany",
      currency: "EUR",
      locale: "de-DE",
      tax_id_label: "USt-IdNr.",
      price_mode: "exclusive",
      taxes: [{ name: "MwSt. 19%", rate: "19", compound: false }],
    },
    {
      code: "BR",
      name: "Brazil",
      currency: "BRL",
      locale: "pt-BR",
      tax_id_label: "CNPJ",
      price_mode: "exclusive",
      taxes: [],
    },
    {
      code: "AT",
      name: "Österreich",
      currency: "EUR",
      locale: "de-DE",
      tax_id_label: "UID",
      price_mode: "exclusive",
      taxes: [{ name: "USt. 20%", rate: "20", compound: false }],
    },
    {
      code: "OTHER",
      name: "Other",
      currency: "USD",
      locale: "en-US",
      tax_id_label: "Tax ID",
      price_mode: "exclusive",
      taxes: [],
    },
  ],
  themes: [],
  fonts: [],
  payment_methods: [],
  smtp_presets: [],
  theme_defaults: {},
};

export function business(id: number, name: string, extra: Partial<Business> = {}): Business {
  return {
    id,
    name,
    legal_name: null,
    email: null,
    phone: null,
    website: null,
    address_line1: null,
    address_line2: null,
    city: null,
    region: null,
    postal_code: null,
    country: "US",
    tax_id_label: null,
    tax_id: null,
    extra_ids: [],
    currency: "USD",
    locale: "en-US",
    date_format: null,
    payment_terms_days: 30,
    quote_validity_days: 30,
    price_mode: "exclusive",
    tax_rounding: "per_line",
    logo_path: null,
    payment_details: null,
    default_notes: null,
    default_terms: null,
    default_footer: null,
    created_at: "2026-01-01 00:00:00",
    archived_at: null,
    ...extra,
  };
}

export function boot(businesses: Business[], app_settings: Record<string, unknown> = {}): Boot {
  return {
    version: "1.0.1",
    businesses,
    app_settings,
    data_dir: "/data",
    platform: "linux",
    startup_notice: null,
  };
}

// A whole customer row, as get_customer gives it (with the list's count), its figures
// zero in its own currency unless `extra` gives them.
export function customerRow(id: number, name: string, extra: Record<string, unknown> = {}) {
  const currency = typeof extra.currency === "string" ? extra.currency : "USD";
  return {
    id,
    business_id: 1,
    name,
    company: null,
    email: null,
    cc_emails: null,
    phone: null,
    website: null,
    tax_id: null,
    billing_line1: null,
    billing_line2: null,
    billing_city: null,
    billing_region: null,
    billing_postal_code: null,
    billing_country: null,
    shipping_line1: null,
    shipping_line2: null,
    shipping_city: null,
    shipping_region: null,
    shipping_postal_code: null,
    shipping_country: null,
    currency: "USD",
    language: "en",
    payment_terms_days: null,
    tax_exempt: 0,
    notes: null,
    created_at: "2026-01-01 00:00:00",
    updated_at: "2026-01-01 00:00:00",
    archived_at: null,
    figures: [{ balance: 0, currency, total_invoiced: 0, total_paid: 0 }],
    invoice_count: 0,
    ...extra,
  };
}

// A customer row as list_customers gives it: only what the list and the pickers read.
// Its balance is zero in its own currency unless `extra` gives the balances.
export function listedRow(id: number, name: string, extra: Record<string, unknown> = {}) {
  const currency = typeof extra.currency === "string" ? extra.currency : "USD";
  return {
    id,
    name,
    company: null,
    email: null,
    phone: null,
    currency: "USD",
    language: "en",
    payment_terms_days: null,
    tax_exempt: 0,
    archived_at: null,
    balances: [{ balance: 0, currency }],
    invoice_count: 0,
    ...extra,
  };
}
