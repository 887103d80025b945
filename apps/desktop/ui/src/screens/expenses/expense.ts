import type { ExpenseCategoryRow, ExpenseInput, ExpenseListRow } from "../../core/commands";
import { todayIso } from "../../lib/dates";
import { amountProblem, fromMinorUnits, toMinorUnits } from "../../lib/format";

// A row of list_expenses, and a category as the dialog offers it, declared by the back end.
// The page never reads when an expense was recorded.
export type ExpenseRow = Omit<ExpenseListRow, "created_at"> &
  Partial<Pick<ExpenseListRow, "created_at">>;
export type ExpenseCategory = Pick<ExpenseCategoryRow, "id" | "name">;

// What the dialog edits: the expense's own members as texts, amounts as decimal texts and
// the two choices as the texts of their selects ("" = none); the receipt as stored.
export interface ExpenseForm extends Record<Exclude<keyof ExpenseInput, "receipt_path">, string> {
  receipt_path: string | null;
}

const idText = (id: number | null | undefined) =>
  id === null || id === undefined ? "" : String(id);
const idValue = (text: string) => (text === "" ? null : Number(text));

export function expenseOpening(
  row: ExpenseRow | null,
  categories: readonly ExpenseCategory[],
  businessCurrency: string | null | undefined,
): ExpenseForm {
  if (row)
    return {
      date: row.date,
      category_id: idText(row.category_id),
      vendor: row.vendor ?? "",
      description: row.description ?? "",
      amount: fromMinorUnits(row.amount, row.currency),
      tax_amount: fromMinorUnits(row.tax_amount, row.currency),
      currency: row.currency,
      payment_method: row.payment_method ?? "",
      reference: row.reference ?? "",
      customer_id: idText(row.customer_id),
      receipt_path: row.receipt_path,
      notes: row.notes ?? "",
    };
  return {
    date: todayIso(),
    category_id: idText(categories[0]?.id),
    vendor: "",
    description: "",
    amount: "",
    tax_amount: "",
    currency: businessCurrency || "USD",
    payment_method: "card",
    reference: "",
    customer_id: "",
    receipt_path: null,
    notes: "",
  };
}

export function expenseCurrency(form: ExpenseForm): string {
  return form.currency || "USD";
}

// Save is offered only for an amount above zero in the form's currency, and a tax that
// reads (text that does not would be saved as 0).
export function canSaveExpense(form: ExpenseForm): boolean {
  const currency = expenseCurrency(form);
  return (
    amountProblem(form.amount, currency) === null &&
    amountProblem(form.tax_amount, currency) === null &&
    toMinorUnits(form.amount, currency) > 0
  );
}

// The input of save_expense: amounts in minor units (an empty tax is 0), choices as ids
// or null; texts as typed, since the back end trims them and turns empty ones into none.
export function expenseInput(form: ExpenseForm): ExpenseInput {
  const currency = expenseCurrency(form);
  return {
    ...form,
    currency,
    amount: toMinorUnits(form.amount, currency),
    tax_amount: toMinorUnits(form.tax_amount, currency),
    category_id: idValue(form.category_id),
    customer_id: idValue(form.customer_id),
  };
}

// What the receipt row shows of a picked file: its name without the folders.
export function fileName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

export const RECEIPT_FILTER = {
  name: "Receipt",
  extensions: ["pdf", "png", "jpg", "jpeg", "webp", "heic"],
};

export const EXPENSE_EXPORT_COLUMNS = [
  "date",
  "category_name",
  "vendor",
  "description",
  "currency",
  "amount",
  "tax_amount",
  "payment_method",
  "reference",
  "customer_name",
  "notes",
] as const;

export function expenseExportRows(rows: readonly ExpenseRow[]): Record<string, unknown>[] {
  return rows.map((row) => ({
    ...row,
    amount: fromMinorUnits(row.amount, row.currency),
    tax_amount: fromMinorUnits(row.tax_amount, row.currency),
  }));
}
