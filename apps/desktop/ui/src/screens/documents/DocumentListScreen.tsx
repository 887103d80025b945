import { FileText, Plus } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import type { TFunction } from "i18next";
import { Button } from "../../components/Button";
import { ListCard } from "../../components/Card";
import { DataTable, TruncatedText, type DataColumn } from "../../components/DataTable";
import { DateRangeFields } from "../../components/app/DateRangeFields";
import { EmptyState } from "../../components/EmptyState";
import { ExportButton } from "../../components/app/ExportButton";
import { PageHeader } from "../../components/PageHeader";
import { SearchInput } from "../../components/SearchInput";
import { SegmentedControl } from "../../components/SegmentedControl";
import { StatusBadge, useStatusLabel } from "../../components/StatusBadge";
import { useApp } from "../../core/AppProvider";
import { namedColumns } from "../../core/exportCsv";
import { useSearchedRows } from "../../core/searchedRows";
import { navigate } from "../../core/router";
import { LAST_DOC_KIND_KEY } from "../../frame/nav";
import { formatDate, formatMoney, formatNumber } from "../../lib/format";
import { mergeClasses } from "../../lib/mergeClasses";
import {
  DOCUMENT_EXPORT_COLUMNS,
  documentExportRows,
  documentTotals,
  STATUS_FILTERS,
  type DocumentKind,
  type DocumentRow,
} from "./documentList";

// What each kind's list says and shows.
function kindView(t: TFunction, kind: DocumentKind) {
  if (kind === "quote")
    return {
      title: t("nav.quotes", "Quotes"),
      subtitle: t("quotes.subtitle", "Price the job first. Convert to an invoice in one click."),
      newLabel: t("quotes.new", "New quote"),
      fourth: t("documents.valid_until", "Valid until"),
      balance: null,
    };
  if (kind === "credit_note")
    return {
      title: t("nav.credit_notes", "Credit notes"),
      subtitle: t("credit_notes.subtitle", "Correct or refund issued invoices."),
      newLabel: t("credit_notes.new", "New credit note"),
      fourth: t("common.reference", "Reference"),
      balance: t("credit_notes.remaining", "Remaining"),
    };
  return {
    title: t("nav.invoices", "Invoices"),
    subtitle: t("invoices.subtitle", "Bills you've sent and what's still owed."),
    newLabel: t("invoices.new", "New invoice"),
    fourth: t("documents.due", "Due"),
    balance: t("common.balance", "Balance"),
  };
}

function fourthCell(kind: DocumentKind, row: DocumentRow): string {
  if (kind === "credit_note") return row.reference ?? "";
  return formatDate(kind === "quote" ? row.valid_until : row.due_date);
}

// What the back end's search looks through, as far as the rows show it.
const searchedFields = (row: DocumentRow) => [
  row.number,
  row.customer_name,
  row.customer_company,
  row.reference,
];
const openDocument = (row: DocumentRow) => navigate(`/documents/${row.id}`);
const documentKey = (row: DocumentRow) => row.id;

function documentColumns(
  t: TFunction,
  kind: DocumentKind,
  fourth: string,
  balance: string | null,
): DataColumn<DocumentRow>[] {
  const columns: DataColumn<DocumentRow>[] = [
    {
      key: "number",
      header: t("common.number", "Number"),
      cell: (row) => row.number,
      width: "9rem",
      truncate: true,
      className: "font-medium",
    },
    {
      key: "customer",
      header: t("common.customer", "Customer"),
      cell: (row) => (
        <>
          <TruncatedText text={row.customer_name} />
          {row.customer_company !== row.customer_name && (
            <TruncatedText text={row.customer_company} className="text-xs text-muted" />
          )}
        </>
      ),
    },
    {
      key: "date",
      header: t("common.date", "Date"),
      cell: (row) => formatDate(row.issue_date),
      width: "8rem",
      className: "text-muted",
    },
    {
      key: "fourth",
      header: fourth,
      cell: (row) => fourthCell(kind, row),
      width: "8rem",
      // A date takes a second line where the column is narrow; a credit note's reference is cut.
      truncate: kind === "credit_note",
      className: (row) => (row.display_status === "overdue" ? "text-danger" : "text-muted"),
    },
    {
      key: "total",
      header: t("common.total", "Total"),
      cell: (row) => formatMoney(row.total, row.currency),
      align: "right",
      width: "9rem",
      truncate: true,
    },
  ];
  if (balance !== null)
    columns.push({
      key: "balance",
      header: balance,
      cell: (row) => formatMoney(row.balance, row.currency),
      align: "right",
      width: "9rem",
      truncate: true,
      className: (row) => mergeClasses(row.balance > 0 ? "font-medium" : "text-muted"),
    });
  columns.push({
    key: "status",
    header: t("common.status", "Status"),
    cell: (row) => <StatusBadge status={row.display_status} />,
    align: "right",
    width: "8.5rem",
  });
  return columns;
}

export function DocumentListScreen({ kind }: { kind: DocumentKind }) {
  const { t } = useTranslation();
  const statusLabel = useStatusLabel();
  const { businessId } = useApp();
  const [search, setSearch] = useState("");
  const [status, setStatus] = useState("");
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");

  // One screen serves the three lists: the search and dates stay, the status starts over.
  const [shownKind, setShownKind] = useState(kind);
  if (kind !== shownKind) {
    setShownKind(kind);
    setStatus("");
  }
  useEffect(() => {
    try {
      window.sessionStorage.setItem(LAST_DOC_KIND_KEY, kind);
    } catch {
      // Without session storage the sidebar highlights invoices; nothing is lost.
    }
  }, [kind]);

  const list = useSearchedRows(
    "list_documents",
    (text) => ({
      business_id: businessId,
      filter: { kind, search: text, status: status || null, from: from || null, to: to || null },
    }),
    search,
    searchedFields,
  );
  const rows = list.rows;
  const view = kindView(t, kind);
  const columns = useMemo(
    () => documentColumns(t, kind, view.fourth, view.balance),
    [t, kind, view.fourth, view.balance],
  );
  const newButton = (
    <Button variant="primary" onClick={() => navigate(`/documents/new?kind=${kind}`)}>
      <Plus aria-hidden className="size-4" />
      {view.newLabel}
    </Button>
  );
  const filtered = search !== "" || status !== "";
  const labelled = (label: string, value: string) =>
    t("common.label_value", "{{label}}: {{value}}", { label, value });

  return (
    <>
      <PageHeader
        title={view.title}
        subtitle={view.subtitle}
        actions={
          <>
            <ExportButton
              disabled={rows.length === 0}
              name={`${kind}s`}
              columns={namedColumns(DOCUMENT_EXPORT_COLUMNS)}
              rows={() => documentExportRows(rows)}
            />
            {newButton}
          </>
        }
      />
      <ListCard
        loading={list.isLoading}
        empty={
          rows.length === 0 && (
            <EmptyState
              icon={<FileText aria-hidden className="size-6" />}
              title={
                filtered || from !== "" || to !== ""
                  ? t("common.no_results", "No matches")
                  : t("documents.empty", "Nothing here yet")
              }
              action={filtered ? undefined : newButton}
            />
          )
        }
        bar={
          <>
            <SegmentedControl
              value={status}
              onChange={setStatus}
              options={STATUS_FILTERS[kind].map((filter) => ({
                value: filter.value,
                label: "key" in filter ? t(filter.key, filter.label) : statusLabel(filter.value),
              }))}
            />
            <div className="ml-auto flex items-center gap-2">
              <DateRangeFields from={from} to={to} onFromChange={setFrom} onToChange={setTo} />
              <SearchInput
                className="w-56"
                value={search}
                onChange={setSearch}
                placeholder={t("documents.search", "Search number, customer…")}
              />
            </div>
          </>
        }
      >
        {list.truncated && (
          <p
            role="status"
            className="border-b border-app px-4 py-2 text-xs text-amber-700 dark:text-amber-400"
          >
            {t(
              "documents.truncated",
              "Showing the newest {{n}} — narrow the search or the period",
              {
                n: formatNumber(rows.length),
              },
            )}
          </p>
        )}
        <DataTable columns={columns} rows={rows} rowKey={documentKey} onRowClick={openDocument} />
        <div
          data-testid="list-totals"
          className="tabular flex flex-wrap justify-end gap-x-6 gap-y-1 border-t border-app px-4 py-3 text-xs font-medium"
        >
          {documentTotals(rows).map((sum) => (
            <span key={sum.currency}>
              {labelled(t("common.total", "Total"), formatMoney(sum.total, sum.currency))}
              {kind !== "quote" &&
                " · " +
                  labelled(t("common.balance", "Balance"), formatMoney(sum.balance, sum.currency))}
            </span>
          ))}
        </div>
      </ListCard>
    </>
  );
}
