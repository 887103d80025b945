import { Paperclip, Plus, Receipt, Tags } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../components/Button";
import { ExportButton } from "../../components/app/ExportButton";
import { ListCard } from "../../components/Card";
import { DataTable, TruncatedText, type DataColumn } from "../../components/DataTable";
import { CurrencyTotals } from "../../components/CurrencyTotals";
import { EmptyState } from "../../components/EmptyState";
import { PageHeader } from "../../components/PageHeader";
import { PeriodPresetSelect, type Period } from "../../components/PeriodPresetSelect";
import { SearchInput } from "../../components/SearchInput";
import { Select } from "../../components/Select";
import { useApp } from "../../core/AppProvider";
import { namedColumns } from "../../core/exportCsv";
import { useCommandQuery } from "../../core/queries";
import { useSearchedRows } from "../../core/searchedRows";
import { yearRange } from "../../lib/dates";
import { formatDate, formatMoney } from "../../lib/format";
import { totalsByCurrency } from "../../lib/totals";
import { EXPENSE_EXPORT_COLUMNS, expenseExportRows, type ExpenseRow } from "./expense";
import { ExpenseCategoriesDialog } from "./ExpenseCategoriesDialog";
import { ExpenseDialog } from "./ExpenseDialog";

const expenseKey = (row: ExpenseRow) => row.id;
// What the back end's search looks through.
const searchedFields = (row: ExpenseRow) => [row.vendor, row.description, row.reference];

export function ExpensesScreen() {
  const { t } = useTranslation();
  const { businessId } = useApp();
  const [[from, to], setPeriod] = useState<Period>(() => yearRange(0));
  const [category, setCategory] = useState("");
  const [search, setSearch] = useState("");
  const [editing, setEditing] = useState<ExpenseRow | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [categoriesOpen, setCategoriesOpen] = useState(false);

  const list = useSearchedRows(
    "list_expenses",
    (text) => ({
      business_id: businessId,
      from,
      to,
      category_id: category === "" ? null : Number(category),
      search: text,
    }),
    search,
    searchedFields,
  );
  const categoryList = useCommandQuery("list_expense_categories", {
    business_id: businessId,
  });
  const categories = categoryList.data ?? [];
  // A filter whose category was deleted falls back to all categories.
  if (
    category !== "" &&
    categoryList.data &&
    !categories.some((row) => String(row.id) === category)
  )
    setCategory("");
  const customers = useCommandQuery("list_customers", { business_id: businessId }).data ?? [];
  const rows = list.rows;

  const openDialog = useCallback((expense: ExpenseRow | null) => {
    setEditing(expense);
    setDialogOpen(true);
  }, []);
  const columns = useMemo<DataColumn<ExpenseRow>[]>(
    () => [
      {
        key: "date",
        header: t("common.date", "Date"),
        cell: (row) => formatDate(row.date),
        width: "8rem",
      },
      {
        key: "vendor",
        header: t("expenses.vendor", "Vendor / supplier"),
        cell: (row) => (
          <>
            <TruncatedText text={row.vendor || row.description} className="font-medium" />
            {row.vendor && <TruncatedText text={row.description} className="text-xs text-muted" />}
          </>
        ),
      },
      {
        key: "category",
        header: t("expenses.category", "Category"),
        cell: (row) => row.category_name ?? "",
        width: "20%",
        truncate: true,
        className: "text-muted",
      },
      {
        key: "tax",
        header: t("expenses.tax_short", "Tax"),
        cell: (row) => (row.tax_amount !== 0 ? formatMoney(row.tax_amount, row.currency) : ""),
        align: "right",
        width: "8rem",
        truncate: true,
        className: "text-muted",
      },
      {
        key: "amount",
        header: t("payments.amount_short", "Amount"),
        cell: (row) => formatMoney(row.amount, row.currency),
        align: "right",
        width: "9rem",
        truncate: true,
        className: "font-medium",
      },
      {
        key: "receipt",
        header: "",
        cell: (row) =>
          row.receipt_path && (
            <Paperclip
              role="img"
              aria-label={t("expenses.view_receipt", "View receipt")}
              className="size-3.5"
            />
          ),
        width: "2.5rem",
        className: "text-muted",
      },
    ],
    [t],
  );

  return (
    <>
      <PageHeader
        title={t("nav.expenses", "Expenses")}
        subtitle={t(
          "expenses.subtitle",
          "Track what you spend, with receipts, for your profit & loss and tax.",
        )}
        actions={
          <>
            <Button onClick={() => setCategoriesOpen(true)}>
              <Tags aria-hidden className="size-4" />
              {t("expenses.categories", "Expense categories")}
            </Button>
            <ExportButton
              disabled={rows.length === 0}
              name="expenses"
              columns={namedColumns(EXPENSE_EXPORT_COLUMNS)}
              rows={() => expenseExportRows(rows)}
            />
            <Button variant="primary" onClick={() => openDialog(null)}>
              <Plus aria-hidden className="size-4" />
              {t("expenses.new", "New expense")}
            </Button>
          </>
        }
      />
      <ListCard
        loading={list.isLoading}
        empty={
          rows.length === 0 && (
            <EmptyState
              icon={<Receipt aria-hidden className="size-6" />}
              title={t("expenses.empty", "No expenses in this period")}
            />
          )
        }
        bar={
          <>
            <div className="flex flex-wrap items-center gap-2">
              <PeriodPresetSelect onChange={setPeriod} />
              <div className="w-48">
                <Select
                  value={category}
                  aria-label={t("expenses.category", "Category")}
                  onChange={(event) => setCategory(event.target.value)}
                >
                  <option value="">{t("expenses.all_categories", "All categories")}</option>
                  {categories.map((row) => (
                    <option key={row.id} value={String(row.id)}>
                      {row.name}
                    </option>
                  ))}
                </Select>
              </div>
              <SearchInput
                className="w-72"
                value={search}
                onChange={setSearch}
                placeholder={t("expenses.search", "Search vendor, description…")}
              />
            </div>
            <CurrencyTotals totals={totalsByCurrency(rows)} />
          </>
        }
      >
        <DataTable columns={columns} rows={rows} rowKey={expenseKey} onRowClick={openDialog} />
      </ListCard>
      <ExpenseDialog
        open={dialogOpen}
        onOpenChange={setDialogOpen}
        expense={editing}
        categories={categories}
        customers={customers}
      />
      <ExpenseCategoriesDialog
        open={categoriesOpen}
        onOpenChange={setCategoriesOpen}
        categories={categories}
      />
    </>
  );
}
