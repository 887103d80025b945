import { fromMinorUnits } from "../../lib/format";

// A row of list_payments, as far as the screen reads it.
export interface PaymentListRow {
  id: number;
  document_id: number;
  date: string;
  amount: number;
  currency: string;
  customer_name: string | null;
  invoice_number: string | null;
  method: string | null;
  reference: string | null;
  notes: string | null;
}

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
