import { useState } from "react";
import { useTranslation } from "react-i18next";
import { AmountInput, useAmountMessage } from "../../../components/AmountInput";
import { DocumentNumber } from "../../../components/DocumentNumber";
import { Field, FieldRow } from "../../../components/Field";
import { Input } from "../../../components/Input";
import { DateField } from "../../../components/app/DateField";
import { Modal } from "../../../components/Modal";
import { RecordDialogFooter, useRecordActions } from "../../../components/app/RecordDialogFooter";
import { Select } from "../../../components/Select";
import { Textarea } from "../../../components/Textarea";
import { useApp } from "../../../core/AppProvider";
import { invokeCommand } from "../../../core/bridge";
import type { PaymentInput } from "../../../core/commands";
import { formatMoney, toMinorUnits } from "../../../lib/format";
import {
  methodLabel,
  paymentOpening,
  refillPayment,
  type PaymentField,
  type PaymentRow,
  type PaymentValues,
} from "./payment";

export interface PaymentInvoice {
  id: number;
  number: string | null;
  currency: string;
  balance: number;
}

export interface PaymentDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  invoice: PaymentInvoice;
  // The payment to edit; none to record a new one.
  payment?: PaymentRow | null;
}

export function PaymentDialog({ open, onOpenChange, invoice, payment = null }: PaymentDialogProps) {
  const { t } = useTranslation();
  const { ref, businessId } = useApp();
  const currency = invoice.currency;
  const fresh = paymentOpening(invoice.balance, currency, payment);
  const [values, setValues] = useState<PaymentValues>(fresh);
  const [changed, setChanged] = useState<ReadonlySet<PaymentField>>(new Set());
  const { busy, run } = useRecordActions(onOpenChange);

  // Filled on opening; filled again when the invoice or the payment is reloaded while
  // open, keeping what the user changed. Adjusted while rendering, so it never flashes.
  const freshKey = open ? JSON.stringify(fresh) : null;
  const [filledFrom, setFilledFrom] = useState<string | null>(null);
  if (freshKey !== filledFrom) {
    setFilledFrom(freshKey);
    if (freshKey !== null) {
      const reopened = filledFrom === null;
      setValues(reopened ? fresh : refillPayment(values, fresh, changed));
      if (reopened) setChanged(new Set());
    }
  }

  const set = (field: PaymentField, value: string) => {
    setValues((current) => ({ ...current, [field]: value }));
    setChanged((current) => new Set(current).add(field));
  };
  const amount = toMinorUnits(values.amount, currency);
  // Text that does not read, too large an amount, or nothing to record: say why Save waits.
  const amountError =
    useAmountMessage(values.amount, currency) ??
    (values.amount !== "" && amount <= 0
      ? t("common.amount_positive", "Amount must be greater than zero")
      : undefined);
  const dueNow = invoice.balance + (payment?.amount ?? 0);

  const save = () => {
    const input: PaymentInput = { ...values, amount };
    return run(
      "save",
      () =>
        payment
          ? invokeCommand("update_payment", { business_id: businessId, id: payment.id, input })
          : invokeCommand("add_payment", {
              business_id: businessId,
              document_id: invoice.id,
              input,
            }),
      t("payments.recorded", "Payment recorded"),
    );
  };
  const remove = () =>
    payment &&
    run(
      "delete",
      () => invokeCommand("delete_payment", { business_id: businessId, id: payment.id }),
      t("payments.deleted", "Payment deleted"),
    );

  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      // Two fields a row: at the small size the reference's hint is cut in every language.
      size="md"
      title={payment ? t("payments.edit", "Edit payment") : t("payments.record", "Record payment")}
      description={
        <>
          <DocumentNumber>{invoice.number ?? ""}</DocumentNumber>
          {` · ${t("common.label_value", "{{label}}: {{value}}", {
            label: t("payments.balance_due", "Balance due"),
            value: formatMoney(dueNow, currency),
          })}`}
        </>
      }
      footer={
        <RecordDialogFooter
          busy={busy}
          canSave={amountError === undefined && amount > 0}
          onSave={() => void save()}
          onCancel={() => onOpenChange(false)}
          onDelete={payment ? () => void remove() : undefined}
        />
      }
    >
      <FieldRow>
        <Field label={t("payments.amount", "Amount ({{c}})", { c: currency })} error={amountError}>
          <AmountInput
            value={values.amount}
            currency={currency}
            minorUnits
            onChange={(text) => set("amount", text)}
          />
        </Field>
        <Field label={t("common.date", "Date")}>
          <DateField value={values.date} onChange={(date) => set("date", date)} />
        </Field>
      </FieldRow>
      <FieldRow className="mt-3">
        <Field label={t("payments.method", "Method")}>
          <Select value={values.method} onChange={(e) => set("method", e.target.value)}>
            <option value="">—</option>
            {ref.payment_methods.map((code) => (
              <option key={code} value={code}>
                {methodLabel(t, code)}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t("common.reference", "Reference")}>
          <Input
            value={values.reference}
            placeholder={t("payments.reference_ph", "Transaction ID, cheque no.")}
            onChange={(e) => set("reference", e.target.value)}
          />
        </Field>
      </FieldRow>
      <Field label={t("common.notes", "Notes")} className="mt-3">
        <Textarea rows={2} value={values.notes} onChange={(e) => set("notes", e.target.value)} />
      </Field>
    </Modal>
  );
}
