import { counted } from "../../i18n";
import { Play, Plus, Repeat } from "lucide-react";
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card } from "../../components/Card";
import { DataTable, type DataColumn } from "../../components/DataTable";
import { EmptyState } from "../../components/EmptyState";
import { LoadingBlock } from "../../components/LoadingBlock";
import { PageHeader } from "../../components/PageHeader";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { invalidateAllQueries, useCommandQuery } from "../../core/queries";
import { navigate } from "../../core/router";
import { formatDate, formatNumber } from "../../lib/format";
import { frequencyLabel, type ProfileRow } from "./recurring";

const profileKey = (row: ProfileRow) => row.id;
const openProfile = (row: ProfileRow) => navigate(`/recurring/${row.id}`);

export function RecurringListScreen() {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
  const list = useCommandQuery("list_recurring", { business_id: businessId });
  const [running, setRunning] = useState(false);
  const rows = list.data ?? [];
  const columns = useMemo<DataColumn<ProfileRow>[]>(
    () => [
      {
        key: "name",
        header: t("recurring.name", "Name"),
        cell: (row) => row.name,
        truncate: true,
        className: "font-medium",
      },
      {
        key: "customer",
        header: t("common.customer", "Customer"),
        cell: (row) => row.customer_name ?? "",
        truncate: true,
      },
      {
        key: "frequency",
        header: t("recurring.frequency", "Frequency"),
        cell: (row) => frequencyLabel(t, row.frequency, row.interval),
        width: "10rem",
        truncate: true,
      },
      {
        key: "next",
        header: t("recurring.next", "Next invoice"),
        cell: (row) => (row.active === 1 && row.next_date ? formatDate(row.next_date) : "—"),
        width: "9rem",
      },
      {
        key: "generated",
        header: t("recurring.generated_count", "Generated"),
        cell: (row) => formatNumber(row.generated_count ?? 0),
        align: "right",
        width: "7rem",
      },
      {
        key: "status",
        header: t("common.status", "Status"),
        cell: (row) =>
          row.active === 1 ? (
            <Badge color="green">{t("recurring.active", "Active")}</Badge>
          ) : (
            <Badge color="gray">{t("recurring.paused", "Paused")}</Badge>
          ),
        align: "right",
        width: "7rem",
      },
    ],
    [t],
  );

  // Runs every due profile of every business; the count covers them all.
  const runNow = async () => {
    setRunning(true);
    try {
      const count = await invokeCommand("run_recurring_now");
      void invalidateAllQueries();
      if (count > 0)
        toast.success(t("recurring.generated", "Generated {{n}} invoices", counted(count)));
      else toast(t("recurring.nothing_due", "Nothing is due right now"));
    } catch (error) {
      onError(error);
    } finally {
      setRunning(false);
    }
  };

  const newButton = (
    <Button variant="primary" onClick={() => navigate("/recurring/new")}>
      <Plus aria-hidden className="size-4" />
      {t("recurring.new", "New recurring invoice")}
    </Button>
  );

  return (
    <>
      <PageHeader
        title={t("recurring.title", "Recurring invoices")}
        subtitle={t(
          "recurring.subtitle",
          "Set a template once. Tallyvane creates the invoices on schedule — and catches up if the app was closed.",
        )}
        actions={
          <>
            {rows.length > 0 && (
              <Button loading={running} onClick={() => void runNow()}>
                <Play aria-hidden className="size-4" />
                {t("recurring.run_now", "Run now")}
              </Button>
            )}
            {newButton}
          </>
        }
      />
      <Card padded={false}>
        {list.isLoading ? (
          <LoadingBlock />
        ) : rows.length === 0 ? (
          <EmptyState
            icon={<Repeat aria-hidden className="size-6" />}
            title={t("recurring.empty", "No recurring invoices")}
            description={t(
              "recurring.empty_desc",
              "Perfect for retainers, subscriptions and rent. Weekly, monthly, quarterly or yearly.",
            )}
            action={newButton}
          />
        ) : (
          <DataTable columns={columns} rows={rows} rowKey={profileKey} onRowClick={openProfile} />
        )}
      </Card>
    </>
  );
}
