import { ChartColumn } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Card } from "../../components/Card";
import { DataTable, type DataColumn } from "../../components/DataTable";
import { DateRangeFields } from "../../components/app/DateRangeFields";
import { EmptyState } from "../../components/EmptyState";
import { ExportButton } from "../../components/app/ExportButton";
import { LoadingBlock } from "../../components/LoadingBlock";
import { PageHeader } from "../../components/PageHeader";
import { PeriodPresetSelect, type Period } from "../../components/PeriodPresetSelect";
import { useApp } from "../../core/AppProvider";
import { useCommandQuery } from "../../core/queries";
import { navigate } from "../../core/router";
import { yearRange } from "../../lib/dates";
import { formatMoney } from "../../lib/format";
import { mergeClasses } from "../../lib/mergeClasses";
import {
  cellText,
  type ReportRow,
  columnLabel,
  exportColumns,
  exportName,
  exportRecords,
  REPORT_KINDS,
  reportRows,
  rowLink,
} from "./reports";

const rowIndex = (_row: ReportRow, index: number) => index;

export function ReportsScreen() {
  const { t } = useTranslation();
  const { businessId } = useApp();
  const [kind, setKind] = useState(REPORT_KINDS[0].kind);
  const [[from, to], setPeriod] = useState<Period>(() => yearRange(0));
  const report = REPORT_KINDS.find((entry) => entry.kind === kind) ?? REPORT_KINDS[0];
  const query = useCommandQuery("report", { business_id: businessId, kind, from, to });
  const { rows, totals } = useMemo(() => reportRows(query.data), [query.data]);
  const columns = useMemo<DataColumn<ReportRow>[]>(
    () =>
      report.columns.map((column) => ({
        key: column.key,
        header: columnLabel(t, column),
        cell: (row) => cellText(t, column, row),
        align: column.kind === "money" || column.kind === "number" ? "right" : "left",
        // A date takes a second line where the column is narrow, as in the lists.
        truncate: column.kind !== "date",
        className: (row) =>
          mergeClasses(column.negativeRed && Number(row[column.key] ?? 0) < 0 && "text-danger"),
      })),
    [t, report],
  );
  const openRow = useCallback(
    (row: ReportRow) => {
      const link = rowLink(kind, row);
      if (link) navigate(link);
    },
    [kind],
  );
  // Rows without a document or customer behind them are not links.
  const linked = useCallback((row: ReportRow) => rowLink(kind, row) !== null, [kind]);

  return (
    <>
      <PageHeader
        title={t("nav.reports", "Reports")}
        actions={
          <ExportButton
            disabled={rows.length === 0}
            label={t("reports.export", "Export CSV")}
            name={exportName(kind, from, to)}
            columns={exportColumns(t, report)}
            rows={() => exportRecords(t, report, rows)}
          />
        }
      />
      {/* In a window narrower than the default the kinds stand in a row above the card,
          which then has the width of the screen: the aging report's seven columns of
          figures need it. */}
      <div className="flex flex-col gap-4 xl:flex-row xl:items-start xl:gap-6">
        <nav
          aria-label={t("nav.reports", "Reports")}
          className="flex flex-wrap gap-0.5 xl:w-[220px] xl:shrink-0 xl:flex-col"
        >
          {REPORT_KINDS.map((entry) => (
            <button
              key={entry.kind}
              type="button"
              aria-pressed={entry.kind === kind}
              onClick={() => setKind(entry.kind)}
              className={mergeClasses(
                "rounded-lg px-3 py-2 text-left text-[13px] font-medium",
                "focus-visible:ring-2 focus-visible:ring-brand-500/40 focus-visible:outline-none",
                entry.kind === kind
                  ? "bg-brand-50 text-brand-700 dark:bg-brand-500/15 dark:text-brand-300"
                  : "text-muted hover:bg-[var(--surface-2)] hover:text-[var(--text)]",
              )}
            >
              {t(entry.labelKey, entry.label)}
            </button>
          ))}
        </nav>
        <Card padded={false} className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center justify-between gap-3 border-b border-app px-4 py-3">
            <div className="min-w-0">
              <h2 className="text-[13px] font-bold">{t(report.labelKey, report.label)}</h2>
              <p className="text-xs text-muted">{t(report.descKey, report.desc)}</p>
            </div>
            {report.usesPeriod && (
              <div className="flex flex-wrap items-center gap-2">
                <PeriodPresetSelect onChange={setPeriod} />
                <DateRangeFields
                  from={from}
                  to={to}
                  onFromChange={(date) => setPeriod([date, to])}
                  onToChange={(date) => setPeriod([from, date])}
                />
              </div>
            )}
          </div>
          {query.isLoading ? (
            <LoadingBlock />
          ) : rows.length === 0 ? (
            <EmptyState
              icon={<ChartColumn aria-hidden className="size-6" />}
              title={t("reports.empty", "No data for this period")}
            />
          ) : (
            <>
              <DataTable
                data-testid="report-table"
                columns={columns}
                rows={rows}
                rowKey={rowIndex}
                onRowClick={openRow}
                rowClickable={linked}
              />
              {kind === "tax_summary" && totals.length > 0 && (
                <div className="border-t border-app px-4 py-4">
                  <div className="flex flex-col gap-3">
                    {totals.map((total) => (
                      <div
                        key={total.currency}
                        data-testid="tax-total"
                        className="grid grid-cols-3 gap-4 rounded-lg bg-[var(--surface-2)] p-3"
                      >
                        {[
                          [`${t("reports.net_sales", "Net sales")} (${total.currency})`, total.net],
                          [t("reports.total_tax", "Total tax"), total.tax],
                          [t("reports.gross", "Gross sales"), total.gross],
                        ].map(([label, amount]) => (
                          <div key={label as string}>
                            <div className="text-xs text-muted">{label}</div>
                            <div className="tabular text-base font-bold">
                              {formatMoney(amount as number, total.currency)}
                            </div>
                          </div>
                        ))}
                      </div>
                    ))}
                  </div>
                  <p className="mt-3 text-xs text-muted">
                    {t(
                      "reports.tax_note",
                      "Based on issue date of finalised invoices, minus credit notes. Drafts and void documents are excluded.",
                    )}
                  </p>
                </div>
              )}
            </>
          )}
        </Card>
      </div>
    </>
  );
}
