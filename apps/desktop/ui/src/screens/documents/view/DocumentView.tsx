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
} from "lucide-react";
import { Fragment, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { BackLink } from "../../../components/BackLink";
import { Button } from "../../../components/Button";
import { Card } from "../../../components/Card";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { DropdownMenu, MenuItem, MenuSeparator } from "../../../components/DropdownMenu";
import { IconButton } from "../../../components/IconButton";
import { kindLabel } from "../../../components/kindLabel";
import { LoadingBlock } from "../../../components/LoadingBlock";
import { PageHeader } from "../../../components/PageHeader";
import { Spinner } from "../../../components/Spinner";
import { StatusBadge } from "../../../components/StatusBadge";
import { useApp } from "../../../core/AppProvider";
import {
  errorText,
  invokeCommand,
  type BusinessCommandCall,
  type CommandCall,
} from "../../../core/bridge";
import { PDF_FILTER, saveDialog } from "../../../core/dialogs";
import { invalidateAllQueries, useCommandQuery } from "../../../core/queries";
import { navigate } from "../../../core/router";
import { kindListPath, navLabel } from "../../../frame/nav";
import { formatDate, formatMoney, formatTimestamp } from "../../../lib/format";
import { mergeClasses } from "../../../lib/mergeClasses";
import type { StoredDocument } from "../editor/documentForm";
import { EmailDialog, type EmailSource } from "../EmailDialog";
import { activityLabel, SHOWN_ACTIVITY, type ActivityEntry } from "./activity";
import { ApplyCreditDialog } from "./ApplyCreditDialog";
import { offeredButtons, offeredMenu } from "./offer";
import { PagePreview } from "./PagePreview";
import { methodLabel, type PaymentRow } from "./payment";
import { PaymentDialog } from "./PaymentDialog";

interface Link {
  id: number;
  number: string | null;
}

interface CreditApplication {
  id: number;
  credit_note_id: number;
  invoice_id: number;
  credit_note_number: string | null;
  invoice_number: string | null;
  amount: number;
  date: string;
}

// get_document's reply, as the view reads it.
export interface ViewedDocument extends StoredDocument {
  total: number;
  paid_total: number;
  credited_total: number;
  balance: number;
  converted_to_id: number | null;
  updated_at: string;
  customer: { name: string } | null;
  converted_from?: Link | null;
  converted_to?: Link | null;
  credit_for?: Link | null;
  payments: PaymentRow[];
  credits: CreditApplication[];
  activity: ActivityEntry[];
}

function Fact({ label, children }: { label: ReactNode; children: ReactNode }) {
  return (
    <div className="flex items-baseline justify-between gap-3 py-1 text-[13px]">
      <span className="text-muted">{label}</span>
      <span className="tabular text-right">{children}</span>
    </div>
  );
}

function DocumentLink({ to, children }: { to: number; children: ReactNode }) {
  return (
    <a
      href={`#/documents/${to}`}
      className="font-medium text-brand-600 hover:underline dark:text-brand-300"
    >
      {children}
    </a>
  );
}

type Confirm = "void" | "delete" | null;

export function DocumentView({ id }: { id: number }) {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
  const query = useCommandQuery<ViewedDocument>("get_document", { business_id: businessId, id });
  const document = query.data;
  const preview = useCommandQuery<string[]>(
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
  const currency = document.currency;
  const money = (amount: number) => formatMoney(amount, currency);
  const buttons = new Set(offeredButtons(document));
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
  const call = <T,>(...[name, args]: BusinessCommandCall) =>
    invokeCommand<T>(...([name, { business_id: businessId, ...args }] as CommandCall));
  const setStatus = (status: string, success: string) =>
    void run(() => call("set_document_status", { id, status }), success);
  const openEditor = (newId: number) => navigate(`/documents/${newId}/edit`);

  // A cancelled save dialog does nothing and says nothing.
  const savePdf = async () => {
    let saved = false;
    await run(async () => {
      const name = await call<string>("suggested_pdf_name", { id });
      const path = await saveDialog(name, [PDF_FILTER]);
      if (path === null) return;
      await call("save_document_pdf", { id, path });
      saved = true;
    }, null);
    if (saved) toast.success(t("documents.pdf_saved", "PDF saved"));
  };

  const menuItems: Record<string, ReactNode> = {
    mark_sent: (
      <MenuItem
        key="mark_sent"
        icon={<Send aria-hidden />}
        label={
          kind === "credit_note"
            ? t("documents.finalise", "Finalise")
            : t("documents.mark_sent", "Mark as sent")
        }
        onSelect={() => setStatus("sent", t("documents.marked_sent", "Marked as sent"))}
      />
    ),
    send_reminder: (
      <MenuItem
        key="send_reminder"
        icon={<Mail aria-hidden />}
        label={t("documents.send_reminder", "Send payment reminder")}
        onSelect={() => setEmailSource({ kind: "document", id, reminder: true })}
      />
    ),
    mark_accepted: (
      <MenuItem
        key="mark_accepted"
        icon={<Check aria-hidden />}
        label={t("quotes.mark_accepted", "Mark accepted")}
        onSelect={() => setStatus("accepted", t("quotes.accepted", "Quote marked accepted"))}
      />
    ),
    mark_declined: (
      <MenuItem
        key="mark_declined"
        icon={<X aria-hidden />}
        label={t("quotes.mark_declined", "Mark declined")}
        onSelect={() => setStatus("declined", t("quotes.declined", "Quote marked declined"))}
      />
    ),
    create_credit_note: (
      <MenuItem
        key="create_credit_note"
        icon={<FileMinus aria-hidden />}
        label={t("credit_notes.create", "Create credit note")}
        onSelect={() =>
          void run(
            () => call<number>("create_credit_note", { invoice_id: id }),
            t("credit_notes.created", "Credit note created"),
            openEditor,
          )
        }
      />
    ),
    to_draft: (
      <MenuItem
        key="to_draft"
        icon={<Undo2 aria-hidden />}
        label={t("documents.to_draft", "Revert to draft")}
        onSelect={() => setStatus("draft", t("documents.reverted", "Moved back to draft"))}
      />
    ),
    duplicate: (
      <MenuItem
        key="duplicate"
        icon={<Copy aria-hidden />}
        label={t("documents.duplicate", "Duplicate")}
        onSelect={() =>
          void run(
            () => call<number>("duplicate_document", { id }),
            t("documents.duplicated", "Duplicated"),
            openEditor,
          )
        }
      />
    ),
    void: (
      <MenuItem
        key="void"
        danger
        icon={<Ban aria-hidden />}
        label={t("documents.void", "Void")}
        onSelect={() => setConfirm("void")}
      />
    ),
    delete: (
      <MenuItem
        key="delete"
        danger
        icon={<Trash2 aria-hidden />}
        label={t("common.delete", "Delete")}
        onSelect={() => setConfirm("delete")}
      />
    ),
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

  const payments = document.payments ?? [];
  const credits = document.credits ?? [];
  const activity = (document.activity ?? []).slice(0, SHOWN_ACTIVITY);
  const links: [Link | null | undefined, string][] = [
    [document.converted_from, "documents.from_quote"],
    [document.converted_to, "documents.converted_to"],
    [document.credit_for, "credit_notes.for_invoice"],
  ];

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
            {buttons.has("edit") && (
              <Button onClick={() => navigate(`/documents/${id}/edit`)}>
                <Pencil aria-hidden className="size-3.5" />
                {t("common.edit", "Edit")}
              </Button>
            )}
            {buttons.has("pdf") && (
              <Button onClick={() => void savePdf()}>
                <Download aria-hidden className="size-3.5" />
                PDF
              </Button>
            )}
            {buttons.has("print") && (
              <Button
                title={t("documents.print_hint", "Opens the PDF in your viewer for printing")}
                onClick={() => void run(() => call("open_document_pdf", { id }), null)}
              >
                <Printer aria-hidden className="size-3.5" />
                {t("documents.print", "Print")}
              </Button>
            )}
            {buttons.has("email") && (
              <Button onClick={() => setEmailSource({ kind: "document", id })}>
                <Mail aria-hidden className="size-3.5" />
                {t("email.button", "Email")}
              </Button>
            )}
            {buttons.has("record_payment") && (
              <Button
                variant="primary"
                onClick={() => {
                  setEditedPayment(null);
                  setPaymentOpen(true);
                }}
              >
                {t("payments.record", "Record payment")}
              </Button>
            )}
            {buttons.has("convert") && (
              <Button
                variant="primary"
                loading={busy}
                onClick={() =>
                  void run(
                    () => call<number>("convert_quote", { id }),
                    t("quotes.converted", "Invoice created from quote"),
                    (invoice) => navigate(`/documents/${invoice}`),
                  )
                }
              >
                {t("quotes.convert", "Convert to invoice")}
              </Button>
            )}
            {buttons.has("apply_credit") && (
              <Button variant="primary" onClick={() => setCreditOpen(true)}>
                {t("credit_notes.apply_short", "Apply credit")}
              </Button>
            )}
            <DropdownMenu
              trigger={
                <Button size="icon" aria-label={t("common.more", "More actions")}>
                  <MoreHorizontal aria-hidden className="size-4" />
                </Button>
              }
            >
              {menu.map((item) => (
                <Fragment key={item}>
                  {item === afterDuplicate && <MenuSeparator />}
                  {menuItems[item]}
                </Fragment>
              ))}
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

        <div className="flex flex-col gap-4">
          <Card>
            <Fact label={t("documents.issue_date", "Issue date")}>
              {formatDate(document.issue_date)}
            </Fact>
            {kind === "invoice" && (
              <Fact label={t("documents.due_date", "Due date")}>
                <span
                  className={mergeClasses(
                    document.display_status === "overdue" &&
                      "font-medium text-red-600 dark:text-red-400",
                  )}
                >
                  {formatDate(document.due_date)}
                </span>
              </Fact>
            )}
            {kind === "quote" && (
              <Fact label={t("documents.valid_until", "Valid until")}>
                {formatDate(document.valid_until)}
              </Fact>
            )}
            {document.reference && (
              <Fact label={t("common.reference", "Reference")}>
                <span className="selectable">{document.reference}</span>
              </Fact>
            )}
            <div className="my-2 border-t border-app" />
            <Fact label={t("totals.total", "Total")}>
              <span className="font-bold">{money(document.total)}</span>
            </Fact>
            {kind === "invoice" && document.paid_total > 0 && (
              <Fact label={t("payments.paid", "Paid")}>{money(document.paid_total)}</Fact>
            )}
            {kind === "invoice" && document.credited_total > 0 && (
              <Fact label={t("credit_notes.credited", "Credited")}>
                {money(document.credited_total)}
              </Fact>
            )}
            {kind === "invoice" && (
              <Fact label={t("payments.balance_due", "Balance due")}>
                <span
                  className={mergeClasses(
                    "font-bold",
                    document.balance > 0 && "text-red-600 dark:text-red-400",
                  )}
                >
                  {money(document.balance)}
                </span>
              </Fact>
            )}
            {kind === "credit_note" && (
              <Fact label={t("credit_notes.remaining", "Remaining")}>
                <span className="font-bold">{money(document.balance)}</span>
              </Fact>
            )}
          </Card>

          {links.map(
            ([link, key]) =>
              link && (
                <Card key={key} className="text-[13px]">
                  <DocumentLink to={link.id}>{t(key, { n: link.number ?? "" })}</DocumentLink>
                </Card>
              ),
          )}

          {kind === "invoice" && (
            <Card title={t("nav.payments", "Payments")} padded={false}>
              {payments.length === 0 ? (
                <p className="px-4 py-3 text-[13px] text-muted">
                  {t("payments.none", "No payments yet.")}
                </p>
              ) : (
                <ul>
                  {payments.map((payment) => (
                    <li key={payment.id} className="border-b border-app last:border-b-0">
                      <button
                        type="button"
                        data-testid="payment-row"
                        onClick={() => {
                          setEditedPayment(payment);
                          setPaymentOpen(true);
                        }}
                        className="flex w-full items-center justify-between gap-3 px-4 py-2.5 text-left text-[13px] hover:bg-[var(--surface-2)]"
                      >
                        <span className="min-w-0">
                          <span className="block">{formatDate(payment.date)}</span>
                          {(payment.method || payment.reference) && (
                            <span className="block truncate text-[12px] text-muted">
                              {[
                                payment.method ? methodLabel(t, payment.method) : "",
                                payment.reference ?? "",
                              ]
                                .filter((part) => part !== "")
                                .join(" · ")}
                            </span>
                          )}
                        </span>
                        <span className="tabular font-medium">{money(payment.amount)}</span>
                      </button>
                    </li>
                  ))}
                </ul>
              )}
            </Card>
          )}

          {credits.length > 0 && (
            <Card title={t("credit_notes.applications", "Credits applied")} padded={false}>
              <ul>
                {credits.map((credit) => {
                  const otherId = kind === "invoice" ? credit.credit_note_id : credit.invoice_id;
                  const otherNumber =
                    kind === "invoice" ? credit.credit_note_number : credit.invoice_number;
                  return (
                    <li
                      key={credit.id}
                      className="flex items-center justify-between gap-3 border-b border-app px-4 py-2.5 text-[13px] last:border-b-0"
                    >
                      <span className="min-w-0">
                        <DocumentLink to={otherId}>{otherNumber}</DocumentLink>
                        <span className="block text-[12px] text-muted">
                          {formatDate(credit.date)}
                        </span>
                      </span>
                      <span className="flex items-center gap-1">
                        <span className="tabular font-medium">{money(credit.amount)}</span>
                        <IconButton
                          label={t("common.remove", "Remove")}
                          icon={<X />}
                          onClick={() =>
                            void run(
                              () => call("remove_credit_application", { id: credit.id }),
                              null,
                            )
                          }
                        />
                      </span>
                    </li>
                  );
                })}
              </ul>
            </Card>
          )}

          {activity.length > 0 && (
            <Card title={t("documents.activity", "Activity")}>
              <ol className="flex flex-col gap-2.5" data-testid="activity">
                {activity.map((entry, index) => (
                  <li key={index} className="text-[13px]">
                    <span className="block">{activityLabel(t, entry)}</span>
                    <span className="block text-[11px] text-muted">
                      {formatTimestamp(entry.at)}
                    </span>
                  </li>
                ))}
              </ol>
            </Card>
          )}
        </div>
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
        title={t("documents.void_title", "Void {{n}}?", { n: number })}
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
        title={t("documents.delete_title", "Delete {{n}}?", { n: number })}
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
