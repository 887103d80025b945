import { useTranslation } from "react-i18next";
import { Badge } from "../../components/Badge";
import { Card } from "../../components/Card";
import { Table, TableCell, TableRow } from "../../components/Table";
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

// The newest e-mails of the business and how each went; nothing until one was sent.
export function SentEmailLog() {
  const { t } = useTranslation();
  const { businessId } = useApp();
  const log = useCommandQuery<EmailLogRow[]>("email_log", { business_id: businessId });
  const rows = (log.data ?? []).slice(0, SHOWN_LOG_ROWS);
  if (rows.length === 0) return null;
  return (
    <Card title={t("smtp.log", "Sent emails")} padded={false}>
      <Table data-testid="email-log" className="table-fixed">
        <tbody>
          {rows.map((row) => (
            <TableRow key={row.id}>
              <TableCell className="w-44 whitespace-nowrap text-muted">
                {formatTimestamp(row.sent_at)}
              </TableCell>
              <TableCell className="truncate">{row.to_addr}</TableCell>
              <TableCell className="truncate text-muted">{row.subject}</TableCell>
              <TableCell align="right" className="w-56">
                {row.status === "sent" ? (
                  <Badge color="green">{t("smtp.sent", "Sent")}</Badge>
                ) : (
                  <Badge color="red" className="max-w-full truncate" title={row.error ?? undefined}>
                    <span className="truncate">{row.error || "failed"}</span>
                  </Badge>
                )}
              </TableCell>
            </TableRow>
          ))}
        </tbody>
      </Table>
    </Card>
  );
}
