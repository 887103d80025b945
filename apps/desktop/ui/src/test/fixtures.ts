import type { CallReply } from "../core/bridge";
import type { BusinessRow, CustomerListRow } from "../core/commands";
import type { ReferenceData } from "../core/types";
import { reply, type Sketch } from "./replies";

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

// A business as the back end stores it: its date format is its locale's unless a test
// names one.
export function business(id: number, name: string, extra: Partial<BusinessRow> = {}): BusinessRow {
  const locale = REF.locales.find((candidate) => candidate.code === (extra.locale ?? "en-US"));
  return reply("get_business", {
    id,
    name,
    ...(locale && { date_format: locale.date_format }),
    ...extra,
  });
}

export function boot(
  businesses: BusinessRow[],
  app_settings: Record<string, unknown> = {},
): CallReply<"bootstrap"> {
  return { ...reply("bootstrap", { app_settings }), businesses };
}

// A customer as get_customer gives it, with its documents and payments; its figures are
// zero in its own currency unless `extra` gives them.
export function customerRow(
  id: number,
  name: string,
  extra: Sketch<CallReply<"get_customer">> = {},
): CallReply<"get_customer"> {
  return reply("get_customer", { id, name, figures: [{ currency: extra.currency }], ...extra });
}

// A customer row as list_customers gives it: only what the list and the pickers read.
// Its balance is zero in its own currency unless `extra` gives the balances.
export function listedRow(
  id: number,
  name: string,
  extra: Sketch<CustomerListRow> = {},
): CustomerListRow {
  return reply("list_customers", [
    { id, name, balances: [{ currency: extra.currency }], ...extra },
  ])[0];
}
