import type { TFunction } from "i18next";
import type { CallReply } from "../../core/bridge";
import type { ReportReplies } from "../../core/commands";
import { formatDate, formatMoney, formatNumber, fromMinorUnits } from "../../lib/format";
import { methodLabel } from "../documents/view/payment";

export type ColumnKind = "money" | "date" | "number" | "text" | "method";

export interface ReportColumn<Key extends string = string> {
  key: Key;
  // The label's key and English text; a label without a key reads the same in every language.
  labelKey?: string;
  label: string;
  kind: ColumnKind;
  // Drawn red below 0.
  negativeRed?: boolean;
  // A fixed text of the back end in this column, English, and the key it is shown under.
  fixedText?: string;
  fixedKey?: string;
}

export interface ReportKind {
  kind: keyof ReportReplies;
  labelKey: string;
  label: string;
  descKey: string;
  desc: string;
  usesPeriod: boolean;
  columns: ReportColumn[];
}

const money = <Key extends string>(key: Key, labelKey: string, label: string) =>
  ({ key, labelKey, label, kind: "money" }) satisfies ReportColumn<Key>;
const bucket = <Key extends string>(key: Key, label: string) =>
  ({ key, label, kind: "money" }) satisfies ReportColumn<Key>;
const text = <Key extends string>(key: Key, labelKey: string, label: string) =>
  ({ key, labelKey, label, kind: "text" }) satisfies ReportColumn<Key>;
const number = <Key extends string>(key: Key, labelKey: string, label: string) =>
  ({ key, labelKey, label, kind: "number" }) satisfies ReportColumn<Key>;

// The rows of a kind's reply: the reply, or the tax summary's table.
type RowOf<Kind extends keyof ReportReplies> = ReportReplies[Kind] extends readonly (infer Row)[]
  ? Row
  : ReportReplies[Kind] extends { rows: readonly (infer Row)[] }
    ? Row
    : never;

// Each kind's columns name members of the rows its reply holds.
type KindWithColumns = {
  [Kind in keyof ReportReplies]: ReportKind & {
    kind: Kind;
    columns: ReportColumn<Extract<keyof RowOf<Kind>, string>>[];
  };
}[keyof ReportReplies];

const CUSTOMER = text("customer_name", "common.customer", "Customer");
const TAX = money("tax", "reports.col.tax_amount", "Tax");
const TOTAL = money("total", "common.total", "Total");
const AMOUNT = money("amount", "payments.amount_short", "Amount");

// The seven reports in the order of the list, each with its columns.
export const REPORT_KINDS: ReportKind[] = [
  {
    kind: "tax_summary",
    labelKey: "reports.tax_summary",
    label: "Tax summary",
    descKey: "reports.tax_summary_desc",
    desc: "Tax collected per rate — for your VAT/GST/sales tax return.",
    usesPeriod: true,
    columns: [
      text("name", "reports.col.tax", "Tax"),
      number("rate", "reports.col.rate", "Rate %"),
      money("taxable", "reports.col.taxable", "Taxable amount"),
      TAX,
    ],
  },
  {
    kind: "profit_loss",
    labelKey: "reports.profit_loss",
    label: "Profit & loss",
    descKey: "reports.profit_loss_desc",
    desc: "Net sales minus expenses (excluding tax).",
    usesPeriod: true,
    columns: [
      text("currency", "common.currency", "Currency"),
      money("income", "reports.col.income", "Net sales"),
      money("expenses", "reports.col.expenses", "Expenses"),
      { ...money("profit", "reports.col.profit", "Profit"), negativeRed: true },
    ],
  },
  {
    kind: "aging",
    labelKey: "reports.aging",
    label: "Receivables aging",
    descKey: "reports.aging_desc",
    desc: "Who owes you, and for how long. Ignores the period.",
    usesPeriod: false,
    columns: [
      CUSTOMER,
      money("current", "reports.col.current", "Not yet due"),
      bucket("d1_30", "1–30"),
      bucket("d31_60", "31–60"),
      bucket("d61_90", "61–90"),
      bucket("d90_plus", "90+"),
      TOTAL,
    ],
  },
  {
    kind: "sales_by_customer",
    labelKey: "reports.sales_by_customer",
    label: "Sales by customer",
    descKey: "reports.sales_by_customer_desc",
    desc: "Invoiced totals per customer.",
    usesPeriod: true,
    columns: [
      CUSTOMER,
      number("invoices", "customers.invoices", "Invoices"),
      money("net", "reports.col.net", "Net"),
      TAX,
      TOTAL,
      money("paid", "payments.paid", "Paid"),
    ],
  },
  {
    kind: "sales_by_item",
    labelKey: "reports.sales_by_item",
    label: "Sales by item",
    descKey: "reports.sales_by_item_desc",
    desc: "What you sell most.",
    usesPeriod: true,
    columns: [
      text("name", "lines.item", "Item"),
      number("quantity", "lines.qty", "Qty"),
      number("lines", "reports.col.lines", "Lines"),
      money("amount", "reports.col.net", "Net"),
    ],
  },
  {
    kind: "expenses_by_category",
    labelKey: "reports.expenses_by_category",
    label: "Expenses by category",
    descKey: "reports.expenses_by_category_desc",
    desc: "Where your money goes.",
    usesPeriod: true,
    columns: [
      {
        ...text("category", "expenses.category", "Category"),
        fixedText: "Uncategorised",
        fixedKey: "reports.uncategorised",
      },
      number("count", "reports.col.count", "Count"),
      TAX,
      AMOUNT,
    ],
  },
  {
    kind: "payments",
    labelKey: "reports.payments",
    label: "Payments received",
    descKey: "reports.payments_desc",
    desc: "Every payment in the period.",
    usesPeriod: true,
    columns: [
      { key: "date", labelKey: "common.date", label: "Date", kind: "date" },
      CUSTOMER,
      text("invoice_number", "kind.invoice", "Invoice"),
      { key: "method", labelKey: "payments.method", label: "Method", kind: "method" },
      AMOUNT,
    ],
  },
] satisfies KindWithColumns[];

// A row as the table reads it: each column's member by its key.
export type ReportRow = Record<string, unknown> & { currency?: string };

export interface TaxTotal {
  currency: string;
  net: number;
  tax: number;
  gross: number;
}

// The tax summary answers an object with its table and totals; every other kind the table.
export function reportRows(reply: CallReply<"report"> | undefined): {
  rows: ReportRow[];
  totals: TaxTotal[];
} {
  if (reply === undefined) return { rows: [], totals: [] };
  if (Array.isArray(reply)) return { rows: tableRows(reply), totals: [] };
  return { rows: tableRows(reply.rows), totals: reply.totals };
}

// The table reads a row's members by its columns' keys, which name members of the kind's rows.
const tableRows = (rows: readonly object[]) => rows as ReportRow[];

export function columnLabel(t: TFunction, column: ReportColumn): string {
  return column.labelKey ? t(column.labelKey, column.label) : column.label;
}

// A row opens its customer, or else its document; the payments report opens the invoice.
export function rowLink(kind: string, row: ReportRow): string | null {
  if (kind !== "payments" && typeof row.customer_id === "number")
    return `/customers/${row.customer_id}`;
  if (typeof row.document_id === "number") return `/documents/${row.document_id}`;
  return null;
}

export function exportName(kind: string, from: string, to: string): string {
  return `${kind}_${from}_${to}`;
}

// One record per row: the row's currency and each column, money as plain decimals.
// A label's soft hyphens (where a long word may break in a narrow column) stay on screen.
const SOFT_HYPHEN = /\u00ad/g;

export function exportColumns(t: TFunction, report: ReportKind) {
  const columns = report.columns.map((column) => ({
    key: column.key,
    label: columnLabel(t, column).replace(SOFT_HYPHEN, ""),
  }));
  return report.kind === "profit_loss"
    ? columns
    : [...columns, { key: "currency", label: t("common.currency", "Currency") }];
}

export function exportRecords(t: TFunction, report: ReportKind, rows: readonly ReportRow[]) {
  return rows.map((row) => {
    const record: Record<string, unknown> = { currency: row.currency };
    for (const column of report.columns)
      record[column.key] =
        column.kind === "money"
          ? fromMinorUnits(Number(row[column.key] ?? 0), row.currency)
          : shownText(t, column, row[column.key]);
    return record;
  });
}

// The back end's own text in the interface language; user data stays as it is.
function shownText(t: TFunction, column: ReportColumn, value: unknown): unknown {
  return column.fixedKey && value === column.fixedText ? t(column.fixedKey, String(value)) : value;
}

export function cellText(t: TFunction, column: ReportColumn, row: ReportRow): string {
  const value = row[column.key];
  switch (column.kind) {
    case "money":
      // A missing amount is 0 of the row's currency.
      return formatMoney(Number(value ?? 0), row.currency);
    case "date":
      return typeof value === "string" ? formatDate(value) : "";
    case "method":
      return typeof value === "string" && value !== "" ? methodLabel(t, value) : "";
    case "number":
      return value === null || value === undefined ? "" : formatNumber(value as number | string);
    default:
      return value === null || value === undefined ? "" : String(shownText(t, column, value));
  }
}
