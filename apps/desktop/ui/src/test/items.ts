import type { Item } from "../screens/items/item";

// A catalog item as list_items gives it: no description, SKU or unit, price 0, no taxes.
export function storedItem(id: number, name: string, extra: Partial<Item> = {}): Item {
  return {
    id,
    name,
    description: null,
    sku: null,
    unit: null,
    unit_price: "0",
    tax_ids: [],
    archived_at: null,
    ...extra,
  };
}
