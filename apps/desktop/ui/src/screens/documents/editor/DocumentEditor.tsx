import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { BackLink } from "../../../components/app/BackLink";
import { Button } from "../../../components/Button";
import { Form } from "../../../components/Form";
import { kindLabel } from "../../../components/kindLabel";
import { LoadingBlock } from "../../../components/LoadingBlock";
import { PageHeader } from "../../../components/PageHeader";
import { useApp } from "../../../core/AppProvider";
import { invokeCommand } from "../../../core/bridge";
import { invalidateAllQueries, useCommandQuery } from "../../../core/queries";
import { goBack, navigate } from "../../../core/router";
import { kindListPath } from "../../../frame/nav";
import { formatMoney } from "../../../lib/format";
import type { ListedCustomer } from "../../customers/customer";
import {
  chooseCustomer,
  documentKind,
  inSentence,
  newDocumentState,
  saveButtons,
  storedDocumentState,
  type OpeningState,
  type TermsState,
} from "./documentForm";
import { LinesCard, NotesCard, TermsCard } from "./EditorCards";
import {
  amountsRead,
  buildDocumentInput,
  toLineDocs,
  type DocumentForm,
  type EditorLine,
} from "./lines";
import { useLiveTotals } from "./useLiveTotals";
import { useShownCustomer } from "./useShownCustomer";

export interface DocumentEditorProps {
  // The document to change; none for a new one, which the query describes.
  id?: number | null;
  query?: URLSearchParams;
}

function queryCustomer(query: URLSearchParams | undefined): number | null {
  const value = Number(query?.get("customer") ?? "");
  return Number.isInteger(value) && value > 0 ? value : null;
}

export function DocumentEditor({ id = null, query }: DocumentEditorProps) {
  const { t, i18n } = useTranslation();
  const { business, businessId, onError } = useApp();
  const existing = id !== null && Number.isFinite(id);
  const kind = documentKind(query?.get("kind"));
  const customerFromQuery = queryCustomer(query);

  const stored = useCommandQuery(
    "get_document",
    { business_id: businessId, id: id as number },
    { enabled: existing },
  );
  const taxQuery = useCommandQuery("list_taxes", {
    business_id: businessId,
    include_archived: false,
  });
  const taxes = taxQuery.data ?? [];

  const [terms, setTerms] = useState<TermsState | null>(null);
  const [lines, setLines] = useState<EditorLine[]>([]);
  const [defaultTaxIds, setDefaultTaxIds] = useState<string[]>([]);
  const [saving, setSaving] = useState(false);

  const open = useCallback((state: OpeningState) => {
    setTerms({ form: state.form, termDays: state.termDays, dueDateTouched: state.dueDateTouched });
    setLines(state.lines);
    setDefaultTaxIds(state.defaultTaxIds);
  }, []);

  // A new document: its defaults, asked for once; the router builds a new editor for
  // another query.
  useEffect(() => {
    if (existing) return;
    let current = true;
    invokeCommand("document_defaults", {
      business_id: businessId,
      kind,
      customer_id: customerFromQuery,
    }).then(
      (defaults) => {
        if (current) open(newDocumentState(kind, customerFromQuery, defaults, business?.currency));
      },
      (error) => {
        if (current) onError(error);
      },
    );
    return () => {
      current = false;
    };
  }, [existing, businessId]);

  // A saved document fills the form once, from an answer that is current: a cached one
  // that is being fetched again after a write is not, and would put back what the write
  // changed. Later answers never refill what is being edited.
  const storedDocument = stored.data;
  const current = storedDocument !== undefined && !stored.isFetching;
  useEffect(() => {
    if (existing && current && terms === null) open(storedDocumentState(storedDocument));
  }, [existing, current, storedDocument, terms, open]);

  const form = terms?.form ?? null;
  const { totals, error: totalsError } = useLiveTotals(businessId, form, lines);
  // A save goes through only with the customer the picker shows.
  const shownCustomer = useShownCustomer(form?.customer_id ?? null).chosen;

  if (!terms || !form || (existing && !storedDocument)) return <LoadingBlock />;

  const shownKind = documentKind(form.kind);
  const label = kindLabel(t, shownKind);
  const changeTerms = (change: (state: TermsState) => TermsState) =>
    setTerms((state) => (state ? change(state) : state));
  const setForm = (patch: Partial<DocumentForm>) =>
    changeTerms((state) => ({ ...state, form: { ...state.form, ...patch } }));
  // Every Save waits while an amount field is red with its sentence.
  const amountsReady = amountsRead(form, lines);
  const ready = shownCustomer !== null && toLineDocs(lines).length > 0 && amountsReady;
  const buttons = saveButtons(t, shownKind, existing ? (storedDocument?.status ?? null) : null);

  const save = async (status: "draft" | "sent" | null) => {
    if (!amountsReady) return;
    if (shownCustomer === null) {
      toast.error(t("documents.need_customer", "Choose a customer first"));
      return;
    }
    if (toLineDocs(lines).length === 0) {
      toast.error(t("documents.need_line", "Add at least one line item"));
      return;
    }
    // A date field that is empty or half typed gives the empty text.
    if (form.issue_date === "") {
      toast.error(t("documents.need_issue_date", "Enter the issue date"));
      return;
    }
    setSaving(true);
    try {
      const saved = await invokeCommand("save_document", {
        business_id: businessId,
        id: existing ? id : null,
        input: { ...buildDocumentInput(form, lines), status },
      });
      void invalidateAllQueries();
      toast.success(t("documents.saved", "{{kind}} saved", { kind: label }));
      navigate(`/documents/${saved}`, { replace: true });
    } catch (error) {
      onError(error);
    } finally {
      setSaving(false);
    }
  };

  const pickCustomer = (_id: number, customer: ListedCustomer) =>
    changeTerms((state) =>
      chooseCustomer(state, customer, !existing, business?.payment_terms_days),
    );

  const title = existing
    ? t("documents.edit_title", "Edit {{kind}} {{number}}", {
        kind: inSentence(label, i18n.language),
        number: storedDocument?.number ?? "",
      })
    : t("documents.new_title", "New {{kind}}", { kind: inSentence(label, i18n.language) });

  return (
    <Form className="pb-4">
      <PageHeader
        back={<BackLink label={t("common.back", "Back")} fallback={kindListPath(shownKind)} />}
        title={title}
        actions={
          <>
            <Button variant="ghost" onClick={() => goBack(kindListPath(shownKind))}>
              {t("common.cancel", "Cancel")}
            </Button>
            {buttons.map((button) => (
              <Button
                key={button.label}
                // Enter saves as the plain Save does: it never marks the document sent.
                type={button.status === "sent" ? "button" : "submit"}
                variant={button.primary ? "primary" : "secondary"}
                disabled={!ready}
                loading={saving}
                onClick={() => void save(button.status)}
              >
                {button.label}
              </Button>
            ))}
          </>
        }
      />

      <div className="flex flex-col gap-4">
        <TermsCard
          form={form}
          setForm={setForm}
          kind={shownKind}
          existing={existing}
          changeTerms={changeTerms}
          pickCustomer={pickCustomer}
        />
        <LinesCard
          form={form}
          setForm={setForm}
          lines={lines}
          setLines={setLines}
          taxes={taxes}
          totals={totals}
          error={totalsError}
          defaultTaxIds={defaultTaxIds}
        />
        <NotesCard form={form} setForm={setForm} />
      </div>

      {totals && (
        <div
          data-testid="editor-total"
          className="surface sticky bottom-0 z-10 mt-4 flex items-center justify-end gap-3 rounded-xl border border-app py-3 pr-20 pl-4 shadow-md"
        >
          <span className="text-[13px] text-muted">{t("totals.total", "Total")}</span>
          <span className="tabular text-lg font-bold">
            {formatMoney(totals.total, form.currency)}
          </span>
        </div>
      )}
    </Form>
  );
}
