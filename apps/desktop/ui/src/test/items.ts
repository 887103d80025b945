import type { ItemRow } from "../core/commands";
import { reply } from "./replies";

// A catalog item as list_items gives it: no description, SKU or unit, price 0, no taxes.
export function storedItem(id: number, name: string, extra: Partial<ItemRow> = {}): ItemRow {
  return reply("list_items", [{ id, name, ...extra }])[0];
}
