import type { StoredDocument } from "../screens/documents/editor/documentForm";

// A sent invoice as get_document gives it, as far as the editor reads it.
export function storedDocument(extra: Partial<StoredDocument> = {}): StoredDocument {
  return {
    id: 9,
    kind: "invoice",
    customer_id: 5,
    number: "INV-0009",
    status: "sent",
    display_status: "sent",
    issue_date: "2026-02-01",
    due_date: "2026-03-03",
    valid_until: null,
    reference: null,
    currency: "USD",
    language: "en",
    price_mode: "exclusive",
    tax_exempt: 0,
    reverse_charge: 0,
    discount_kind: null,
    discount_value: null,
    notes: null,
    terms: null,
    footer: null,
    theme: null,
    credit_for_id: null,
    lines: [{ name: "Work", quantity: "1", unit_price: "10", tax_ids: ["1"] }],
    ...extra,
  };
}
