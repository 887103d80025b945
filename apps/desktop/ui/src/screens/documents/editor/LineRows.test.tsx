import { fireEvent, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { storedItem } from "../../../test/items";
import { renderScreen, resetScreen } from "../../../test/screen";
import type { ItemRow } from "../../../core/commands";
import type { TaxRate } from "../../items/item";
import { itemSuggestions } from "./ItemPicker";
import { LineDiscountInput } from "./LineDiscountInput";
import { LineRows, withItem } from "./LineRows";
import { newLine, type Discount, type EditorLine } from "./lines";
import { taxLabel } from "./TaxPicker";

afterEach(resetScreen);

const TAXES: TaxRate[] = [
  { id: 1, name: "VAT", rate: "20", is_default: 1 },
  { id: 2, name: "Levy", rate: "2", compound: 1, is_default: 0 },
];

const item = (id: number, name: string, extra: Partial<ItemRow> = {}) =>
  storedItem(id, name, { unit_price: "10", ...extra });

describe("choosing a catalog item", () => {
  it.each([
    ["without taxes keeps the line's", item(3, "Hosting", { unit: "month" }), ["1"]],
    ["with taxes replaces them", item(4, "Design", { tax_ids: ["2"] }), ["2"]],
  ])("%s", (_, chosen, taxIds) => {
    const line = { ...newLine(["1"]), name: "typed", description: "old" };
    expect(withItem(line, chosen)).toMatchObject({
      key: line.key,
      item_id: chosen.id,
      name: chosen.name,
      description: "",
      unit: chosen.unit ?? "",
      unit_price: "10",
      tax_ids: taxIds,
    });
  });

  it.each([
    ["", ["Alpha", "Beta", "Gamma"]],
    ["  be ", ["Beta"]],
    ["sku-7", ["Gamma"]],
    ["zz", []],
  ])("offers for %j the items %j", (typed, names) => {
    const items = [item(1, "Alpha"), item(2, "Beta"), item(3, "Gamma", { sku: "SKU-7" })];
    expect(itemSuggestions(items, typed).map((found) => found.name)).toEqual(names);
  });

  it("offers at most eight", () => {
    const items = Array.from({ length: 12 }, (_, index) => item(index, `Item ${index}`));
    expect(itemSuggestions(items, "item")).toHaveLength(8);
  });
});

describe("the tax picker's label", () => {
  it.each([
    [["1", "2"], "VAT, Levy"],
    [["2"], "Levy"],
    [["9", "1"], "VAT"],
    [[], ""],
  ])("of %j reads %j", (ids, label) => {
    expect(taxLabel(TAXES, ids)).toBe(label);
  });
});

function Harness({ start }: { start: EditorLine[] }) {
  const [lines, setLines] = useState(start);
  return (
    <>
      <output data-testid="names">{lines.map((line) => line.name || "·").join(" ")}</output>
      <output data-testid="taxes">{lines.map((line) => line.tax_ids.join("+")).join(" ")}</output>
      <LineRows
        lines={lines}
        setLines={setLines}
        taxes={TAXES}
        currency="USD"
        totals={null}
        defaultTaxIds={["1"]}
      />
    </>
  );
}

const rows = () => screen.getAllByTestId("line-row");
const names = () => screen.getByTestId("names").textContent;

describe("LineRows", () => {
  it("moves lines but not past either end, and removing the only one leaves a fresh line", async () => {
    const [a, b] = [
      { ...newLine(), name: "A" },
      { ...newLine(), name: "B" },
    ];
    renderScreen(<Harness start={[a, b]} />, { list_items: () => [] });
    await screen.findAllByTestId("line-row");
    fireEvent.click(within(rows()[0]).getByRole("button", { name: "↑" }));
    expect(names()).toBe("A B");
    fireEvent.click(within(rows()[0]).getByRole("button", { name: "↓" }));
    expect(names()).toBe("B A");
    fireEvent.click(within(rows()[1]).getByRole("button", { name: "↓" }));
    expect(names()).toBe("B A");
    fireEvent.click(within(rows()[0]).getByRole("button", { name: "Remove" }));
    fireEvent.click(within(rows()[0]).getByRole("button", { name: "Remove" }));
    expect(names()).toBe("·");
    expect(screen.getByTestId("taxes").textContent).toBe("1");
    fireEvent.click(screen.getByRole("button", { name: "Add line" }));
    expect(screen.getByTestId("taxes").textContent).toBe("1 1");
  });

  it("brings the discount column out for every line while one has a discount", async () => {
    renderScreen(<Harness start={[{ ...newLine(), name: "A" }, newLine()]} />, {
      list_items: () => [],
    });
    await screen.findAllByTestId("line-row");
    expect(screen.queryByRole("columnheader", { name: "Discount" })).toBeNull();
    fireEvent.click(within(rows()[0]).getByRole("button", { name: "Add discount" }));
    expect(screen.getByRole("columnheader", { name: "Discount" })).toBeTruthy();
    expect(screen.getAllByRole("textbox", { name: "Discount" })).toHaveLength(2);
    const [first] = screen.getAllByRole("textbox", { name: "Discount" });
    fireEvent.change(first, { target: { value: "5" } });
    fireEvent.change(first, { target: { value: "" } });
    expect(screen.queryByRole("columnheader", { name: "Discount" })).toBeNull();
  });

  it("takes a suggested item on mouse-down, keeping the field's focus", async () => {
    renderScreen(<Harness start={[newLine(["1"])]} />, {
      list_items: () => [item(4, "Design", { tax_ids: ["2"], unit: "h", unit_price: "80" })],
    });
    const name = (await screen.findByRole("combobox", { name: "Item" })) as HTMLInputElement;
    name.focus();
    fireEvent.focus(name);
    fireEvent.change(name, { target: { value: "des" } });
    const option = await screen.findByRole("option", { name: /Design/ });
    expect(option.textContent).toBe("Design80 / h");
    fireEvent.mouseDown(option);
    expect(names()).toBe("Design");
    expect(screen.getByTestId("taxes").textContent).toBe("2");
    expect(document.activeElement).toBe(name);
  });
});

describe("a discount field", () => {
  function Harness() {
    const [discount, setDiscount] = useState<Discount | null>(null);
    return (
      <LineDiscountInput
        value={discount}
        onChange={setDiscount}
        currency="EUR"
        aria-label="Discount"
      />
    );
  }

  it.each([
    ["-5", true],
    ["\u22125", true],
    ["5", false],
    ["0", false],
  ])("marks %j as refused: %s", async (typed, refused) => {
    renderScreen(<Harness />);
    const field = await screen.findByRole("textbox", { name: "Discount" });
    fireEvent.change(field, { target: { value: typed } });
    expect(field.getAttribute("aria-invalid")).toBe(refused ? "true" : null);
    // Said in words under the field, which names it as its description.
    const sentence = screen.queryByText("Discount cannot be negative");
    expect(sentence !== null).toBe(refused);
    if (sentence) expect(field.getAttribute("aria-describedby")).toBe(sentence.id);
  });
});
