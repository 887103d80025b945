import { toast } from "sonner";
import { i18n } from "../i18n";
import { toCsv, type CsvColumn } from "../lib/csv";
import { onError } from "./AppProvider";
import { invokeCommand } from "./bridge";
import { CSV_FILTER, saveDialog } from "./dialogs";

// Any rows: a column reads its member by name.
type Row = object;

export interface CsvExport {
  // The name the save dialog proposes, without its ".csv".
  name: string;
  columns: CsvColumn[];
  // The rows themselves, or how to build or fetch them; done before the dialog opens.
  rows: readonly Row[] | (() => readonly Row[] | Promise<readonly Row[]>);
}

// Every export of the page: the save dialog, the CSV text, the file, then "Exported".
// A failure goes to the error toast, and "Exported" shows only for a file written.
// Settles to whether the file was written; never rejects.
export async function exportCsv({ name, columns, rows }: CsvExport): Promise<boolean> {
  try {
    const list = typeof rows === "function" ? await rows() : rows;
    const path = await saveDialog(`${name}.csv`, [CSV_FILTER]);
    if (path === null) return false;
    await invokeCommand("write_text_file", {
      path,
      contents: toCsv(list as Record<string, unknown>[], columns),
    });
    toast.success(i18n.t("common.exported", "Exported"));
    return true;
  } catch (error) {
    onError(error);
    return false;
  }
}

// The columns of an export whose header is each member's own name.
export function namedColumns(keys: readonly string[]): CsvColumn[] {
  return keys.map((key) => ({ key, label: key }));
}
