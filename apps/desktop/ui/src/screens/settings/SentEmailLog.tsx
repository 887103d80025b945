import { useMemo } from "react";
import { useTranslation } from "react-i18next";
import { Badge } from "../../components/Badge";
import { Card } from "../../components/Card";
import { DataTable, type DataColumn } from "../../components/DataTable";
import { useApp } from "../../core/AppProvider";
import { useCommandQuery } from "../../core/queries";
import { formatTimestamp } from "../../lib/format";

export interface EmailLogRow {
  id: number;
  to_addr: string;
  subject: string | null;
  status: string;
  error: string | null;
  sent_at: string;
}

export const SHOWN_LOG_ROWS = 30;

const logKey = (row: EmailLogRow) => row.id;

// The newest e-mails of the business and how each went; nothing until one was sent.
export function SentEmailLog() {
  const { t } = useTranslation();
  const { businessId } = useApp();
  const log = useCommandQuery("email_log", { business_id: businessId });
  const rows = (log.data ?? []).slice(0, SHOWN_LOG_ROWS);
  const columns = useMemo<DataColumn<EmailLogRow>[]>(
    () => [
      {
        key: "sent_at",
        header: "",
        cell: (row) => formatTimestamp(row.sent_at),
        // The time takes a second line where the card is narrow.
        width: "12rem",
        className: "text-muted",
      },
      { key: "to", header: "", cell: (row) => row.to_addr, truncate: true },
      {
        key: "subject",
        header: "",
        cell: (row) => row.subject ?? "",
        truncate: true,
        className: "text-muted",
      },
      {
        key: "status",
        header: "",
        cell: (row) =>
          row.status === "sent" ? (
            <Badge color="green">{t("smtp.sent", "Sent")}</Badge>
          ) : (
            <Badge color="red" className="max-w-full truncate" title={row.error ?? undefined}>
              <span className="truncate">{row.error || "failed"}</span>
            </Badge>
          ),
        align: "right",
        width: "14rem",
        minWidth: "6rem",
      },
    ],
    [t],
  );
  if (rows.length === 0) return null;
  return (
    <Card title={t("smtp.log", "Sent emails")} padded={false}>
      <DataTable
        data-testid="email-log"
        header={false}
        columns={columns}
        rows={rows}
        rowKey={logKey}
      />
    </Card>
  );
}
