import { Paperclip } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Button } from "../../components/Button";
import { Field } from "../../components/Field";
import { Input } from "../../components/Input";
import { Modal } from "../../components/Modal";
import { Textarea } from "../../components/Textarea";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import type { EmailArgs, StatementArgs } from "../../core/commands";
import { invalidateAllQueries, useCommandQuery } from "../../core/queries";
import type { EmailDraft } from "../../core/replyShapes";
import { navigate } from "../../core/router";

// What the e-mail carries: a document (or a payment reminder for it), or a statement.
export type EmailSource =
  { kind: "document"; id: number; reminder?: boolean } | { kind: "statement"; args: StatementArgs };

export const BLANK_DRAFT: EmailDraft = { to: "", cc: "", subject: "", body: "", attachment: "" };

// The fields a composed draft fills; a statement's draft names no attachment.
export function draftFields(
  reply: Partial<Record<keyof EmailDraft, string | null>>,
  statementName: string,
): EmailDraft {
  return {
    to: reply.to ?? "",
    cc: reply.cc ?? "",
    subject: reply.subject ?? "",
    body: reply.body ?? "",
    attachment: reply.attachment || statementName,
  };
}

export interface EmailDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  source: EmailSource | null;
}

export function EmailDialog({ open, onOpenChange, source }: EmailDialogProps) {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
  const smtp = useCommandQuery("get_smtp", { business_id: businessId }, { enabled: open });
  const [draft, setDraft] = useState<EmailDraft>(BLANK_DRAFT);
  const [sending, setSending] = useState(false);
  const statementName = t("email.statement_pdf", "Statement.pdf");

  // A fresh draft on every opening and for every new source; it replaces earlier edits.
  const sourceKey = open && source ? JSON.stringify(source) : null;
  useEffect(() => {
    if (sourceKey === null || !source) return;
    let current = true;
    const asked =
      source.kind === "document"
        ? invokeCommand("compose_document_email", {
            business_id: businessId,
            id: source.id,
            reminder: source.reminder === true,
          })
        : invokeCommand("compose_statement_email", {
            business_id: businessId,
            args: source.args,
          });
    setDraft(BLANK_DRAFT);
    asked.then(
      (reply) => {
        if (current) setDraft(draftFields(reply, statementName));
      },
      (error) => {
        if (current) onError(error);
      },
    );
    return () => {
      current = false;
    };
    // The source is read through its key: a new object of the same source asks nothing.
  }, [sourceKey, businessId]);

  const host = smtp.data?.config?.host ?? "";
  const answered = smtp.data !== undefined;
  const unconfigured = answered && host === "";
  const set = (member: keyof EmailDraft) => (event: { target: { value: string } }) =>
    setDraft((current) => ({ ...current, [member]: event.target.value }));

  const send = async () => {
    if (!source) return;
    setSending(true);
    const email: EmailArgs = {
      to: draft.to,
      cc: draft.cc,
      subject: draft.subject,
      body: draft.body,
    };
    try {
      if (source.kind === "document")
        await invokeCommand("send_document_email", {
          business_id: businessId,
          id: source.id,
          args: email,
        });
      else
        await invokeCommand("send_statement_email", {
          business_id: businessId,
          args: source.args,
          email,
        });
      toast.success(t("email.sent", "Email sent to {{to}}", { to: draft.to }));
      void invalidateAllQueries();
      onOpenChange(false);
    } catch (error) {
      onError(error);
    } finally {
      setSending(false);
    }
  };

  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      size="lg"
      title={t("email.title", "Send email")}
      description={
        host !== ""
          ? t("email.from", "From {{from}}", { from: smtp.data?.config?.from_email ?? "" })
          : undefined
      }
      footer={
        <>
          <Button onClick={() => onOpenChange(false)}>{t("common.cancel", "Cancel")}</Button>
          <Button
            variant="primary"
            loading={sending}
            disabled={host === "" || draft.to.trim() === ""}
            onClick={() => void send()}
          >
            {t("email.send", "Send")}
          </Button>
        </>
      }
    >
      {unconfigured ? (
        <div className="rounded-lg border border-amber-200 bg-amber-50 p-4 text-[13px] text-amber-900 dark:border-amber-900 dark:bg-amber-950/60 dark:text-amber-200">
          <p>
            {t(
              "email.not_configured",
              "Connect your email account first. Emails are sent from your own address through your mail provider — nothing passes through Tallyvane.",
            )}
          </p>
          <Button
            variant="primary"
            size="sm"
            className="mt-3"
            onClick={() => {
              onOpenChange(false);
              navigate("/settings?tab=email");
            }}
          >
            {t("email.setup", "Set up email")}
          </Button>
        </div>
      ) : (
        <div className="flex flex-col gap-3">
          <Field label={t("email.to", "To")} hint={t("customers.cc_hint", "Separate with commas")}>
            <Input value={draft.to} onChange={set("to")} />
          </Field>
          <Field label={t("email.cc", "Cc")}>
            <Input value={draft.cc} onChange={set("cc")} />
          </Field>
          <Field label={t("email.subject", "Subject")}>
            <Input value={draft.subject} onChange={set("subject")} />
          </Field>
          <Field label={t("email.message", "Message")}>
            <Textarea rows={9} value={draft.body} onChange={set("body")} />
          </Field>
          {draft.attachment !== "" && (
            <span className="inline-flex w-fit items-center gap-1.5 rounded-full bg-[var(--surface-2)] px-3 py-1 text-[12px] text-muted">
              <Paperclip aria-hidden className="size-3.5" />
              {draft.attachment}
            </span>
          )}
        </div>
      )}
    </Modal>
  );
}
