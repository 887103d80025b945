import { describe, expect, it } from "vitest";
import type { ListedCustomer } from "../../customers/customer";
import { customerMatches } from "./CustomerPicker";

const customer = (id: number, name: string, company: string | null, email: string | null) =>
  ({ id, name, company, email }) as ListedCustomer;

const customers = [
  customer(1, "Ada Lovelace", "Analytical Engines", "ada@engines.example"),
  customer(2, "Bruno Kraus", null, null),
  customer(3, "Çelik Yapı", "Köprü AŞ", "info@kopru.example"),
];

describe("customerMatches", () => {
  it.each([
    ["", [1, 2, 3]],
    ["   ", [1, 2, 3]],
    ["ada", [1]],
    [" ENGINES ", [1]],
    ["kraus", [2]],
    ["köprü", [3]],
    ["ÇELIK", [3]],
    ["example", [1, 3]],
    ["zz", []],
  ])("with %j keeps %j, in the list's order", (typed, ids) => {
    expect(customerMatches(customers, typed).map((match) => match.id)).toEqual(ids);
  });
});
