import { Wallet } from "lucide-react";
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { ExportButton } from "../../components/app/ExportButton";
import { CurrencyTotals } from "../../components/CurrencyTotals";
import { DateRangeFields } from "../../components/app/DateRangeFields";
import { ListCard } from "../../components/Card";
import { DataTable, type DataColumn } from "../../components/DataTable";
import { EmptyState } from "../../components/EmptyState";
import { PageHeader } from "../../components/PageHeader";
import { PeriodPresetSelect, type Period } from "../../components/PeriodPresetSelect";
import { useApp } from "../../core/AppProvider";
import { namedColumns } from "../../core/exportCsv";
import { useCommandQuery } from "../../core/queries";
import { navigate } from "../../core/router";
import { yearRange } from "../../lib/dates";
import { formatDate, formatMoney } from "../../lib/format";
import { totalsByCurrency } from "../../lib/totals";
import { methodLabel } from "../documents/view/payment";
import { PAYMENT_EXPORT_COLUMNS, paymentExportRows, type PaymentListRow } from "./payments";

const paymentKey = (row: PaymentListRow) => row.id;
const openInvoice = (row: PaymentListRow) => navigate(`/documents/${row.document_id}`);

export function PaymentsScreen() {
  const { t } = useTranslation();
  const { businessId } = useApp();
  const [[from, to], setPeriod] = useState<Period>(() => yearRange(0));
  const list = useCommandQuery("list_payments", {
    business_id: businessId,
    from,
    to,
  });
  const rows = list.data ?? [];
  const columns = useMemo<DataColumn<PaymentListRow>[]>(
    () => [
      {
        key: "date",
        header: t("common.date", "Date"),
        cell: (row) => formatDate(row.date),
        width: "8rem",
      },
      {
        key: "customer",
        header: t("common.customer", "Customer"),
        cell: (row) => row.customer_name ?? "",
        truncate: true,
      },
      {
        key: "invoice",
        header: t("kind.invoice", "Invoice"),
        cell: (row) => row.invoice_number ?? "",
        width: "7rem",
        truncate: true,
        className: "text-muted",
      },
      {
        key: "method",
        header: t("payments.method", "Method"),
        cell: (row) => (row.method ? methodLabel(t, row.method) : ""),
        width: "8rem",
        truncate: true,
      },
      {
        key: "reference",
        header: t("common.reference", "Reference"),
        cell: (row) => row.reference ?? "",
        width: "6.5rem",
        truncate: true,
        className: "text-muted",
      },
      {
        key: "amount",
        header: t("payments.amount_short", "Amount"),
        cell: (row) => formatMoney(row.amount, row.currency),
        align: "right",
        width: "8rem",
        truncate: true,
        className: "font-medium",
      },
    ],
    [t],
  );

  return (
    <>
      <PageHeader
        title={t("nav.payments", "Payments")}
        subtitle={t(
          "payments.subtitle",
          "Every payment received. Record payments from an invoice.",
        )}
        actions={
          <ExportButton
            disabled={rows.length === 0}
            name="payments"
            columns={namedColumns(PAYMENT_EXPORT_COLUMNS)}
            rows={() => paymentExportRows(rows)}
          />
        }
      />
      <ListCard
        loading={list.isLoading}
        empty={
          rows.length === 0 && (
            <EmptyState
              icon={<Wallet aria-hidden className="size-6" />}
              title={t("payments.empty", "No payments in this period")}
              description={t(
                "payments.empty_desc",
                "Open an invoice and choose “Record payment” to log full or partial payments.",
              )}
            />
          )
        }
        bar={
          <>
            <div className="flex items-center gap-2">
              <PeriodPresetSelect onChange={setPeriod} />
              <DateRangeFields
                from={from}
                to={to}
                onFromChange={(date) => setPeriod([date, to])}
                onToChange={(date) => setPeriod([from, date])}
              />
            </div>
            <CurrencyTotals totals={totalsByCurrency(rows)} />
          </>
        }
      >
        <DataTable columns={columns} rows={rows} rowKey={paymentKey} onRowClick={openInvoice} />
      </ListCard>
    </>
  );
}
