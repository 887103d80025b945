import { useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { useApp } from "../../../core/AppProvider";
import { invokeForBusiness, type BusinessArgs, type BusinessCommand } from "../../../core/bridge";
import { PDF_FILTER, saveDialog } from "../../../core/dialogs";
import { invalidateAllQueries } from "../../../core/queries";

export type DocumentCommands = ReturnType<typeof useDocumentCommands>;

// The commands the view runs on its document, and whether one is running.
export function useDocumentCommands(id: number) {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
  const [busy, setBusy] = useState(false);

  // Every action: busy while it runs; on success the cache is discarded, the toast shown
  // and the user taken on with the command's result; a failure is told and nothing moves.
  const run = async <T>(
    action: () => Promise<T>,
    success: string | null,
    then?: (result: T) => void,
  ) => {
    setBusy(true);
    try {
      const result = await action();
      void invalidateAllQueries();
      if (success) toast.success(success);
      then?.(result);
    } catch (error) {
      onError(error);
    } finally {
      setBusy(false);
    }
  };
  const call = <K extends BusinessCommand>(name: K, args: BusinessArgs<K>) =>
    invokeForBusiness(businessId, name, args);
  const setStatus = (status: string, success: string) =>
    void run(() => call("set_document_status", { id, status }), success);

  // A cancelled save dialog does nothing and says nothing.
  const savePdf = async () => {
    let saved = false;
    await run(async () => {
      const name = await call("suggested_pdf_name", { id });
      const path = await saveDialog(name, [PDF_FILTER]);
      if (path === null) return;
      await call("save_document_pdf", { id, path });
      saved = true;
    }, null);
    if (saved) toast.success(t("documents.pdf_saved", "PDF saved"));
  };

  return { busy, run, call, setStatus, savePdf };
}
