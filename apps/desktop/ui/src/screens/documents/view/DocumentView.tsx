import { useState } from "react";
import { useTranslation } from "react-i18next";
import { LoadingBlock } from "../../../components/LoadingBlock";
import { Spinner } from "../../../components/Spinner";
import { useApp } from "../../../core/AppProvider";
import { errorText } from "../../../core/bridge";
import { useCommandQuery } from "../../../core/queries";
import { navigate } from "../../../core/router";
import { kindListPath } from "../../../frame/nav";
import { EmailDialog, type EmailSource } from "../EmailDialog";
import { ApplyCreditDialog } from "./ApplyCreditDialog";
import { DeleteDialog, VoidDialog } from "./ConfirmDialogs";
import { PagePreview } from "./PagePreview";
import { SideColumn } from "./SideCards";
import type { PaymentRow } from "./payment";
import { PaymentDialog } from "./PaymentDialog";
import { useDocumentCommands } from "./useDocumentCommands";
import { buttonActions, menuActions, type ActionContext, type Confirm } from "./viewActions";
import { ViewHeader } from "./ViewHeader";

export function DocumentView({ id }: { id: number }) {
  const { t } = useTranslation();
  const { businessId } = useApp();
  const query = useCommandQuery("get_document", { business_id: businessId, id });
  const document = query.data;
  const preview = useCommandQuery(
    "preview_document",
    { business_id: businessId, id },
    {
      enabled: document !== undefined,
      // A new cache entry whenever the pages change.
      version: [
        document?.updated_at,
        document?.paid_total,
        document?.credited_total,
        document?.display_status,
      ],
    },
  );
  const commands = useDocumentCommands(id);
  const [paymentOpen, setPaymentOpen] = useState(false);
  const [editedPayment, setEditedPayment] = useState<PaymentRow | null>(null);
  const [creditOpen, setCreditOpen] = useState(false);
  const [confirm, setConfirm] = useState<Confirm | null>(null);
  const [emailSource, setEmailSource] = useState<EmailSource | null>(null);

  if (!document) return <LoadingBlock />;

  const kind = document.kind;
  const number = document.number ?? "";
  const { run, call, setStatus } = commands;

  const openPayment = (payment: PaymentRow | null) => {
    setEditedPayment(payment);
    setPaymentOpen(true);
  };
  const actions: ActionContext = {
    t,
    id,
    kind,
    commands,
    open: {
      newPayment: () => openPayment(null),
      applyCredit: () => setCreditOpen(true),
      email: setEmailSource,
      confirm: setConfirm,
    },
  };

  const closeConfirm = (open: boolean) => !open && setConfirm(null);
  const confirmVoid = () => {
    setConfirm(null);
    setStatus("void", t("documents.voided", "Voided"));
  };
  const confirmDelete = () => {
    setConfirm(null);
    void run(
      () => call("delete_document", { id }),
      t("documents.deleted", "Deleted"),
      () => navigate(kindListPath(kind), { replace: true }),
    );
  };

  return (
    <div className="@container">
      <ViewHeader
        document={document}
        buttonActions={buttonActions(actions)}
        menuActions={menuActions(actions)}
      />

      <div className="grid grid-cols-1 gap-5 @min-[80rem]:grid-cols-[minmax(0,1fr)_320px]">
        <div className="relative min-w-0">
          <PagePreview
            pages={preview.data}
            loading={preview.data === undefined}
            error={preview.error && !preview.isFetching ? errorText(preview.error) : null}
          />
          {preview.isFetching && preview.data && (
            <Spinner className="absolute top-3 right-3 size-5" />
          )}
        </div>

        <SideColumn
          document={document}
          onEditPayment={openPayment}
          onRemoveCredit={(credit) =>
            void run(() => call("remove_credit_application", { id: credit }), null)
          }
        />
      </div>

      {kind === "invoice" && (
        <PaymentDialog
          open={paymentOpen}
          onOpenChange={setPaymentOpen}
          invoice={document}
          payment={editedPayment}
        />
      )}
      {kind === "credit_note" && (
        <ApplyCreditDialog open={creditOpen} onOpenChange={setCreditOpen} creditNote={document} />
      )}
      <EmailDialog
        open={emailSource !== null}
        onOpenChange={(open) => !open && setEmailSource(null)}
        source={emailSource}
      />
      <VoidDialog
        number={number}
        open={confirm === "void"}
        onOpenChange={closeConfirm}
        onConfirm={confirmVoid}
      />
      <DeleteDialog
        number={number}
        open={confirm === "delete"}
        onOpenChange={closeConfirm}
        onConfirm={confirmDelete}
      />
    </div>
  );
}
