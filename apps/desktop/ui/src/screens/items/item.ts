import type { ItemInput, ItemRow, TaxRateRow } from "../../core/commands";
import type { OrNull } from "../../core/types";
import { i18n } from "../../i18n";
import { amountProblem, currencyExponent, formatNumber } from "../../lib/format";

// An item row as list_items gives it, as far as the page reads it; no rates is none.
export type Item = OrNull<
  Pick<
    ItemRow,
    "id" | "name" | "description" | "sku" | "unit" | "unit_price" | "tax_ids" | "archived_at"
  >,
  "tax_ids"
>;

// A rate of list_taxes as the pickers read it, its compound flag as stored or as a flag.
export interface TaxRate
  extends
    Pick<TaxRateRow, "id" | "name" | "rate" | "is_default">,
    Partial<Pick<TaxRateRow, "archived_at">> {
  compound?: TaxRateRow["compound"] | boolean;
}

// The form: the item's members with texts for none, and an edited row's other members.
type ItemMembers = { [Member in keyof ItemInput]-?: NonNullable<ItemInput[Member]> };
export interface ItemValues extends Record<string, unknown>, ItemMembers {}

// What the form shows when it opens: the row to edit, or a new item with the default
// rates of the tax list as it stands at that moment.
export function itemOpeningValues(item: Item | null, taxes: readonly TaxRate[] | undefined) {
  if (item)
    return {
      ...item,
      description: item.description ?? "",
      sku: item.sku ?? "",
      unit: item.unit ?? "",
      tax_ids: item.tax_ids ?? [],
    } as ItemValues;
  return {
    name: "",
    description: "",
    sku: "",
    unit: "",
    unit_price: "",
    tax_ids: (taxes ?? []).filter((tax) => tax.is_default).map((tax) => String(tax.id)),
  } satisfies ItemValues;
}

// Save waits for a name and a price that reads: text that does not would be saved as 0,
// and would wipe an edited item's price.
export function itemCanSave(values: ItemValues, currency: string): boolean {
  return values.name.trim() !== "" && amountProblem(values.unit_price, currency) === null;
}

// The ItemInput Save sends: an empty price is a price of 0.
export function itemInput(values: ItemValues): ItemInput {
  return { ...values, unit_price: values.unit_price === "" ? "0" : values.unit_price };
}

// Catalog prices have no currency of their own: shown in the business's, in the page's own
// language (the interface language, not the business's locale), with up to four decimals
// and at least the currency's usual ones.
const priceFormatters = new Map<string, Intl.NumberFormat | null>();

function priceFormatter(currency: string): Intl.NumberFormat | null {
  const decimals = currencyExponent(currency);
  const key = `${i18n.language}|${currency}|${decimals}`;
  if (!priceFormatters.has(key)) {
    try {
      priceFormatters.set(
        key,
        new Intl.NumberFormat(i18n.language, {
          style: "currency",
          currency,
          minimumFractionDigits: decimals,
          maximumFractionDigits: Math.max(decimals, 4),
        }),
      );
    } catch {
      priceFormatters.set(key, null);
    }
  }
  return priceFormatters.get(key) ?? null;
}

export function formatItemPrice(price: string, currency: string): string {
  const formatter = priceFormatter(currency);
  return formatter ? formatter.format(Number(price)) : formatNumber(price);
}

// A rate's name by its id written as text; archived rates count, an unknown id has none.
export function taxName(taxes: readonly TaxRate[] | undefined, id: string): string {
  return taxes?.find((tax) => String(tax.id) === id)?.name ?? "";
}
