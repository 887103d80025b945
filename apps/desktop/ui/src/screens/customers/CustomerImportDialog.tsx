import { counted } from "../../i18n";
import { Upload } from "lucide-react";
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Field } from "../../components/Field";
import { Modal } from "../../components/Modal";
import { Select } from "../../components/Select";
import { DataTable, type DataColumn } from "../../components/DataTable";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { openDialog } from "../../core/dialogs";
import { invalidateAllQueries } from "../../core/queries";
import type { ImportStatus, PreviewRow } from "../../core/replyShapes";
import { formatNumber } from "../../lib/format";
import {
  autoMapColumns,
  fileName,
  IMPORT_FIELDS,
  IMPORT_STATUS_BADGES,
  normaliseImportRow,
  parseCsv,
  unmappedHeaders,
  type ColumnMapping,
  type ParsedRow,
} from "./importRows";

export interface CustomerImportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

interface FileState {
  name: string;
  headers: string[];
  rows: ParsedRow[];
}

const previewKey = (entry: PreviewRow) => entry.row;

const NO_FILE: FileState = { name: "", headers: [], rows: [] };

// Counts per status, in the order each status first occurs.
export function previewSummary(preview: readonly PreviewRow[]): [ImportStatus, number][] {
  const counts = new Map<ImportStatus, number>();
  for (const row of preview) counts.set(row.status, (counts.get(row.status) ?? 0) + 1);
  return [...counts];
}

export function CustomerImportDialog({ open, onOpenChange }: CustomerImportDialogProps) {
  const { t } = useTranslation();
  const { ref, businessId, onError } = useApp();
  const [file, setFile] = useState<FileState>(NO_FILE);
  const [mapping, setMapping] = useState<ColumnMapping>({});
  const [preview, setPreview] = useState<PreviewRow[] | null>(null);
  const [busy, setBusy] = useState(false);

  // Every opening starts without a file.
  const [wasOpen, setWasOpen] = useState(open);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) {
      setFile(NO_FILE);
      setMapping({});
      setPreview(null);
    }
  }

  // The records are built when they are sent, and a shown row's again as it comes into
  // view: a file of a million rows is not held twice.
  const records = () => file.rows.map((row) => normaliseImportRow(row, mapping, ref));
  const summary = useMemo(() => (preview === null ? [] : previewSummary(preview)), [preview]);
  const newCount = summary.find(([status]) => status === "new")?.[1] ?? 0;
  const leftOut = unmappedHeaders(file.headers, mapping);
  const columns = useMemo<DataColumn<PreviewRow>[]>(() => {
    const record = (entry: PreviewRow) =>
      normaliseImportRow(file.rows[entry.row] ?? {}, mapping, ref);
    return [
      {
        key: "row",
        header: "#",
        cell: (entry) => entry.row + 2,
        width: "5rem",
        className: "text-muted",
      },
      {
        key: "name",
        header: t("customers.name", "Name"),
        cell: (entry) => record(entry).name ?? "",
        truncate: true,
      },
      {
        key: "email",
        header: t("common.email", "Email"),
        cell: (entry) => record(entry).email ?? "",
        truncate: true,
      },
      {
        key: "city",
        header: t("address.city", "City"),
        cell: (entry) => record(entry).billing_city ?? "",
        width: "16%",
        truncate: true,
      },
      {
        key: "status",
        header: t("common.status", "Status"),
        cell: (entry) => {
          const badge = IMPORT_STATUS_BADGES[entry.status];
          return (
            <>
              {badge && <Badge color={badge.color}>{t(badge.key, badge.label)}</Badge>}
              {entry.status === "invalid" && entry.message && (
                <div className="mt-1 text-xs text-danger">{entry.message}</div>
              )}
            </>
          );
        },
        width: "30%",
      },
    ];
  }, [t, file.rows, mapping, ref]);

  const choose = async () => {
    try {
      const path = await openDialog({ filters: [{ name: "CSV", extensions: ["csv", "txt"] }] });
      if (path === null) return;
      const text = await invokeCommand("read_text_file", { path });
      const parsed = await parseCsv(text);
      setFile({ name: fileName(path), headers: parsed.headers, rows: parsed.rows });
      setMapping(autoMapColumns(parsed.headers));
      setPreview(null);
    } catch (error) {
      onError(error);
    }
  };

  const runPreview = async () => {
    setBusy(true);
    try {
      setPreview(
        await invokeCommand("import_customers_preview", {
          business_id: businessId,
          rows: records(),
        }),
      );
    } catch (error) {
      onError(error);
    } finally {
      setBusy(false);
    }
  };

  const commit = async () => {
    setBusy(true);
    try {
      const result = await invokeCommand("import_customers_commit", {
        business_id: businessId,
        rows: records(),
      });
      toast.success(
        t(
          "import.done",
          "Imported {{n}} customers ({{s}})",
          counted(result.imported, {
            s: t("import.skipped", "{{n}} skipped", counted(result.skipped)),
          }),
        ),
      );
      void invalidateAllQueries();
      onOpenChange(false);
    } catch (error) {
      onError(error);
    } finally {
      setBusy(false);
    }
  };

  const canPreview = Boolean(mapping.name || mapping.company);
  const hasRows = file.rows.length > 0;
  const primary = !hasRows ? null : preview === null ? (
    <Button
      variant="primary"
      loading={busy}
      disabled={!canPreview}
      onClick={() => void runPreview()}
    >
      {t("import.preview", "Preview {{n}} rows", counted(file.rows.length))}
    </Button>
  ) : (
    <Button
      variant="primary"
      loading={busy}
      disabled={newCount === 0}
      onClick={() => void commit()}
    >
      {t("import.commit", "Import {{n}} customers", counted(newCount))}
    </Button>
  );

  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      size="xl"
      title={t("import.title", "Import customers from CSV")}
      description={t(
        "import.desc",
        "Export your customer list from your old app or spreadsheet as CSV. You'll see every row before anything is saved, and existing customers are left as they are.",
      )}
      footer={
        <>
          <Button onClick={() => onOpenChange(false)}>{t("common.cancel", "Cancel")}</Button>
          {primary}
        </>
      }
    >
      <div className="flex flex-wrap items-center gap-3">
        <Button onClick={() => void choose()}>
          <Upload aria-hidden className="size-4" />
          {file.name === ""
            ? t("import.choose", "Choose CSV file")
            : t("import.choose_other", "Choose another file")}
        </Button>
        {file.name !== "" && (
          <span className="text-xs text-muted">
            {file.name} · {t("import.rows", "{{n}} rows", counted(file.rows.length))}
          </span>
        )}
      </div>
      {file.headers.length > 0 && preview === null && (
        <>
          <h3 className="mt-5 mb-3 text-[13px] font-bold">
            {t("import.map", "Match your columns")}
          </h3>
          <div className="grid grid-cols-3 gap-x-4 gap-y-3">
            {IMPORT_FIELDS.map((field) => (
              <Field key={field} label={t(`import.field.${field}`, field.replace(/_/g, " "))}>
                <Select
                  value={mapping[field] ?? ""}
                  onChange={(event) =>
                    setMapping((current) => ({ ...current, [field]: event.target.value }))
                  }
                >
                  <option value="">{t("import.skip", "— don't import —")}</option>
                  {file.headers.map((header) => (
                    <option key={header} value={header}>
                      {header}
                    </option>
                  ))}
                </Select>
              </Field>
            ))}
          </div>
        </>
      )}
      {preview !== null && (
        <>
          <div className="mt-5 mb-3 flex flex-wrap gap-2" data-testid="import-summary">
            {summary.map(([status, count]) => {
              const badge = IMPORT_STATUS_BADGES[status];
              return (
                <Badge key={status} color={badge.color}>
                  {t("common.label_value", "{{label}}: {{value}}", {
                    label: t(badge.key, badge.label),
                    value: formatNumber(count),
                  })}
                </Badge>
              );
            })}
          </div>
          {leftOut.length > 0 && (
            // What the file holds that no field takes is said, never dropped without a word.
            <p data-testid="import-unmapped" className="mb-3 text-xs text-muted">
              {t(
                "import.unmapped",
                "{{n}} columns will not be imported: {{names}}",
                counted(leftOut.length, { names: leftOut.join(", ") }),
              )}
            </p>
          )}
          <DataTable
            columns={columns}
            rows={preview}
            rowKey={previewKey}
            scroll="self"
            containerClassName="max-h-[50vh] overflow-y-auto rounded-lg border border-app"
          />
        </>
      )}
    </Modal>
  );
}
