import type { Discount, DocumentInput, LineDoc } from "../../../core/commands";
import { amountProblem, type AmountProblem } from "../../../lib/format";

// A document as the page edits it, and the functions that turn it into the DocumentInput
// that calc_document and save_document read. The page computes no amounts here.

// The records as the commands read them, declared by the back end. A discount's value is a
// decimal text with "." as its mark; empty while it is being typed.
export type { Discount, DocumentInput, LineDoc } from "../../../core/commands";

// A line as it is edited: the line's members with texts for none, and a key.
export interface EditorLine
  extends
    Required<
      Pick<LineDoc, "item_id" | "name" | "quantity" | "unit_price" | "discount" | "tax_ids">
    >,
    Pick<Record<keyof LineDoc, string>, "description" | "unit"> {
  // The row's identity while it is edited and moved; never sent.
  key: string;
}

// The header of a document: texts are empty when unset, and the price mode is the stored
// text, which the back end refuses unless it names a mode.
export interface DocumentForm
  extends
    Required<
      Pick<
        DocumentInput,
        "kind" | "issue_date" | "currency" | "tax_exempt" | "reverse_charge" | "discount"
      >
    >,
    Pick<
      Record<keyof DocumentInput, string>,
      | "number"
      | "due_date"
      | "valid_until"
      | "reference"
      | "language"
      | "price_mode"
      | "notes"
      | "terms"
      | "footer"
      | "theme"
    > {
  customer_id: number | null;
  credit_for_id: number | null;
}

// A stored line of get_document, or a LineDoc of a recurring template.
export interface StoredLine {
  item_id?: number | null;
  name?: string | null;
  description?: string | null;
  quantity?: string | null;
  unit?: string | null;
  unit_price?: string | null;
  discount?: Discount | null;
  discount_kind?: string | null;
  discount_value?: string | null;
  tax_ids?: string[] | null;
}

let lastKey = 0;

function nextKey(): string {
  lastKey += 1;
  return `line-${lastKey}`;
}

// A decimal text that reads as a number other than zero; empty and "0.00" do not.
export function isNonZero(text: string | null | undefined): boolean {
  if (!text) return false;
  const value = Number(text);
  return Number.isFinite(value) && value !== 0;
}

export function lineCounts(line: Pick<EditorLine, "name" | "unit_price">): boolean {
  return line.name.trim() !== "" || isNonZero(line.unit_price);
}

export function newLine(taxIds: readonly string[] = []): EditorLine {
  return {
    key: nextKey(),
    item_id: null,
    name: "",
    description: "",
    quantity: "1",
    unit: "",
    unit_price: "",
    discount: null,
    tax_ids: [...taxIds],
  };
}

function storedDiscount(line: StoredLine): Discount | null {
  if ("discount" in line) return line.discount ?? null;
  if (line.discount_kind)
    return {
      kind: line.discount_kind === "amount" ? "amount" : "percent",
      value: line.discount_value ?? "",
    };
  return null;
}

export function linesFromDocument(lines: readonly StoredLine[]): EditorLine[] {
  return lines.map((line) => ({
    key: nextKey(),
    item_id: line.item_id ?? null,
    name: line.name ?? "",
    description: line.description ?? "",
    quantity: line.quantity || "1",
    unit: line.unit ?? "",
    unit_price: line.unit_price || "0",
    discount: storedDiscount(line),
    tax_ids: [...(line.tax_ids ?? [])],
  }));
}

// What keeps a discount from being saved: its value does not read or, as an amount in the
// currency, is too large; or it is below zero, which the back end refuses.
export function discountProblem(
  discount: Discount | null,
  currency: string,
): AmountProblem | "negative" | null {
  if (!discount) return null;
  const problem = amountProblem(discount.value, discount.kind === "amount" ? currency : undefined);
  if (problem) return problem;
  return discount.value.startsWith("-") && isNonZero(discount.value) ? "negative" : null;
}

// Whether every amount field of the document may be saved as it stands: each line's
// quantity, price and discount, counting or not, and the document's discount. A field
// that does not read is shown red and would be saved as 0, or without its discount.
export function amountsRead(
  form: Pick<DocumentForm, "currency" | "discount">,
  lines: readonly EditorLine[],
): boolean {
  return (
    discountProblem(form.discount, form.currency) === null &&
    lines.every(
      (line) =>
        amountProblem(line.quantity) === null &&
        amountProblem(line.unit_price, form.currency) === null &&
        discountProblem(line.discount, form.currency) === null,
    )
  );
}

function sentDiscount(discount: Discount | null): Discount | null {
  return discount && isNonZero(discount.value) ? discount : null;
}

export function toLineDocs(lines: readonly EditorLine[]): LineDoc[] {
  return lines.filter(lineCounts).map(({ key: _key, ...line }) => ({
    ...line,
    quantity: line.quantity === "" ? "0" : line.quantity,
    unit_price: line.unit_price === "" ? "0" : line.unit_price,
    discount: sentDiscount(line.discount),
  }));
}

// What the editor sends: the input, its lines always there.
export type EditedDocument = DocumentInput & Required<Pick<DocumentInput, "lines">>;

// The form as the commands read it: no customer is 0, and unset texts are null.
export function buildDocumentInput(
  form: DocumentForm,
  lines: readonly EditorLine[],
): EditedDocument {
  return {
    ...form,
    price_mode: form.price_mode as DocumentInput["price_mode"],
    customer_id: form.customer_id ?? 0,
    number: form.number === "" ? null : form.number,
    due_date: form.kind === "invoice" && form.due_date !== "" ? form.due_date : null,
    valid_until: form.kind === "quote" && form.valid_until !== "" ? form.valid_until : null,
    discount: sentDiscount(form.discount),
    theme: form.theme === "" ? null : form.theme,
    lines: toLineDocs(lines),
  };
}
