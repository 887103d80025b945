import {
  Ban,
  Check,
  Copy,
  Download,
  FileMinus,
  Mail,
  MoreHorizontal,
  Pencil,
  Printer,
  Send,
  Trash2,
  Undo2,
  X,
  type LucideIcon,
} from "lucide-react";
import { Fragment, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { BackLink } from "../../../components/app/BackLink";
import { Button } from "../../../components/Button";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { DropdownMenu, MenuItem, MenuSeparator } from "../../../components/DropdownMenu";
import { withDocumentNumber } from "../../../components/DocumentNumber";
import { kindLabel } from "../../../components/kindLabel";
import { LoadingBlock } from "../../../components/LoadingBlock";
import { PageHeader } from "../../../components/PageHeader";
import { Spinner } from "../../../components/Spinner";
import { StatusBadge } from "../../../components/StatusBadge";
import { useApp } from "../../../core/AppProvider";
import {
  errorText,
  invokeForBusiness,
  type BusinessArgs,
  type BusinessCommand,
} from "../../../core/bridge";
import { PDF_FILTER, saveDialog } from "../../../core/dialogs";
import { invalidateAllQueries, useCommandQuery } from "../../../core/queries";
import { navigate } from "../../../core/router";
import { kindListPath, navLabel } from "../../../frame/nav";
import { EmailDialog, type EmailSource } from "../EmailDialog";
import { ApplyCreditDialog } from "./ApplyCreditDialog";
import { offeredButtons, offeredMenu, type ViewButton, type ViewMenuItem } from "./offer";
import { PagePreview } from "./PagePreview";
import { SideColumn } from "./SideCards";
import type { PaymentRow } from "./payment";
import { PaymentDialog } from "./PaymentDialog";

type Confirm = "void" | "delete" | null;

// The header's buttons; More, always last, opens the menu.
type HeaderButton = Exclude<ViewButton, "more">;

interface ButtonAction {
  icon?: LucideIcon;
  label: string;
  title?: string;
  variant?: "primary";
  loading?: boolean;
  click: () => void;
}

interface MenuAction {
  icon: LucideIcon;
  label: string;
  danger?: boolean;
  select: () => void;
}

export function DocumentView({ id }: { id: number }) {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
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
  const [busy, setBusy] = useState(false);
  const [paymentOpen, setPaymentOpen] = useState(false);
  const [editedPayment, setEditedPayment] = useState<PaymentRow | null>(null);
  const [creditOpen, setCreditOpen] = useState(false);
  const [confirm, setConfirm] = useState<Confirm>(null);
  const [emailSource, setEmailSource] = useState<EmailSource | null>(null);

  if (!document) return <LoadingBlock />;

  const kind = document.kind;
  const buttons = offeredButtons(document).filter(
    (button): button is HeaderButton => button !== "more",
  );
  const menu = offeredMenu(document);
  const afterDuplicate = menu[menu.indexOf("duplicate") + 1];
  const number = document.number ?? "";

  // Every action: busy while it runs; on success the cache is discarded, the toast shown
  // and the user taken on with the command's result; a failure is told and nothing moves.
  const run = async <T,>(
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
  const openEditor = (newId: number) => navigate(`/documents/${newId}/edit`);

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

  // The header's buttons and the More menu as tables: each one's icon, label and action;
  // when it is shown is the offer's table.
  const buttonActions: Record<HeaderButton, ButtonAction> = {
    edit: {
      icon: Pencil,
      label: t("common.edit", "Edit"),
      click: () => navigate(`/documents/${id}/edit`),
    },
    pdf: { icon: Download, label: "PDF", click: () => void savePdf() },
    print: {
      icon: Printer,
      label: t("documents.print", "Print"),
      title: t("documents.print_hint", "Opens the PDF in your viewer for printing"),
      click: () => void run(() => call("open_document_pdf", { id }), null),
    },
    email: {
      icon: Mail,
      label: t("email.button", "Email"),
      click: () => setEmailSource({ kind: "document", id }),
    },
    record_payment: {
      label: t("payments.record", "Record payment"),
      variant: "primary",
      click: () => {
        setEditedPayment(null);
        setPaymentOpen(true);
      },
    },
    convert: {
      label: t("quotes.convert", "Convert to invoice"),
      variant: "primary",
      loading: busy,
      click: () =>
        void run(
          () => call("convert_quote", { id }),
          t("quotes.converted", "Invoice created from quote"),
          (invoice) => navigate(`/documents/${invoice}`),
        ),
    },
    apply_credit: {
      label: t("credit_notes.apply_short", "Apply credit"),
      variant: "primary",
      click: () => setCreditOpen(true),
    },
  };

  const menuActions: Record<ViewMenuItem, MenuAction> = {
    mark_sent: {
      icon: Send,
      label:
        kind === "credit_note"
          ? t("documents.finalise", "Finalise")
          : t("documents.mark_sent", "Mark as sent"),
      select: () => setStatus("sent", t("documents.marked_sent", "Marked as sent")),
    },
    send_reminder: {
      icon: Mail,
      label: t("documents.send_reminder", "Send payment reminder"),
      select: () => setEmailSource({ kind: "document", id, reminder: true }),
    },
    mark_accepted: {
      icon: Check,
      label: t("quotes.mark_accepted", "Mark accepted"),
      select: () => setStatus("accepted", t("quotes.accepted", "Quote marked accepted")),
    },
    mark_declined: {
      icon: X,
      label: t("quotes.mark_declined", "Mark declined"),
      select: () => setStatus("declined", t("quotes.declined", "Quote marked declined")),
    },
    create_credit_note: {
      icon: FileMinus,
      label: t("credit_notes.create", "Create credit note"),
      select: () =>
        void run(
          () => call("create_credit_note", { invoice_id: id }),
          t("credit_notes.created", "Credit note created"),
          openEditor,
        ),
    },
    to_draft: {
      icon: Undo2,
      label: t("documents.to_draft", "Revert to draft"),
      select: () => setStatus("draft", t("documents.reverted", "Moved back to draft")),
    },
    duplicate: {
      icon: Copy,
      label: t("documents.duplicate", "Duplicate"),
      select: () =>
        void run(
          () => call("duplicate_document", { id }),
          t("documents.duplicated", "Duplicated"),
          openEditor,
        ),
    },
    void: {
      icon: Ban,
      label: t("documents.void", "Void"),
      danger: true,
      select: () => setConfirm("void"),
    },
    delete: {
      icon: Trash2,
      label: t("common.delete", "Delete"),
      danger: true,
      select: () => setConfirm("delete"),
    },
  };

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
      <PageHeader
        back={<BackLink label={navLabel(t, kindListPath(kind))} fallback={kindListPath(kind)} />}
        title={
          <span className="flex min-w-0 items-center gap-2">
            <span className="truncate">
              {kindLabel(t, kind)} {number}
            </span>
            <StatusBadge status={document.display_status} />
          </span>
        }
        subtitle={
          <a
            href={`#/customers/${document.customer_id}`}
            className="hover:text-[var(--text)] hover:underline"
          >
            {document.customer?.name}
          </a>
        }
        actions={
          <>
            {buttons.map((button) => {
              const { icon: Icon, label, title, variant, loading, click } = buttonActions[button];
              return (
                <Button
                  key={button}
                  variant={variant}
                  loading={loading}
                  title={title}
                  onClick={click}
                >
                  {Icon && <Icon aria-hidden className="size-3.5" />}
                  {label}
                </Button>
              );
            })}
            <DropdownMenu
              trigger={
                <Button size="icon" aria-label={t("common.more", "More actions")}>
                  <MoreHorizontal aria-hidden className="size-4" />
                </Button>
              }
            >
              {menu.map((item) => {
                const { icon: Icon, label, danger, select } = menuActions[item];
                return (
                  <Fragment key={item}>
                    {item === afterDuplicate && <MenuSeparator />}
                    <MenuItem
                      icon={<Icon aria-hidden />}
                      label={label}
                      danger={danger}
                      onSelect={select}
                    />
                  </Fragment>
                );
              })}
            </DropdownMenu>
          </>
        }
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
          onEditPayment={(payment) => {
            setEditedPayment(payment);
            setPaymentOpen(true);
          }}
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
      <ConfirmDialog
        open={confirm === "void"}
        onOpenChange={(open) => !open && setConfirm(null)}
        danger
        title={withDocumentNumber((n) => t("documents.void_title", "Void {{n}}?", { n }), number)}
        description={t(
          "documents.void_desc",
          "The document is kept for your records with a VOID stamp, and its number stays used. It no longer counts towards balances.",
        )}
        confirmLabel={t("documents.void", "Void")}
        cancelLabel={t("common.cancel", "Cancel")}
        onConfirm={confirmVoid}
      />
      <ConfirmDialog
        open={confirm === "delete"}
        onOpenChange={(open) => !open && setConfirm(null)}
        danger
        title={withDocumentNumber(
          (n) => t("documents.delete_title", "Delete {{n}}?", { n }),
          number,
        )}
        description={t(
          "documents.delete_desc",
          "This permanently removes the document. This can't be undone.",
        )}
        confirmLabel={t("common.delete", "Delete")}
        cancelLabel={t("common.cancel", "Cancel")}
        onConfirm={confirmDelete}
      />
    </div>
  );
}
