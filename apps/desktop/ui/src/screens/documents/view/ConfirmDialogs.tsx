import { useTranslation } from "react-i18next";
import { ConfirmDialog, type ConfirmDialogProps } from "../../../components/ConfirmDialog";
import { withDocumentNumber } from "../../../components/DocumentNumber";

// The view's two confirmations, each of a document's number.
interface ConfirmProps extends Pick<ConfirmDialogProps, "open" | "onOpenChange" | "onConfirm"> {
  number: string;
}

// What one confirmation says: its title around the number, what confirming does, and its
// button.
interface ConfirmTexts extends Pick<ConfirmDialogProps, "description" | "confirmLabel"> {
  title: (n: string) => string;
}

function NumberConfirm({ number, title, ...rest }: ConfirmProps & ConfirmTexts) {
  const { t } = useTranslation();
  return (
    <ConfirmDialog
      {...rest}
      danger
      title={withDocumentNumber(title, number)}
      cancelLabel={t("common.cancel", "Cancel")}
    />
  );
}

export function VoidDialog(props: ConfirmProps) {
  const { t } = useTranslation();
  return (
    <NumberConfirm
      {...props}
      title={(n) => t("documents.void_title", "Void {{n}}?", { n })}
      description={t(
        "documents.void_desc",
        "The document is kept for your records with a VOID stamp, and its number stays used. It no longer counts towards balances.",
      )}
      confirmLabel={t("documents.void", "Void")}
    />
  );
}

export function DeleteDialog(props: ConfirmProps) {
  const { t } = useTranslation();
  return (
    <NumberConfirm
      {...props}
      title={(n) => t("documents.delete_title", "Delete {{n}}?", { n })}
      description={t(
        "documents.delete_desc",
        "This permanently removes the document. This can't be undone.",
      )}
      confirmLabel={t("common.delete", "Delete")}
    />
  );
}
