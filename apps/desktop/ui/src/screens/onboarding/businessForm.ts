import type { BusinessInput } from "../../core/commands";
import type { CountryPreset } from "../../core/types";

// What onboarding sends as `input` of create_business: the members it asks for, texts as
// typed, empties included.
export type BusinessForm = Pick<
  Record<keyof BusinessInput, string>,
  | "name"
  | "email"
  | "phone"
  | "website"
  | "address_line1"
  | "address_line2"
  | "city"
  | "region"
  | "postal_code"
  | "country"
  | "tax_id_label"
  | "tax_id"
  | "currency"
  | "locale"
  | "payment_details"
>;

// The region of the web view's language tag ("en-GB" gives GB), when a preset has it.
export function defaultCountry(presets: CountryPreset[], tag = navigator.language): string {
  const hyphen = (tag ?? "").indexOf("-");
  if (hyphen < 0) return "US";
  const region = tag.slice(hyphen + 1).toUpperCase();
  return presets.some((preset) => preset.code === region) ? region : "US";
}

// A listed country brings its currency, formats and tax ID label, over whatever was
// chosen before; "Other" keeps them.
export function withCountry(
  form: BusinessForm,
  code: string,
  presets: CountryPreset[],
): BusinessForm {
  const preset = presets.find((entry) => entry.code === code);
  if (!preset || code === "OTHER") return { ...form, country: code };
  return {
    ...form,
    country: code,
    currency: preset.currency,
    locale: preset.locale,
    tax_id_label: preset.tax_id_label,
  };
}

export function initialForm(presets: CountryPreset[]): BusinessForm {
  const empty: BusinessForm = {
    name: "",
    email: "",
    phone: "",
    website: "",
    address_line1: "",
    address_line2: "",
    city: "",
    region: "",
    postal_code: "",
    country: "",
    tax_id_label: "",
    tax_id: "",
    currency: "",
    locale: "",
    payment_details: "",
  };
  return withCountry(empty, defaultCountry(presets), presets);
}
