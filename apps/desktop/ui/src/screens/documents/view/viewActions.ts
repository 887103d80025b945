import type { TFunction } from "i18next";
import {
  Ban,
  Check,
  Copy,
  Download,
  FileMinus,
  Mail,
  Pencil,
  Printer,
  Send,
  Trash2,
  Undo2,
  X,
  type LucideIcon,
} from "lucide-react";
import { navigate } from "../../../core/router";
import type { EmailSource } from "../EmailDialog";
import type { ViewButton, ViewMenuItem } from "./offer";
import type { DocumentCommands } from "./useDocumentCommands";

// The header's buttons and the More menu as tables: each one's icon, label and action;
// when it is shown is the offer's table.

// The header's buttons; More, always last, opens the menu.
export type HeaderButton = Exclude<ViewButton, "more">;

export interface ButtonAction {
  icon?: LucideIcon;
  label: string;
  title?: string;
  variant?: "primary";
  loading?: boolean;
  click: () => void;
}

export interface MenuAction {
  icon: LucideIcon;
  label: string;
  danger?: boolean;
  select: () => void;
}

export type Confirm = "void" | "delete";

// What an action opens: the view's dialogs.
export interface ViewOpeners {
  newPayment: () => void;
  applyCredit: () => void;
  email: (source: EmailSource) => void;
  confirm: (which: Confirm) => void;
}

export interface ActionContext {
  t: TFunction;
  id: number;
  kind: string;
  commands: DocumentCommands;
  open: ViewOpeners;
}

const openEditor = (newId: number) => navigate(`/documents/${newId}/edit`);

export function buttonActions({
  t,
  id,
  commands,
  open,
}: ActionContext): Record<HeaderButton, ButtonAction> {
  const { busy, run, call, savePdf } = commands;
  return {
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
      click: () => open.email({ kind: "document", id }),
    },
    record_payment: {
      label: t("payments.record", "Record payment"),
      variant: "primary",
      click: open.newPayment,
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
      click: open.applyCredit,
    },
  };
}

export function menuActions({
  t,
  id,
  kind,
  commands,
  open,
}: ActionContext): Record<ViewMenuItem, MenuAction> {
  const { run, call, setStatus } = commands;
  return {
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
      select: () => open.email({ kind: "document", id, reminder: true }),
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
      select: () => open.confirm("void"),
    },
    delete: {
      icon: Trash2,
      label: t("common.delete", "Delete"),
      danger: true,
      select: () => open.confirm("delete"),
    },
  };
}
