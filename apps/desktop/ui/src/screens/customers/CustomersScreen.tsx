import { Pencil, Plus, Upload, Users } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../components/Button";
import { ListCard } from "../../components/Card";
import { EmptyState } from "../../components/EmptyState";
import { ExportButton } from "../../components/ExportButton";
import { IconButton } from "../../components/IconButton";
import { PageHeader } from "../../components/PageHeader";
import { SearchInput } from "../../components/SearchInput";
import { SegmentedControl } from "../../components/SegmentedControl";
import { Table, TableCell, TableHeadCell, TableRow } from "../../components/Table";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { namedColumns } from "../../core/exportCsv";
import { useCommandQuery } from "../../core/queries";
import { navigate, useRoute } from "../../core/router";
import { formatMoney } from "../../lib/format";
import { mergeClasses } from "../../lib/mergeClasses";
import { CUSTOMER_EXPORT_COLUMNS, type Customer } from "./customer";
import { CustomerForm } from "./CustomerForm";
import { CustomerImportDialog } from "./CustomerImportDialog";

export function CustomersScreen() {
  const { t } = useTranslation();
  const { businessId } = useApp();
  const route = useRoute();
  const [search, setSearch] = useState("");
  const [shown, setShown] = useState<"active" | "archived">("active");
  // The dashboard's "New customer" comes with ?new=1, read on the first display only.
  const [formOpen, setFormOpen] = useState(() => route.query.get("new") === "1");
  const [editing, setEditing] = useState<Customer | null>(null);
  const [importOpen, setImportOpen] = useState(false);
  const list = useCommandQuery<Customer[]>("list_customers", {
    business_id: businessId,
    search,
    archived: shown === "archived",
  });

  const openForm = (customer: Customer | null) => {
    setEditing(customer);
    setFormOpen(true);
  };

  const rows = list.data ?? [];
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
              rows={() =>
                invokeCommand<Customer[]>("list_customers", {
                  business_id: businessId,
                  search: "",
                  archived: false,
                })
              }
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
        <Table>
          <thead>
            <tr>
              <TableHeadCell>{t("customers.name", "Name")}</TableHeadCell>
              <TableHeadCell>{t("common.email", "Email")}</TableHeadCell>
              <TableHeadCell>{t("common.phone", "Phone")}</TableHeadCell>
              <TableHeadCell align="right">{t("customers.invoices", "Invoices")}</TableHeadCell>
              <TableHeadCell align="right">{t("customers.balance", "Balance")}</TableHeadCell>
              <TableHeadCell />
            </tr>
          </thead>
          <tbody>
            {rows.map((customer) => (
              <TableRow key={customer.id} onClick={() => navigate(`/customers/${customer.id}`)}>
                <TableCell>
                  <div className="font-medium">{customer.name}</div>
                  {customer.company && customer.company !== customer.name && (
                    <div className="text-xs text-muted">{customer.company}</div>
                  )}
                </TableCell>
                <TableCell className="text-muted">{customer.email}</TableCell>
                <TableCell className="text-muted">{customer.phone}</TableCell>
                <TableCell align="right">{customer.invoice_count}</TableCell>
                <TableCell
                  align="right"
                  className={mergeClasses(customer.balance > 0 ? "font-medium" : "text-muted")}
                >
                  {formatMoney(customer.balance, customer.currency)}
                </TableCell>
                <TableCell align="right" className="w-12 py-1">
                  <IconButton
                    label={t("common.edit", "Edit")}
                    icon={<Pencil aria-hidden />}
                    onClick={(event) => {
                      event.stopPropagation();
                      openForm(customer);
                    }}
                  />
                </TableCell>
              </TableRow>
            ))}
          </tbody>
        </Table>
      </ListCard>
      <CustomerForm open={formOpen} onOpenChange={setFormOpen} customer={editing} />
      <CustomerImportDialog open={importOpen} onOpenChange={setImportOpen} />
    </>
  );
}
