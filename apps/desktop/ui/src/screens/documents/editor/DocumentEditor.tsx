import { ChevronDown } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { BackLink } from "../../../components/app/BackLink";
import { Button } from "../../../components/Button";
import { Card } from "../../../components/Card";
import { Checkbox } from "../../../components/Checkbox";
import { Field, FieldRow } from "../../../components/Field";
import { Form } from "../../../components/Form";
import { Input } from "../../../components/Input";
import { DateField } from "../../../components/app/DateField";
import { kindLabel } from "../../../components/kindLabel";
import { LoadingBlock } from "../../../components/LoadingBlock";
import { PageHeader } from "../../../components/PageHeader";
import { Select } from "../../../components/Select";
import { useApp } from "../../../core/AppProvider";
import { invokeCommand } from "../../../core/bridge";
import { invalidateAllQueries, useCommandQuery } from "../../../core/queries";
import { goBack, navigate } from "../../../core/router";
import { kindListPath } from "../../../frame/nav";
import { formatMoney } from "../../../lib/format";
import { mergeClasses } from "../../../lib/mergeClasses";
import type { Customer } from "../../customers/customer";
import { DocumentNotesFields, DocumentTermsFields } from "./DocumentTermsFields";
import { CustomerPicker } from "./CustomerPicker";
import {
  applyTermShortcut,
  changeIssueDate,
  chooseCustomer,
  documentKind,
  inSentence,
  newDocumentState,
  PAYMENT_TERM_CHOICES,
  paymentTermLabel,
  saveButtons,
  storedDocumentState,
  typeDueDate,
  type OpeningState,
  type TermsState,
} from "./documentForm";
import { LineRows } from "./LineRows";
import { buildDocumentInput, toLineDocs, type DocumentForm, type EditorLine } from "./lines";
import { TotalsPanel } from "./TotalsPanel";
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
  const { business, businessId, ref, onError } = useApp();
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
  const [optionsOpen, setOptionsOpen] = useState(false);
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
  const setForm = (patch: Partial<DocumentForm>) =>
    setTerms((state) => (state ? { ...state, form: { ...state.form, ...patch } } : state));
  const text = (member: keyof DocumentForm) => ({
    value: form[member] as string,
    onChange: (event: { target: { value: string } }) => setForm({ [member]: event.target.value }),
  });
  const ready = shownCustomer !== null && toLineDocs(lines).length > 0;
  const buttons = saveButtons(t, shownKind, existing ? (storedDocument?.status ?? null) : null);

  const save = async (status: "draft" | "sent" | null) => {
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

  const pickCustomer = (_id: number, customer: Customer) =>
    setTerms((state) =>
      state ? chooseCustomer(state, customer, !existing, business?.payment_terms_days) : state,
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
        <Card>
          {/* One row only where each date field has the room of DATE_FIELD_WIDTH (the due
              date's track adds the Terms select); narrower, the dates share a second row. */}
          <div className="grid grid-cols-12 gap-x-4 gap-y-3 xl:grid-cols-[minmax(0,3fr)_minmax(0,2fr)_11rem_20.5rem]">
            <Field
              label={t("common.customer", "Customer")}
              required
              className="col-span-8 xl:col-span-1"
            >
              <CustomerPicker value={form.customer_id} onChange={pickCustomer} />
            </Field>
            <Field
              label={t("common.number", "Number")}
              hint={existing ? undefined : t("documents.number_hint", "Auto-numbered")}
              className="col-span-4 xl:col-span-1"
            >
              <Input {...text("number")} />
            </Field>
            <Field
              label={t("documents.issue_date", "Issue date")}
              className="col-span-5 xl:col-span-1"
            >
              <DateField
                value={form.issue_date}
                onChange={(date) =>
                  setTerms((state) => (state ? changeIssueDate(state, date) : state))
                }
              />
            </Field>
            {shownKind === "invoice" && (
              <div className="col-span-7 flex items-start gap-2 xl:col-span-1">
                <Field label={t("documents.due_date", "Due date")} className="min-w-0 flex-1">
                  <DateField
                    value={form.due_date}
                    onChange={(date) =>
                      setTerms((state) => (state ? typeDueDate(state, date) : state))
                    }
                  />
                </Field>
                <div className="mt-5 w-36 shrink-0">
                  <Select
                    aria-label={t("documents.terms", "Terms")}
                    // Shows "Terms" again once a choice has set the date.
                    value=""
                    onChange={(event) => {
                      const days = Number(event.target.value);
                      if (event.target.value !== "")
                        setTerms((state) => (state ? applyTermShortcut(state, days) : state));
                    }}
                  >
                    <option value="">{t("documents.terms", "Terms")}</option>
                    {PAYMENT_TERM_CHOICES.map((days) => (
                      <option key={days} value={days}>
                        {paymentTermLabel(t, days)}
                      </option>
                    ))}
                  </Select>
                </div>
              </div>
            )}
            {shownKind === "quote" && (
              <Field
                label={t("documents.valid_until", "Valid until")}
                className="col-span-7 xl:col-span-1"
              >
                <DateField
                  value={form.valid_until}
                  onChange={(date) => setForm({ valid_until: date })}
                />
              </Field>
            )}
            {shownKind === "credit_note" && (
              <Field
                label={t("common.reference", "Reference")}
                className="col-span-7 xl:col-span-1"
              >
                <Input {...text("reference")} />
              </Field>
            )}
          </div>

          <button
            type="button"
            aria-expanded={optionsOpen}
            onClick={() => setOptionsOpen((value) => !value)}
            className="mt-4 inline-flex items-center gap-1 text-xs font-medium text-muted hover:text-[var(--text)]"
          >
            <ChevronDown
              aria-hidden
              className={mergeClasses("size-3.5 transition-transform", optionsOpen && "rotate-180")}
            />
            {t("documents.more_options", "Currency, language, tax options & design")}
          </button>
          {optionsOpen && (
            <div className="mt-3 flex flex-col gap-3 rounded-lg bg-[var(--surface-2)] p-4">
              <FieldRow className="grid-cols-1 md:grid-cols-3">
                <DocumentTermsFields
                  form={form}
                  onChange={setForm}
                  reference={shownKind !== "credit_note"}
                />
                <Field label={t("documents.design", "Design")}>
                  <Select {...text("theme")}>
                    <option value="">{t("documents.default_design", "Default")}</option>
                    {ref.themes.map((theme) => (
                      <option key={theme.id} value={theme.id}>
                        {theme.name}
                      </option>
                    ))}
                  </Select>
                </Field>
              </FieldRow>
              <div className="flex flex-wrap gap-x-6 gap-y-2">
                <Checkbox
                  checked={form.tax_exempt}
                  onChange={(tax_exempt) => setForm({ tax_exempt })}
                  label={t("documents.tax_exempt", "Tax exempt (no tax charged)")}
                />
                <Checkbox
                  checked={form.reverse_charge}
                  onChange={(reverse_charge) => setForm({ reverse_charge })}
                  label={t(
                    "documents.reverse_charge",
                    "Reverse charge (EU/UK B2B — adds a note, no VAT)",
                  )}
                />
              </div>
            </div>
          )}
        </Card>

        <Card>
          <LineRows
            lines={lines}
            setLines={setLines}
            taxes={taxes}
            currency={form.currency}
            totals={totals}
            defaultTaxIds={defaultTaxIds}
          />
          <div className="mt-4 border-t border-app pt-4">
            <TotalsPanel
              totals={totals}
              error={totalsError}
              form={form}
              onChange={setForm}
              taxes={taxes}
            />
          </div>
        </Card>

        <Card>
          <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
            <DocumentNotesFields form={form} onChange={setForm} rows={3} />
            <Field
              label={t("documents.footer", "Footer")}
              hint={t(
                "documents.footer_hint",
                "Leave empty to use your default footer from Settings",
              )}
              className="md:col-span-2"
            >
              <Input {...text("footer")} />
            </Field>
          </div>
        </Card>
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
