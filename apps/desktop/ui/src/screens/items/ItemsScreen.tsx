import { Archive, ArchiveRestore, Package, Plus } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { ListCard } from "../../components/Card";
import { Checkbox } from "../../components/Checkbox";
import { EmptyState } from "../../components/EmptyState";
import { IconButton } from "../../components/IconButton";
import { PageHeader } from "../../components/PageHeader";
import { SearchInput } from "../../components/SearchInput";
import { Table, TableCell, TableHeadCell, TableRow } from "../../components/Table";
import { useBusinessCurrency } from "../../components/useBusinessCurrency";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { invalidateAllQueries, useCommandQuery } from "../../core/queries";
import { mergeClasses } from "../../lib/mergeClasses";
import { formatItemPrice, taxName, type Item, type TaxRate } from "./item";
import { ItemForm } from "./ItemForm";

export function ItemsScreen() {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
  const currency = useBusinessCurrency();
  const [search, setSearch] = useState("");
  const [showArchived, setShowArchived] = useState(false);
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<Item | null>(null);
  const list = useCommandQuery<Item[]>("list_items", {
    business_id: businessId,
    search,
    include_archived: showArchived,
  });
  // Archived rates too: an item keeps naming a rate after it was archived.
  const taxes = useCommandQuery<TaxRate[]>("list_taxes", {
    business_id: businessId,
    include_archived: true,
  });

  const openForm = (item: Item | null) => {
    setEditing(item);
    setFormOpen(true);
  };

  const setArchived = async (item: Item) => {
    try {
      await invokeCommand("archive_item", {
        business_id: businessId,
        id: item.id,
        archived: !item.archived_at,
      });
      void invalidateAllQueries();
    } catch (error) {
      onError(error);
    }
  };

  const rows = list.data ?? [];
  return (
    <>
      <PageHeader
        title={t("nav.items", "Products & services")}
        subtitle={t("items.subtitle", "Save what you sell so line items fill in with one click.")}
        actions={
          <Button variant="primary" onClick={() => openForm(null)}>
            <Plus aria-hidden className="size-4" />
            {t("items.new", "New item")}
          </Button>
        }
      />
      <ListCard
        loading={list.isLoading}
        empty={
          rows.length === 0 && (
            <EmptyState
              icon={<Package aria-hidden className="size-6" />}
              title={t("items.empty", "No saved items")}
              description={t(
                "items.empty_desc",
                "Items you save here can be added to invoices and quotes in one click.",
              )}
            />
          )
        }
        bar={
          <>
            <SearchInput
              value={search}
              onChange={setSearch}
              placeholder={t("items.search", "Search items…")}
            />
            <Checkbox
              checked={showArchived}
              onChange={setShowArchived}
              label={t("common.show_archived", "Show archived")}
            />
          </>
        }
      >
        <Table>
          <thead>
            <tr>
              <TableHeadCell>{t("items.name", "Name")}</TableHeadCell>
              <TableHeadCell>{t("items.unit", "Unit")}</TableHeadCell>
              <TableHeadCell>{t("common.taxes", "Taxes")}</TableHeadCell>
              <TableHeadCell align="right">{t("items.price_short", "Price")}</TableHeadCell>
              <TableHeadCell />
            </tr>
          </thead>
          <tbody>
            {rows.map((item) => {
              const archived = Boolean(item.archived_at);
              const action = archived
                ? t("common.unarchive", "Restore")
                : t("common.archive", "Archive");
              return (
                <TableRow
                  key={item.id}
                  onClick={() => openForm(item)}
                  className={mergeClasses(archived && "opacity-50")}
                >
                  <TableCell>
                    <div>
                      <span className="font-medium">{item.name}</span>
                      {item.sku && <span className="text-xs text-muted"> · {item.sku}</span>}
                    </div>
                    {item.description && (
                      <div className="max-w-md truncate text-xs text-muted">{item.description}</div>
                    )}
                  </TableCell>
                  <TableCell className="text-muted">{item.unit}</TableCell>
                  <TableCell>
                    <div className="flex flex-wrap gap-1">
                      {(item.tax_ids ?? []).map((id) => (
                        <Badge key={id}>{taxName(taxes.data, id)}</Badge>
                      ))}
                    </div>
                  </TableCell>
                  <TableCell align="right" className="font-medium">
                    {formatItemPrice(item.unit_price, currency)}
                  </TableCell>
                  <TableCell align="right" className="w-12 py-1">
                    <IconButton
                      label={action}
                      icon={archived ? <ArchiveRestore aria-hidden /> : <Archive aria-hidden />}
                      onClick={(event) => {
                        event.stopPropagation();
                        void setArchived(item);
                      }}
                    />
                  </TableCell>
                </TableRow>
              );
            })}
          </tbody>
        </Table>
      </ListCard>
      <ItemForm open={formOpen} onOpenChange={setFormOpen} item={editing} />
    </>
  );
}
