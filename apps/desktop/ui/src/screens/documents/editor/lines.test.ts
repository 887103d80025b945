import { describe, expect, it } from "vitest";
import {
  buildDocumentInput,
  linesFromDocument,
  newLine,
  toLineDocs,
  type DocumentForm,
  type EditorLine,
  type StoredLine,
} from "./lines";

const line = (extra: Partial<EditorLine> = {}): EditorLine => ({ ...newLine(), ...extra });

const FORM: DocumentForm = {
  kind: "invoice",
  customer_id: 5,
  number: "INV-7",
  issue_date: "2026-03-01",
  due_date: "2026-03-31",
  valid_until: "2026-04-30",
  reference: "",
  currency: "EUR",
  language: "de",
  price_mode: "exclusive",
  tax_exempt: false,
  reverse_charge: true,
  discount: null,
  notes: "Thanks",
  terms: "",
  footer: "",
  theme: "",
  credit_for_id: null,
};

describe("newLine", () => {
  it("is one of nothing, with the given taxes and its own key", () => {
    const first = newLine(["3", "4"]);
    const second = newLine();
    expect(first).toMatchObject({
      item_id: null,
      name: "",
      description: "",
      quantity: "1",
      unit: "",
      unit_price: "",
      discount: null,
      tax_ids: ["3", "4"],
    });
    expect(second.tax_ids).toEqual([]);
    expect(second.key).not.toBe(first.key);
  });
});

describe("linesFromDocument", () => {
  it.each([
    [
      "a stored line with a discount in two columns",
      {
        item_id: 9,
        name: "Design",
        description: null,
        quantity: "2",
        unit: null,
        unit_price: "50",
        discount_kind: "amount",
        discount_value: "5",
        tax_ids: ["1"],
      },
      {
        item_id: 9,
        name: "Design",
        description: "",
        quantity: "2",
        unit: "",
        unit_price: "50",
        discount: { kind: "amount", value: "5" },
        tax_ids: ["1"],
      },
    ],
    [
      "a stored line without a discount",
      { name: "Call", quantity: "1", unit_price: "0", discount_kind: null, tax_ids: [] },
      { name: "Call", discount: null, item_id: null },
    ],
    [
      "a template line whose discount is one member",
      { name: "Hosting", discount: { kind: "percent", value: "10" }, discount_kind: "amount" },
      { discount: { kind: "percent", value: "10" } },
    ],
    [
      "a template line whose discount is null",
      { name: "Hosting", discount: null, discount_kind: "amount", discount_value: "3" },
      { discount: null },
    ],
    [
      "a line missing quantity, price and taxes",
      { name: "Bare" },
      { quantity: "1", unit_price: "0", tax_ids: [] },
    ],
  ])("reads %s", (_, stored, expected) => {
    const [read] = linesFromDocument([stored as StoredLine]);
    expect(read).toMatchObject(expected);
    expect(read.key).toMatch(/^line-/);
  });
});

describe("toLineDocs", () => {
  it.each([
    ["a named line", line({ name: "Work" }), true],
    ["a priced line without a name", line({ unit_price: "12.5" }), true],
    ["a blank name and an empty price", line({ name: "  " }), false],
    ["a zero price written with decimals", line({ unit_price: "0.00" }), false],
    ["a negative price", line({ unit_price: "-3" }), true],
  ])("sends %s: %s", (_, editorLine, sent) => {
    expect(toLineDocs([editorLine]).length).toBe(sent ? 1 : 0);
  });

  it("keeps the order, drops the key and writes empty numbers as 0", () => {
    const docs = toLineDocs([
      line({ name: "B", quantity: "", unit_price: "" }),
      line({ name: "" }),
      line({ name: "A", quantity: "3", unit_price: "7" }),
    ]);
    expect(docs).toEqual([
      expect.objectContaining({ name: "B", quantity: "0", unit_price: "0" }),
      expect.objectContaining({ name: "A", quantity: "3", unit_price: "7" }),
    ]);
    expect(docs[0]).not.toHaveProperty("key");
  });

  it.each([
    [
      { kind: "percent", value: "10" },
      { kind: "percent", value: "10" },
    ],
    [{ kind: "amount", value: "0" }, null],
    [{ kind: "percent", value: "" }, null],
    [{ kind: "amount", value: "0.000" }, null],
    [null, null],
  ] as const)("sends the line discount %j as %j", (discount, expected) => {
    const [doc] = toLineDocs([line({ name: "Work", discount: discount && { ...discount } })]);
    expect(doc.discount).toEqual(expected);
  });
});

describe("buildDocumentInput", () => {
  it.each([
    ["an invoice", {}, { due_date: "2026-03-31", valid_until: null }],
    ["a quote", { kind: "quote" }, { due_date: null, valid_until: "2026-04-30" }],
    ["a credit note", { kind: "credit_note" }, { due_date: null, valid_until: null }],
    ["an invoice without a due date", { due_date: "" }, { due_date: null }],
    ["no customer", { customer_id: null }, { customer_id: 0 }],
    ["an empty number", { number: "" }, { number: null }],
    ["a typed number", { number: " INV-9 " }, { number: " INV-9 " }],
    ["the business's design", { theme: "" }, { theme: null }],
    ["a theme", { theme: "modern" }, { theme: "modern" }],
    ["a zero discount", { discount: { kind: "percent", value: "0" } }, { discount: null }],
    [
      "a discount",
      { discount: { kind: "amount", value: "15" } },
      { discount: { kind: "amount", value: "15" } },
    ],
    ["a credit note's invoice", { credit_for_id: 12 }, { credit_for_id: 12 }],
  ] as const)("for %s", (_, change, expected) => {
    const input = buildDocumentInput({ ...FORM, ...change } as DocumentForm, [
      line({ name: "Work" }),
    ]);
    expect(input).toMatchObject(expected);
  });

  it("sends the other members as held, and no rounding, profile or status", () => {
    const input = buildDocumentInput(FORM, [line({ name: "Work" }), line()]);
    expect(input).toMatchObject({
      kind: "invoice",
      issue_date: "2026-03-01",
      reference: "",
      currency: "EUR",
      language: "de",
      price_mode: "exclusive",
      tax_exempt: false,
      reverse_charge: true,
      notes: "Thanks",
      terms: "",
      footer: "",
    });
    expect(input.lines).toHaveLength(1);
    for (const member of ["tax_rounding", "recurring_profile_id", "status"])
      expect(input).not.toHaveProperty(member);
  });
});
