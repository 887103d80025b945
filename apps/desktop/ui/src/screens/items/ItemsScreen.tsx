import { Archive, ArchiveRestore, Package, Plus } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { ListCard } from "../../components/Card";
import { DataTable, TruncatedText, type DataColumn } from "../../components/DataTable";
import { Checkbox } from "../../components/Checkbox";
import { EmptyState } from "../../components/EmptyState";
import { IconButton } from "../../components/IconButton";
import { PageHeader } from "../../components/PageHeader";
import { SearchInput } from "../../components/SearchInput";
import { useBusinessCurrency } from "../../components/app/useBusinessCurrency";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { invalidateAllQueries, useCommandQuery } from "../../core/queries";
import { useSearchedRows } from "../../core/searchedRows";
import { formatItemPrice, taxName, type Item } from "./item";
import { ItemForm } from "./ItemForm";

const itemKey = (item: Item) => item.id;
// What the back end's search looks through.
const searchedFields = (item: Item) => [item.name, item.description, item.sku];
const archivedRow = (item: Item) => (item.archived_at ? "opacity-50" : undefined);

export function ItemsScreen() {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
  const currency = useBusinessCurrency();
  const [search, setSearch] = useState("");
  const [showArchived, setShowArchived] = useState(false);
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<Item | null>(null);
  const list = useSearchedRows(
    "list_items",
    (text) => ({ business_id: businessId, search: text, include_archived: showArchived }),
    search,
    searchedFields,
  );
  // Archived rates too: an item keeps naming a rate after it was archived.
  const taxes = useCommandQuery("list_taxes", {
    business_id: businessId,
    include_archived: true,
  });

  const openForm = useCallback((item: Item | null) => {
    setEditing(item);
    setFormOpen(true);
  }, []);

  const setArchived = useCallback(
    async (item: Item) => {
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
    },
    [businessId, onError],
  );

  const rows = list.rows;
  const taxRates = taxes.data;
  const columns = useMemo<DataColumn<Item>[]>(
    () => [
      {
        key: "name",
        header: t("items.name", "Name"),
        cell: (item) => (
          <>
            <div className="truncate" title={item.sku ? `${item.name} · ${item.sku}` : item.name}>
              <span className="font-medium">{item.name}</span>
              {item.sku && <span className="text-xs text-muted"> · {item.sku}</span>}
            </div>
            <TruncatedText text={item.description} className="text-xs text-muted" />
          </>
        ),
      },
      {
        key: "unit",
        header: t("items.unit", "Unit"),
        cell: (item) => item.unit ?? "",
        width: "7rem",
        truncate: true,
        className: "text-muted",
      },
      {
        key: "taxes",
        header: t("common.taxes", "Taxes"),
        cell: (item) => (
          <div className="flex flex-wrap gap-1">
            {(item.tax_ids ?? []).map((id) => (
              <Badge key={id}>{taxName(taxRates, id)}</Badge>
            ))}
          </div>
        ),
        width: "22%",
      },
      {
        key: "price",
        header: t("items.price_short", "Price"),
        cell: (item) => formatItemPrice(item.unit_price, currency),
        align: "right",
        width: "9rem",
        truncate: true,
        className: "font-medium",
      },
      {
        key: "archive",
        header: "",
        cell: (item) => {
          const archived = Boolean(item.archived_at);
          return (
            <IconButton
              label={archived ? t("common.unarchive", "Restore") : t("common.archive", "Archive")}
              icon={archived ? <ArchiveRestore aria-hidden /> : <Archive aria-hidden />}
              onClick={(event) => {
                event.stopPropagation();
                void setArchived(item);
              }}
            />
          );
        },
        align: "right",
        width: "3.5rem",
        className: "py-1",
      },
    ],
    [t, taxRates, currency, setArchived],
  );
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
        <DataTable
          columns={columns}
          rows={rows}
          rowKey={itemKey}
          onRowClick={openForm}
          rowClassName={archivedRow}
        />
      </ListCard>
      <ItemForm open={formOpen} onOpenChange={setFormOpen} item={editing} />
    </>
  );
}
