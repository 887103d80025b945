import { useTranslation } from "react-i18next";
import { ConfirmDialog, type ConfirmDialogProps } from "../../../components/ConfirmDialog";
import { withDocumentNumber } from "../../../components/DocumentNumber";

// The view's two confirmations, each of a document's number.
interface ConfirmProps extends Pick<ConfirmDialogProps, "open" | "onOpenChange" | "onConfirm"> {
  number: string;
}

export function VoidDialog({ number, open, onOpenChange, onConfirm }: ConfirmProps) {
  const { t } = useTranslation();
  return (
    <ConfirmDialog
      open={open}
      onOpenChange={onOpenChange}
      danger
      title={withDocumentNumber((n) => t("documents.void_title", "Void {{n}}?", { n }), number)}
      description={t(
        "documents.void_desc",
        "The document is kept for your records with a VOID stamp, and its number stays used. It no longer counts towards balances.",
      )}
      confirmLabel={t("documents.void", "Void")}
      cancelLabel={t("common.cancel", "Cancel")}
      onConfirm={onConfirm}
    />
  );
}

export function DeleteDialog({ number, open, onOpenChange, onConfirm }: ConfirmProps) {
  const { t } = useTranslation();
  return (
    <ConfirmDialog
      open={open}
      onOpenChange={onOpenChange}
      danger
      title={withDocumentNumber((n) => t("documents.delete_title", "Delete {{n}}?", { n }), number)}
      description={t(
        "documents.delete_desc",
        "This permanently removes the document. This can't be undone.",
      )}
      confirmLabel={t("common.delete", "Delete")}
      cancelLabel={t("common.cancel", "Cancel")}
      onConfirm={onConfirm}
    />
  );
}
