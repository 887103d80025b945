import { Pencil, Plus, Upload, Users } from "lucide-react";
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../components/Button";
import { ListCard } from "../../components/Card";
import { DataTable, TruncatedText, type DataColumn } from "../../components/DataTable";
import { EmptyState } from "../../components/EmptyState";
import { ExportButton } from "../../components/app/ExportButton";
import { IconButton } from "../../components/IconButton";
import { PageHeader } from "../../components/PageHeader";
import { SearchInput } from "../../components/SearchInput";
import { SegmentedControl } from "../../components/SegmentedControl";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { namedColumns } from "../../core/exportCsv";
import { useCommandQuery } from "../../core/queries";
import { useSearchedRows } from "../../core/searchedRows";
import { navigate, useRoute } from "../../core/router";
import { formatNumber } from "../../lib/format";
import { CUSTOMER_EXPORT_COLUMNS, type ListedCustomer } from "./customer";
import { CustomerForm } from "./CustomerForm";
import { CustomerImportDialog } from "./CustomerImportDialog";
import { MoneyLines } from "./MoneyLines";

const openCustomer = (customer: ListedCustomer) => navigate(`/customers/${customer.id}`);
const customerKey = (customer: ListedCustomer) => customer.id;
// What the back end's search looks through.
const searchedFields = (customer: ListedCustomer) => [
  customer.name,
  customer.company,
  customer.email,
  customer.phone,
];

export function CustomersScreen() {
  const { t } = useTranslation();
  const { businessId } = useApp();
  const route = useRoute();
  const [search, setSearch] = useState("");
  const [shown, setShown] = useState<"active" | "archived">("active");
  // The dashboard's "New customer" comes with ?new=1, read on the first display only.
  const [formOpen, setFormOpen] = useState(() => route.query.get("new") === "1");
  // The id of the customer being edited; null for a new one.
  const [editing, setEditing] = useState<number | null>(null);
  const [importOpen, setImportOpen] = useState(false);
  const list = useSearchedRows(
    "list_customers",
    (text) => ({ business_id: businessId, search: text, archived: shown === "archived" }),
    search,
    searchedFields,
  );

  // The list's rows hold only what it shows; the form edits the whole row, read when
  // it opens, and opens once that row is there.
  const editedRow = useCommandQuery(
    "get_customer",
    { business_id: businessId, id: editing ?? 0 },
    { enabled: formOpen && editing !== null },
  );
  const edited = editing !== null && editedRow.data?.id === editing ? editedRow.data : null;

  const openForm = (customer: ListedCustomer | null) => {
    setEditing(customer?.id ?? null);
    setFormOpen(true);
  };
  const columns = useMemo<DataColumn<ListedCustomer>[]>(
    () => [
      {
        key: "name",
        header: t("customers.name", "Name"),
        cell: (customer) => (
          <>
            <TruncatedText text={customer.name} className="font-medium" />
            {customer.company !== customer.name && (
              <TruncatedText text={customer.company} className="text-xs text-muted" />
            )}
          </>
        ),
      },
      {
        key: "email",
        header: t("common.email", "Email"),
        cell: (customer) => customer.email ?? "",
        truncate: true,
        className: "text-muted",
      },
      {
        key: "phone",
        header: t("common.phone", "Phone"),
        cell: (customer) => customer.phone ?? "",
        width: "10rem",
        truncate: true,
        className: "text-muted",
      },
      {
        key: "invoices",
        header: t("customers.invoices", "Invoices"),
        cell: (customer) => formatNumber(customer.invoice_count ?? 0),
        align: "right",
        width: "8rem",
      },
      {
        key: "balance",
        header: t("customers.balance", "Balance"),
        // Each currency with a balance on its own line.
        cell: (customer) => (
          <MoneyLines
            lines={(customer.balances ?? []).map((entry) => ({
              currency: entry.currency,
              amount: entry.balance,
            }))}
            lineClass={(amount) => ((amount ?? 0) > 0 ? "font-medium" : "text-muted")}
            tooLarge={t("customers.balance_too_large", "Amount is too large")}
          />
        ),
        align: "right",
        width: "9rem",
      },
      {
        key: "edit",
        header: "",
        cell: (customer) => (
          <IconButton
            label={t("common.edit", "Edit")}
            icon={<Pencil aria-hidden />}
            onClick={(event) => {
              event.stopPropagation();
              openForm(customer);
            }}
          />
        ),
        align: "right",
        width: "3.5rem",
        className: "py-1",
      },
    ],
    [t],
  );

  const rows = list.rows;
  const emptyTitle =
    search !== ""
      ? t("common.no_results", "No matches")
      : shown === "archived"
        ? t("customers.none_archived", "No archived customers")
        : t("customers.empty", "No customers yet");

  return (
    <>
      <PageHeader
        title={t("nav.customers", "Customers")}
        subtitle={t(
          "customers.subtitle",
          "Everyone you bill. Details follow them to every invoice.",
        )}
        actions={
          <>
            <Button onClick={() => setImportOpen(true)}>
              <Upload aria-hidden className="size-4" />
              {t("import.button", "Import CSV")}
            </Button>
            {/* Every active customer, whatever the list shows at the moment. */}
            <ExportButton
              name="customers"
              columns={namedColumns(CUSTOMER_EXPORT_COLUMNS)}
              rows={() => invokeCommand("export_customers", { business_id: businessId })}
            />
            <Button variant="primary" onClick={() => openForm(null)}>
              <Plus aria-hidden className="size-4" />
              {t("customers.new", "New customer")}
            </Button>
          </>
        }
      />
      <ListCard
        loading={list.isLoading}
        empty={
          rows.length === 0 && (
            <EmptyState
              icon={<Users aria-hidden className="size-6" />}
              title={emptyTitle}
              description={
                search === "" && shown === "active"
                  ? t(
                      "customers.empty_desc",
                      "Add your first customer or import them from a CSV file.",
                    )
                  : undefined
              }
            />
          )
        }
        bar={
          <>
            <SearchInput
              value={search}
              onChange={setSearch}
              placeholder={t("customers.search", "Search name, company, email…")}
            />
            <SegmentedControl
              value={shown}
              onChange={setShown}
              options={[
                { value: "active", label: t("common.active", "Active") },
                { value: "archived", label: t("common.archived", "Archived") },
              ]}
            />
          </>
        }
      >
        <DataTable columns={columns} rows={rows} rowKey={customerKey} onRowClick={openCustomer} />
      </ListCard>
      <CustomerForm
        open={formOpen && (editing === null || edited !== null)}
        onOpenChange={setFormOpen}
        customer={edited}
      />
      <CustomerImportDialog open={importOpen} onOpenChange={setImportOpen} />
    </>
  );
}
