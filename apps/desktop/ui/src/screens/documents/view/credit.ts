import { fromMinorUnits } from "../../../lib/format";
import type { DocumentRow } from "../documentList";

export interface CreditNote {
  id: number;
  customer_id: number;
  currency: string;
  balance: number;
  credit_for_id: number | null;
}

// The invoices a credit can go to: those in the credit note's own currency that still
// owe something. The unpaid list also holds what is owed to the customer, which no
// credit can lower.
export function creditTargets(credit: CreditNote, unpaid: readonly DocumentRow[]): DocumentRow[] {
  return unpaid.filter((invoice) => invoice.currency === credit.currency && invoice.balance > 0);
}

// The invoice the credit note was made for when it is listed, else the first; the amount
// the most that both the credit and that invoice allow.
export function creditChoice(
  credit: CreditNote,
  targets: readonly DocumentRow[],
): { invoiceId: number; amount: string } | null {
  const invoice = targets.find((row) => row.id === credit.credit_for_id) ?? targets[0];
  if (!invoice) return null;
  return {
    invoiceId: invoice.id,
    amount: fromMinorUnits(Math.min(invoice.balance, credit.balance), credit.currency),
  };
}
