import type { DocumentListRow } from "../../core/commands";
import { fromMinorUnits } from "../../lib/format";

export type DocumentKind = "invoice" | "quote" | "credit_note";

// A row of list_documents, as far as the lists read it.
export type DocumentRow = Pick<
  DocumentListRow,
  | "id"
  | "kind"
  | "number"
  | "customer_name"
  | "customer_company"
  | "issue_date"
  | "due_date"
  | "valid_until"
  | "reference"
  | "currency"
  | "total"
  | "tax_total"
  | "paid_total"
  | "balance"
  | "display_status"
>;

// A button labelled by its own key and English text, or else as the display status it keeps.
type StatusFilter = { value: string } | { value: string; key: string; label: string };

const ALL: StatusFilter = { value: "", key: "common.all", label: "All" };

// The status buttons of each list, in order; the empty value means all.
export const STATUS_FILTERS: Record<DocumentKind, StatusFilter[]> = {
  invoice: [
    ALL,
    { value: "draft" },
    { value: "unpaid", key: "status.unpaid", label: "Unpaid" },
    { value: "overdue" },
    { value: "partial" },
    { value: "paid" },
    { value: "void" },
  ],
  quote: [
    ALL,
    { value: "draft" },
    { value: "sent" },
    { value: "accepted" },
    { value: "declined" },
    { value: "expired" },
    { value: "converted" },
  ],
  credit_note: [
    ALL,
    { value: "draft" },
    { value: "open" },
    { value: "partial" },
    { value: "applied" },
    { value: "void" },
  ],
};

export interface CurrencyTotal {
  currency: string;
  total: number;
  balance: number;
}

// Per currency, in the order the currencies first appear; drafts and void documents
// count for nothing.
export function documentTotals(rows: readonly DocumentRow[]): CurrencyTotal[] {
  const sums = new Map<string, CurrencyTotal>();
  for (const row of rows) {
    if (row.display_status === "void" || row.display_status === "draft") continue;
    const sum = sums.get(row.currency) ?? { currency: row.currency, total: 0, balance: 0 };
    sum.total += row.total;
    sum.balance += row.balance;
    sums.set(row.currency, sum);
  }
  return [...sums.values()];
}

export const DOCUMENT_EXPORT_COLUMNS = [
  "number",
  "issue_date",
  "due_date",
  "customer_name",
  "reference",
  "currency",
  "tax",
  "total",
  "paid",
  "balance",
  "status",
] as const;

// The rows on screen as the export writes them: amounts as plain decimals of their
// currency, the displayed status.
export function documentExportRows(rows: readonly DocumentRow[]): Record<string, unknown>[] {
  return rows.map((row) => ({
    number: row.number,
    issue_date: row.issue_date,
    due_date: row.due_date,
    customer_name: row.customer_name,
    reference: row.reference,
    currency: row.currency,
    tax: fromMinorUnits(row.tax_total, row.currency),
    total: fromMinorUnits(row.total, row.currency),
    paid: fromMinorUnits(row.paid_total, row.currency),
    balance: fromMinorUnits(row.balance, row.currency),
    status: row.display_status,
  }));
}
