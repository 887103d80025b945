import { useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { AmountInput, useAmountMessage } from "../../../components/AmountInput";
import { Button } from "../../../components/Button";
import { Field } from "../../../components/Field";
import { Modal } from "../../../components/Modal";
import { Select } from "../../../components/Select";
import { useApp } from "../../../core/AppProvider";
import { invokeCommand } from "../../../core/bridge";
import { invalidateAllQueries, useCommandQuery } from "../../../core/queries";
import { formatMoney, toMinorUnits } from "../../../lib/format";
import { creditChoice, creditTargets, type CreditNote } from "./credit";

export interface ApplyCreditDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  creditNote: CreditNote;
}

export function ApplyCreditDialog({ open, onOpenChange, creditNote }: ApplyCreditDialogProps) {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
  const unpaid = useCommandQuery(
    "list_documents",
    {
      business_id: businessId,
      filter: { kind: "invoice", customer_id: creditNote.customer_id, status: "unpaid" },
    },
    { enabled: open },
  );
  const unpaidRows = unpaid.data?.rows;
  const targets = creditTargets(creditNote, unpaidRows ?? []);
  const [invoiceId, setInvoiceId] = useState<number | null>(null);
  const [amount, setAmount] = useState("");
  const [busy, setBusy] = useState(false);

  // Chosen on opening and again when the list's length changes, as when it arrives.
  const chooseFor = open ? (unpaidRows?.length ?? -1) : null;
  const [chosenFor, setChosenFor] = useState<number | null>(null);
  if (chooseFor !== chosenFor) {
    setChosenFor(chooseFor);
    if (chooseFor !== null) {
      const choice = creditChoice(creditNote, targets);
      setInvoiceId(choice?.invoiceId ?? null);
      if (choice) setAmount(choice.amount);
    }
  }

  const apply = async () => {
    if (invoiceId === null) return;
    setBusy(true);
    try {
      await invokeCommand("apply_credit", {
        business_id: businessId,
        credit_note_id: creditNote.id,
        invoice_id: invoiceId,
        amount: minor,
      });
      void invalidateAllQueries();
      toast.success(t("credit_notes.applied", "Credit applied"));
      onOpenChange(false);
    } catch (error) {
      onError(error);
    } finally {
      setBusy(false);
    }
  };

  const chosen = targets.some((invoice) => invoice.id === invoiceId) ? invoiceId : null;
  const minor = toMinorUnits(amount, creditNote.currency);
  // The back end refuses nothing to apply; the field says so before Apply is pressed.
  const amountError =
    useAmountMessage(amount, creditNote.currency) ??
    (amount !== "" && minor <= 0
      ? t("common.amount_positive", "Amount must be greater than zero")
      : undefined);
  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      size="sm"
      title={t("credit_notes.apply", "Apply credit to an invoice")}
      description={t("credit_notes.remaining_x", "Credit remaining: {{v}}", {
        v: formatMoney(creditNote.balance, creditNote.currency),
      })}
      footer={
        <>
          <Button onClick={() => onOpenChange(false)}>{t("common.cancel", "Cancel")}</Button>
          <Button
            variant="primary"
            loading={busy}
            disabled={chosen === null || amount === "" || amountError !== undefined}
            onClick={() => void apply()}
          >
            {t("credit_notes.apply_short", "Apply credit")}
          </Button>
        </>
      }
    >
      {targets.length === 0 ? (
        <p className="text-[13px] text-muted">
          {t("credit_notes.no_invoices", "This customer has no unpaid invoices in {{c}}.", {
            c: creditNote.currency,
          })}
        </p>
      ) : (
        <div className="flex flex-col gap-3">
          <Field label={t("kind.invoice", "Invoice")}>
            <Select
              value={chosen === null ? "" : String(chosen)}
              onChange={(event) => setInvoiceId(Number(event.target.value))}
            >
              {targets.map((invoice) => (
                <option key={invoice.id} value={invoice.id}>
                  {invoice.number} — {formatMoney(invoice.balance, invoice.currency)}
                </option>
              ))}
            </Select>
          </Field>
          <Field
            label={t("payments.amount", "Amount ({{c}})", { c: creditNote.currency })}
            error={amountError}
          >
            <AmountInput
              value={amount}
              currency={creditNote.currency}
              minorUnits
              onChange={setAmount}
            />
          </Field>
        </div>
      )}
    </Modal>
  );
}
