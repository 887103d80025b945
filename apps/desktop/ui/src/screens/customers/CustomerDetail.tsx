import { Archive, ArchiveRestore, Pencil, Trash2 } from "lucide-react";
import { useMemo, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import type { TFunction } from "i18next";
import { BackLink } from "../../components/app/BackLink";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card } from "../../components/Card";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { DataTable, type DataColumn } from "../../components/DataTable";
import { DocumentNumber } from "../../components/DocumentNumber";
import { MenuItem, MenuSeparator, MoreMenu } from "../../components/DropdownMenu";
import { IconButton } from "../../components/IconButton";
import { kindLabel } from "../../components/kindLabel";
import { LoadingBlock } from "../../components/LoadingBlock";
import { PageHeader } from "../../components/PageHeader";
import { StatCard } from "../../components/StatCard";
import { StatusBadge } from "../../components/StatusBadge";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { invalidateAllQueries, useCommandQuery } from "../../core/queries";
import { navigate } from "../../core/router";
import { formatDate, formatMoney } from "../../lib/format";
import { billingAddressLines, type CustomerDocument, type CustomerPayment } from "./customer";
import { CustomerForm } from "./CustomerForm";
import { MoneyLines } from "./MoneyLines";

function Entry({ label, children }: { label: ReactNode; children: ReactNode }) {
  return (
    <div>
      <dt className="text-xs text-muted">{label}</dt>
      <dd className="selectable mt-0.5 text-[13px] break-words whitespace-pre-line">{children}</dd>
    </div>
  );
}

const rowId = (row: { id: number }) => row.id;
const owedClass = (amount: number | null) => ((amount ?? 0) > 0 ? "text-danger" : undefined);
const openDocument = (row: CustomerDocument) => navigate(`/documents/${row.id}`);
const openPayment = (row: CustomerPayment) => navigate(`/documents/${row.document_id}`);

function customerDocumentColumns(t: TFunction): DataColumn<CustomerDocument>[] {
  return [
    {
      key: "number",
      header: t("common.number", "Number"),
      cell: (row) => (
        <>
          <DocumentNumber className="block truncate font-medium" title={row.number}>
            {row.number}
          </DocumentNumber>
          <div className="text-xs text-muted">{kindLabel(t, row.kind)}</div>
        </>
      ),
    },
    {
      key: "date",
      header: t("common.date", "Date"),
      cell: (row) => formatDate(row.issue_date),
      width: "7.5rem",
    },
    {
      key: "total",
      header: t("common.total", "Total"),
      cell: (row) => formatMoney(row.total, row.currency),
      align: "right",
      width: "8.5rem",
      truncate: true,
    },
    {
      key: "balance",
      header: t("common.balance", "Balance"),
      cell: (row) => (row.kind === "quote" ? "—" : formatMoney(row.balance, row.currency)),
      align: "right",
      width: "8.5rem",
      truncate: true,
    },
    {
      key: "status",
      header: t("common.status", "Status"),
      cell: (row) => <StatusBadge status={row.display_status} wraps />,
      align: "right",
      width: "8rem",
    },
  ];
}

function customerPaymentColumns(t: TFunction): DataColumn<CustomerPayment>[] {
  return [
    { key: "date", header: "", cell: (row) => formatDate(row.date), width: "9rem" },
    {
      key: "invoice",
      header: "",
      cell: (row) => <DocumentNumber>{row.invoice_number}</DocumentNumber>,
      width: "10rem",
      className: "text-muted",
    },
    {
      key: "method",
      header: "",
      cell: (row) =>
        [row.method ? t(`method.${row.method}`, row.method) : "", row.reference ?? ""]
          .filter((part) => part !== "")
          .join(" "),
      className: "text-muted",
      truncate: true,
    },
    {
      key: "amount",
      header: "",
      cell: (row) => formatMoney(row.amount, row.currency),
      align: "right",
      width: "10rem",
      className: "font-medium",
      truncate: true,
    },
  ];
}

export function CustomerDetail({ id }: { id: number }) {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
  const [formOpen, setFormOpen] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const query = useCommandQuery("get_customer", {
    business_id: businessId,
    id,
  });
  const documentColumns = useMemo(() => customerDocumentColumns(t), [t]);
  const paymentColumns = useMemo(() => customerPaymentColumns(t), [t]);
  const customer = query.data;
  if (!customer) return <LoadingBlock />;

  const archived = customer.archived_at !== null && customer.archived_at !== "";
  // Each currency on its own line, the customer's own first.
  const figureLines = (figure: "balance" | "total_invoiced" | "total_paid") =>
    customer.figures.map((figures) => ({ currency: figures.currency, amount: figures[figure] }));
  const address = billingAddressLines(customer);

  const setArchived = async () => {
    try {
      await invokeCommand("archive_customer", { business_id: businessId, id, archived: !archived });
      void invalidateAllQueries();
    } catch (error) {
      onError(error);
    }
  };

  const remove = async () => {
    try {
      await invokeCommand("delete_customer", { business_id: businessId, id });
      void invalidateAllQueries();
      navigate("/customers", { replace: true });
    } catch (error) {
      setConfirmOpen(false);
      onError(error);
    }
  };

  return (
    <>
      <PageHeader
        back={<BackLink label={t("nav.customers", "Customers")} fallback="/customers" />}
        title={
          <span className="flex min-w-0 items-center gap-2">
            <span className="truncate">{customer.name}</span>
            {archived && <Badge>{t("common.archived", "Archived")}</Badge>}
          </span>
        }
        subtitle={
          customer.company && customer.company !== customer.name ? customer.company : customer.email
        }
        actions={
          <>
            <Button onClick={() => navigate(`/statements?customer=${id}`)}>
              {t("statements.generate", "Statement")}
            </Button>
            <Button onClick={() => navigate(`/documents/new?kind=quote&customer=${id}`)}>
              {t("dashboard.new_quote", "New quote")}
            </Button>
            <Button
              variant="primary"
              onClick={() => navigate(`/documents/new?kind=invoice&customer=${id}`)}
            >
              {t("dashboard.new_invoice", "New invoice")}
            </Button>
            <MoreMenu>
              <MenuItem
                label={t("common.edit", "Edit")}
                icon={<Pencil aria-hidden />}
                onSelect={() => setFormOpen(true)}
              />
              <MenuItem
                label={archived ? t("common.unarchive", "Restore") : t("common.archive", "Archive")}
                icon={archived ? <ArchiveRestore aria-hidden /> : <Archive aria-hidden />}
                onSelect={() => void setArchived()}
              />
              <MenuSeparator />
              <MenuItem
                danger
                label={t("common.delete", "Delete")}
                icon={<Trash2 aria-hidden />}
                onSelect={() => setConfirmOpen(true)}
              />
            </MoreMenu>
          </>
        }
      />
      <div className="mb-4 grid grid-cols-3 gap-4">
        <StatCard
          data-testid="stat-card"
          label={t("customers.balance", "Balance")}
          value={<MoneyLines lines={figureLines("balance")} lineClass={owedClass} />}
        />
        <StatCard
          data-testid="stat-card"
          label={t("customers.total_invoiced", "Total invoiced")}
          value={<MoneyLines lines={figureLines("total_invoiced")} />}
        />
        <StatCard
          data-testid="stat-card"
          label={t("customers.total_paid", "Total paid")}
          value={<MoneyLines lines={figureLines("total_paid")} />}
          tone="green"
        />
      </div>
      <div className="mb-4 grid grid-cols-3 items-start gap-4">
        <Card
          title={t("customers.tab_details", "Details")}
          actions={
            <IconButton
              label={t("common.edit", "Edit")}
              icon={<Pencil aria-hidden />}
              onClick={() => setFormOpen(true)}
            />
          }
        >
          <dl className="flex flex-col gap-3">
            {customer.email && <Entry label={t("common.email", "Email")}>{customer.email}</Entry>}
            {customer.phone && <Entry label={t("common.phone", "Phone")}>{customer.phone}</Entry>}
            {address.length > 0 && (
              <Entry label={t("customers.billing_address", "Billing address")}>
                {address.join("\n")}
              </Entry>
            )}
            {customer.tax_id && (
              <Entry label={t("customers.tax_id", "Customer tax ID")}>{customer.tax_id}</Entry>
            )}
            <Entry
              label={`${t("common.currency", "Currency")} · ${t("customers.language", "Document language")}`}
            >
              {customer.currency} · {(customer.language ?? "").toUpperCase()}
            </Entry>
            {customer.payment_terms_days !== null && (
              <Entry label={t("customers.terms", "Payment terms (days)")}>
                {customer.payment_terms_days}
              </Entry>
            )}
            {Boolean(customer.tax_exempt) && (
              <div>
                <Badge color="amber">{t("customers.exempt_badge", "Tax exempt")}</Badge>
              </div>
            )}
            {customer.notes && <Entry label={t("common.notes", "Notes")}>{customer.notes}</Entry>}
          </dl>
        </Card>
        <Card className="col-span-2" padded={false} title={t("customers.documents", "Documents")}>
          <DataTable
            columns={documentColumns}
            rows={customer.documents}
            rowKey={rowId}
            onRowClick={openDocument}
            empty={
              <p className="p-4 text-[13px] text-muted">
                {t("customers.no_documents", "No invoices or quotes yet.")}
              </p>
            }
          />
        </Card>
      </div>
      {customer.payments.length > 0 && (
        <Card padded={false} title={t("nav.payments", "Payments")}>
          <DataTable
            columns={paymentColumns}
            rows={customer.payments}
            rowKey={rowId}
            onRowClick={openPayment}
            header={false}
          />
        </Card>
      )}
      <CustomerForm
        open={formOpen}
        onOpenChange={(open) => {
          setFormOpen(open);
          if (!open) void invalidateAllQueries();
        }}
        customer={customer}
      />
      <ConfirmDialog
        open={confirmOpen}
        onOpenChange={setConfirmOpen}
        danger
        title={t("customers.delete_title", "Delete this customer?")}
        description={t(
          "customers.delete_desc",
          "This can't be undone. Customers with documents can only be archived.",
        )}
        confirmLabel={t("common.delete", "Delete")}
        cancelLabel={t("common.cancel", "Cancel")}
        onConfirm={() => void remove()}
      />
    </>
  );
}
