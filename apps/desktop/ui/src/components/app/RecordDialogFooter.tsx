import { useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { useApp } from "../../core/AppProvider";
import { invalidateAllQueries } from "../../core/queries";
import { Button } from "../Button";

export type RecordAction = "save" | "delete";

// Save and Delete of a record's dialog: on success the cache is discarded, the toast
// (if any) shown and the dialog closed; a refusal is shown and everything typed stays.
export function useRecordActions(onOpenChange: (open: boolean) => void) {
  const { onError } = useApp();
  const [busy, setBusy] = useState<RecordAction | null>(null);
  const run = async (which: RecordAction, action: () => Promise<unknown>, done?: string) => {
    setBusy(which);
    try {
      await action();
      void invalidateAllQueries();
      if (done !== undefined) toast.success(done);
      onOpenChange(false);
    } catch (error) {
      onError(error);
    } finally {
      setBusy(null);
    }
  };
  return { busy, run };
}

export interface RecordDialogFooterProps {
  busy: RecordAction | null;
  canSave: boolean;
  onSave: () => void;
  onCancel: () => void;
  // Absent for a record not stored yet: there is nothing to delete.
  onDelete?: () => void;
}

export function RecordDialogFooter({
  busy,
  canSave,
  onSave,
  onCancel,
  onDelete,
}: RecordDialogFooterProps) {
  const { t } = useTranslation();
  return (
    <>
      {onDelete && (
        <Button
          variant="danger-ghost"
          className="mr-auto"
          loading={busy === "delete"}
          onClick={onDelete}
        >
          {t("common.delete", "Delete")}
        </Button>
      )}
      <Button onClick={onCancel}>{t("common.cancel", "Cancel")}</Button>
      <Button
        type="submit"
        variant="primary"
        loading={busy === "save"}
        disabled={!canSave}
        onClick={onSave}
      >
        {t("common.save", "Save")}
      </Button>
    </>
  );
}
