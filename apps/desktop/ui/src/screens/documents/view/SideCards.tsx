import { X } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Card } from "../../../components/Card";
import { DocumentNumber, withDocumentNumber } from "../../../components/DocumentNumber";
import { IconButton } from "../../../components/IconButton";
import { formatDate, formatMoney, formatTimestamp } from "../../../lib/format";
import { mergeClasses } from "../../../lib/mergeClasses";
import { activityLabel, SHOWN_ACTIVITY, type ActivityEntry } from "./activity";
import { methodLabel, type PaymentRow } from "./payment";
import type { CreditApplication, ViewedDocument } from "./viewedDocument";

// The document view's side column and the cards it holds.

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

function FactsCard({ document }: { document: ViewedDocument }) {
  const { t } = useTranslation();
  const kind = document.kind;
  const money = (amount: number) => formatMoney(amount, document.currency);
  return (
    <Card>
      <Fact label={t("documents.issue_date", "Issue date")}>{formatDate(document.issue_date)}</Fact>
      {kind === "invoice" && (
        <Fact label={t("documents.due_date", "Due date")}>
          <span
            className={mergeClasses(
              document.display_status === "overdue" && "font-medium text-danger",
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
        <Fact label={t("credit_notes.credited", "Credited")}>{money(document.credited_total)}</Fact>
      )}
      {kind === "invoice" && document.status !== "void" && (
        <Fact label={t("payments.balance_due", "Balance due")}>
          <span className={mergeClasses("font-bold", document.balance > 0 && "text-danger")}>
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
  );
}

function PaymentsCard({
  payments,
  currency,
  onEdit,
}: {
  payments: PaymentRow[];
  currency: string;
  onEdit: (payment: PaymentRow) => void;
}) {
  const { t } = useTranslation();
  const money = (amount: number) => formatMoney(amount, currency);
  return (
    <Card title={t("nav.payments", "Payments")} padded={false}>
      {payments.length === 0 ? (
        <p className="px-4 py-3 text-[13px] text-muted">{t("payments.none", "No payments yet.")}</p>
      ) : (
        <ul>
          {payments.map((payment) => (
            <li key={payment.id} className="border-b border-app last:border-b-0">
              <button
                type="button"
                data-testid="payment-row"
                onClick={() => onEdit(payment)}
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
  );
}

function CreditsCard({
  kind,
  credits,
  currency,
  onRemove,
}: {
  kind: string;
  credits: CreditApplication[];
  currency: string;
  onRemove: (id: number) => void;
}) {
  const { t } = useTranslation();
  const money = (amount: number) => formatMoney(amount, currency);
  if (credits.length === 0) return null;
  return (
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
                <DocumentLink to={otherId}>
                  <DocumentNumber>{otherNumber}</DocumentNumber>
                </DocumentLink>
                <span className="block text-[12px] text-muted">{formatDate(credit.date)}</span>
              </span>
              <span className="flex items-center gap-1">
                <span className="tabular font-medium">{money(credit.amount)}</span>
                <IconButton
                  label={t("common.remove", "Remove")}
                  icon={<X />}
                  onClick={() => onRemove(credit.id)}
                />
              </span>
            </li>
          );
        })}
      </ul>
    </Card>
  );
}

function ActivityCard({ entries: activity }: { entries: ActivityEntry[] }) {
  const { t } = useTranslation();
  if (activity.length === 0) return null;
  return (
    <Card title={t("documents.activity", "Activity")}>
      <ol className="flex flex-col gap-2.5" data-testid="activity">
        {activity.map((entry, index) => (
          <li key={index} className="text-[13px]">
            <span className="block">{activityLabel(t, entry)}</span>
            <span className="block text-[11px] text-muted">{formatTimestamp(entry.at)}</span>
          </li>
        ))}
      </ol>
    </Card>
  );
}

export interface SideColumnProps {
  document: ViewedDocument;
  onEditPayment: (payment: PaymentRow) => void;
  onRemoveCredit: (id: number) => void;
}

// The column beside the pages: the facts, the linked documents, the payments, the
// credits and the latest activity.
export function SideColumn({ document, onEditPayment, onRemoveCredit }: SideColumnProps) {
  const { t } = useTranslation();
  const kind = document.kind;
  const links: [ViewedDocument["converted_from"], string][] = [
    [document.converted_from, "documents.from_quote"],
    [document.converted_to, "documents.converted_to"],
    [document.credit_for, "credit_notes.for_invoice"],
  ];
  return (
    <div className="flex flex-col gap-4">
      <FactsCard document={document} />

      {links.map(
        ([link, key]) =>
          link && (
            <Card key={key} className="text-[13px]">
              <DocumentLink to={link.id}>
                {withDocumentNumber((n) => t(key, { n }), link.number ?? "")}
              </DocumentLink>
            </Card>
          ),
      )}

      {kind === "invoice" && (
        <PaymentsCard
          payments={document.payments ?? []}
          currency={document.currency}
          onEdit={onEditPayment}
        />
      )}

      <CreditsCard
        kind={kind}
        credits={document.credits ?? []}
        currency={document.currency}
        onRemove={onRemoveCredit}
      />

      <ActivityCard entries={(document.activity ?? []).slice(0, SHOWN_ACTIVITY)} />
    </div>
  );
}
