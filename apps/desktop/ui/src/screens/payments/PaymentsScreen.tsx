import { Wallet } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { ExportButton } from "../../components/ExportButton";
import { CurrencyTotals } from "../../components/CurrencyTotals";
import { DateRangeFields } from "../../components/DateRangeFields";
import { ListCard } from "../../components/Card";
import { EmptyState } from "../../components/EmptyState";
import { PageHeader } from "../../components/PageHeader";
import { PeriodPresetSelect, type Period } from "../../components/PeriodPresetSelect";
import { Table, TableCell, TableHeadCell, TableRow } from "../../components/Table";
import { useApp } from "../../core/AppProvider";
import { namedColumns } from "../../core/exportCsv";
import { useCommandQuery } from "../../core/queries";
import { navigate } from "../../core/router";
import { yearRange } from "../../lib/dates";
import { formatDate, formatMoney } from "../../lib/format";
import { totalsByCurrency } from "../../lib/totals";
import { methodLabel } from "../documents/view/payment";
import { PAYMENT_EXPORT_COLUMNS, paymentExportRows, type PaymentListRow } from "./payments";

export function PaymentsScreen() {
  const { t } = useTranslation();
  const { businessId } = useApp();
  const [[from, to], setPeriod] = useState<Period>(() => yearRange(0));
  const list = useCommandQuery<PaymentListRow[]>("list_payments", {
    business_id: businessId,
    from,
    to,
  });
  const rows = list.data ?? [];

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
        <Table>
          <thead>
            <tr>
              <TableHeadCell>{t("common.date", "Date")}</TableHeadCell>
              <TableHeadCell>{t("common.customer", "Customer")}</TableHeadCell>
              <TableHeadCell>{t("kind.invoice", "Invoice")}</TableHeadCell>
              <TableHeadCell>{t("payments.method", "Method")}</TableHeadCell>
              <TableHeadCell>{t("common.reference", "Reference")}</TableHeadCell>
              <TableHeadCell align="right">{t("payments.amount_short", "Amount")}</TableHeadCell>
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <TableRow key={row.id} onClick={() => navigate(`/documents/${row.document_id}`)}>
                <TableCell>{formatDate(row.date)}</TableCell>
                <TableCell>{row.customer_name}</TableCell>
                <TableCell className="text-muted">{row.invoice_number}</TableCell>
                <TableCell>{row.method ? methodLabel(t, row.method) : ""}</TableCell>
                <TableCell className="text-muted">{row.reference}</TableCell>
                <TableCell align="right" className="font-medium">
                  {formatMoney(row.amount, row.currency)}
                </TableCell>
              </TableRow>
            ))}
          </tbody>
        </Table>
      </ListCard>
    </>
  );
}
