import { Paperclip } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { AmountInput, useAmountMessage } from "../../components/AmountInput";
import { Button } from "../../components/Button";
import { CurrencySelect } from "../../components/app/CurrencySelect";
import { Field } from "../../components/Field";
import { Input } from "../../components/Input";
import { DateField } from "../../components/app/DateField";
import { Modal } from "../../components/Modal";
import { RecordDialogFooter, useRecordActions } from "../../components/app/RecordDialogFooter";
import { Select } from "../../components/Select";
import { Textarea } from "../../components/Textarea";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { openDialog } from "../../core/dialogs";
import { toMinorUnits } from "../../lib/format";
import type { ListedCustomer } from "../customers/customer";
import { methodLabel } from "../documents/view/payment";
import {
  canSaveExpense,
  expenseCurrency,
  expenseInput,
  expenseOpening,
  fileName,
  RECEIPT_FILTER,
  type ExpenseCategory,
  type ExpenseForm,
  type ExpenseRow,
} from "./expense";

export interface ExpenseDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  // The expense to edit; none for a new one.
  expense: ExpenseRow | null;
  categories: readonly ExpenseCategory[];
  customers: readonly ListedCustomer[];
}

export function ExpenseDialog({
  open,
  onOpenChange,
  expense,
  categories,
  customers,
}: ExpenseDialogProps) {
  const { t } = useTranslation();
  const { ref, business, businessId, onError } = useApp();
  const [form, setForm] = useState<ExpenseForm>(() =>
    expenseOpening(expense, categories, business?.currency),
  );
  // The file picked since the dialog opened: copied by the back end only on Save.
  const [source, setSource] = useState<string | null>(null);
  const { busy, run } = useRecordActions(onOpenChange);

  // Filled afresh each time the dialog opens; adjusted while rendering, so it never flashes.
  const [filled, setFilled] = useState(false);
  if (open !== filled) {
    setFilled(open);
    if (open) {
      setForm(expenseOpening(expense, categories, business?.currency));
      setSource(null);
    }
  }

  const set = <K extends keyof ExpenseForm>(key: K, value: ExpenseForm[K]) =>
    setForm((current) => ({ ...current, [key]: value }));
  const currency = expenseCurrency(form);
  // Why Save waits: text that does not read, too large an amount, or a total not above zero.
  const amountError =
    useAmountMessage(form.amount, currency) ??
    (form.amount !== "" && toMinorUnits(form.amount, currency) <= 0
      ? t("common.amount_positive", "Amount must be greater than zero")
      : undefined);
  const taxError = useAmountMessage(form.tax_amount, currency);

  const save = () =>
    run(
      "save",
      () =>
        invokeCommand("save_expense", {
          business_id: businessId,
          id: expense?.id ?? null,
          input: expenseInput(form),
          receipt_source: source,
        }),
      t("expenses.saved", "Expense saved"),
    );
  const remove = () =>
    expense &&
    run("delete", () =>
      invokeCommand("delete_expense", { business_id: businessId, id: expense.id }),
    );

  const pickReceipt = async () => {
    try {
      const path = await openDialog({ filters: [RECEIPT_FILTER] });
      if (path !== null) setSource(path);
    } catch (error) {
      onError(error);
    }
  };
  const viewReceipt = async () => {
    try {
      await invokeCommand("open_receipt", { rel_path: form.receipt_path as string });
    } catch (error) {
      onError(error);
    }
  };
  const hasReceipt = source !== null || Boolean(form.receipt_path);

  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      // Wide enough for the currency's whole name beside the tax in its half row.
      size="lg"
      title={expense ? t("expenses.edit", "Edit expense") : t("expenses.new", "New expense")}
      footer={
        <RecordDialogFooter
          busy={busy}
          canSave={canSaveExpense(form)}
          onSave={() => void save()}
          onCancel={() => onOpenChange(false)}
          onDelete={expense ? () => void remove() : undefined}
        />
      }
    >
      <div className="grid grid-cols-2 gap-x-4 gap-y-3">
        <Field label={t("common.date", "Date")}>
          <DateField value={form.date} onChange={(date) => set("date", date)} />
        </Field>
        <Field label={t("expenses.category", "Category")}>
          <Select value={form.category_id} onChange={(e) => set("category_id", e.target.value)}>
            <option value="">—</option>
            {categories.map((category) => (
              <option key={category.id} value={String(category.id)}>
                {category.name}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t("expenses.vendor", "Vendor / supplier")}>
          <Input value={form.vendor} onChange={(e) => set("vendor", e.target.value)} />
        </Field>
        <Field label={t("items.description", "Description")}>
          <Input value={form.description} onChange={(e) => set("description", e.target.value)} />
        </Field>
        <Field label={t("expenses.amount", "Total amount (incl. tax)")} error={amountError}>
          <AmountInput
            value={form.amount}
            currency={currency}
            minorUnits
            onChange={(text) => set("amount", text)}
          />
        </Field>
        <div className="grid grid-cols-[minmax(0,1fr)_minmax(0,2fr)] gap-2">
          <Field label={t("expenses.tax", "Tax included")} error={taxError}>
            <AmountInput
              value={form.tax_amount}
              currency={currency}
              minorUnits
              onChange={(text) => set("tax_amount", text)}
            />
          </Field>
          <Field label={t("common.currency", "Currency")}>
            <CurrencySelect value={form.currency} onChange={(code) => set("currency", code)} />
          </Field>
        </div>
        <Field label={t("payments.method", "Method")}>
          <Select
            value={form.payment_method}
            onChange={(e) => set("payment_method", e.target.value)}
          >
            <option value="">—</option>
            {ref.payment_methods.map((code) => (
              <option key={code} value={code}>
                {methodLabel(t, code)}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t("expenses.billable", "Billable to customer (optional)")}>
          <Select value={form.customer_id} onChange={(e) => set("customer_id", e.target.value)}>
            <option value="">—</option>
            {customers.map((customer) => (
              <option key={customer.id} value={String(customer.id)}>
                {customer.name}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t("common.notes", "Notes")} className="col-span-2">
          <Textarea rows={2} value={form.notes} onChange={(e) => set("notes", e.target.value)} />
        </Field>
        <div className="col-span-2 flex items-center gap-3">
          <Button size="sm" onClick={() => void pickReceipt()}>
            <Paperclip aria-hidden className="size-3.5" />
            {hasReceipt
              ? t("expenses.replace_receipt", "Replace receipt")
              : t("expenses.attach_receipt", "Attach receipt")}
          </Button>
          {source !== null ? (
            <span className="truncate text-xs text-muted">{fileName(source)}</span>
          ) : (
            form.receipt_path && (
              <Button variant="link" size="sm" onClick={() => void viewReceipt()}>
                {t("expenses.view_receipt", "View receipt")}
              </Button>
            )
          )}
        </div>
      </div>
    </Modal>
  );
}
