// A document as the page edits it, and the functions that turn it into the DocumentInput
// that calc_document and save_document read. The page computes no amounts here.

export interface Discount {
  kind: "percent" | "amount";
  // A decimal text with "." as its mark; empty while it is being typed.
  value: string;
}

export interface EditorLine {
  // The row's identity while it is edited and moved; never sent.
  key: string;
  item_id: number | null;
  name: string;
  description: string;
  quantity: string;
  unit: string;
  unit_price: string;
  discount: Discount | null;
  tax_ids: string[];
}

// A line as the commands read it: the counting line without its key.
export type LineDoc = Omit<EditorLine, "key">;

// The header of a document: texts are empty when unset.
export interface DocumentForm {
  kind: string;
  customer_id: number | null;
  number: string;
  issue_date: string;
  due_date: string;
  valid_until: string;
  reference: string;
  currency: string;
  language: string;
  price_mode: string;
  tax_exempt: boolean;
  reverse_charge: boolean;
  discount: Discount | null;
  notes: string;
  terms: string;
  footer: string;
  theme: string;
  credit_for_id: number | null;
}

// The form as the commands read it: no customer is 0, and unset texts are null.
export interface DocumentInput extends Omit<
  DocumentForm,
  "customer_id" | "number" | "due_date" | "valid_until" | "theme"
> {
  customer_id: number;
  number: string | null;
  due_date: string | null;
  valid_until: string | null;
  theme: string | null;
  lines: LineDoc[];
  status?: string | null;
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

export function buildDocumentInput(
  form: DocumentForm,
  lines: readonly EditorLine[],
): DocumentInput {
  return {
    ...form,
    customer_id: form.customer_id ?? 0,
    number: form.number === "" ? null : form.number,
    due_date: form.kind === "invoice" && form.due_date !== "" ? form.due_date : null,
    valid_until: form.kind === "quote" && form.valid_until !== "" ? form.valid_until : null,
    discount: sentDiscount(form.discount),
    theme: form.theme === "" ? null : form.theme,
    lines: toLineDocs(lines),
  };
}
