import type { TFunction } from "i18next";
import type { PaymentInput, PaymentRow as StoredPayment } from "../../../core/commands";
import { todayIso } from "../../../lib/dates";
import { fromMinorUnits } from "../../../lib/format";

// A payment of get_document, as far as the dialog reads it.
export type PaymentRow = Pick<
  StoredPayment,
  "id" | "date" | "amount" | "method" | "reference" | "notes"
>;

// The payment's members as the texts of their fields.
export type PaymentValues = Record<keyof PaymentInput, string>;

export type PaymentField = keyof PaymentValues;

// What the dialog shows on opening: the open balance for a new payment, never below
// zero, or the payment being edited; amounts as plain decimals of the currency.
export function paymentOpening(
  balance: number,
  currency: string,
  payment: PaymentRow | null,
): PaymentValues {
  if (payment)
    return {
      amount: fromMinorUnits(payment.amount, currency),
      date: payment.date,
      method: payment.method ?? "",
      reference: payment.reference ?? "",
      notes: payment.notes ?? "",
    };
  return {
    amount: fromMinorUnits(Math.max(0, balance), currency),
    date: todayIso(),
    method: "bank_transfer",
    reference: "",
    notes: "",
  };
}

// A reload while the dialog is open brings new figures, but what the user changed stays.
export function refillPayment(
  shown: PaymentValues,
  fresh: PaymentValues,
  changed: ReadonlySet<PaymentField>,
): PaymentValues {
  const next = { ...fresh };
  for (const field of changed) next[field] = shown[field];
  return next;
}

// A method's label: its translation, else the code with blanks for underscores.
export function methodLabel(t: TFunction, code: string): string {
  return t(`method.${code}`, code.replaceAll("_", " "));
}
