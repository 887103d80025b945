import type { PaymentListRow as PaymentReplyRow } from "../../core/commands";
import { fromMinorUnits } from "../../lib/format";

// A row of list_payments, as far as the screen reads it.
export type PaymentListRow = Pick<
  PaymentReplyRow,
  | "id"
  | "document_id"
  | "date"
  | "amount"
  | "currency"
  | "customer_name"
  | "invoice_number"
  | "method"
  | "reference"
  | "notes"
>;

export const PAYMENT_EXPORT_COLUMNS = [
  "date",
  "customer_name",
  "invoice_number",
  "currency",
  "amount",
  "method",
  "reference",
  "notes",
] as const;

// Amounts as plain decimals of their own currency; everything else as stored.
export function paymentExportRows(rows: readonly PaymentListRow[]): Record<string, unknown>[] {
  return rows.map((row) => ({ ...row, amount: fromMinorUnits(row.amount, row.currency) }));
}
