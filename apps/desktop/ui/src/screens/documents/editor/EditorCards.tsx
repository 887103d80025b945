import { ChevronDown } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Card } from "../../../components/Card";
import { Checkbox } from "../../../components/Checkbox";
import { Field, FieldRow } from "../../../components/Field";
import { Input } from "../../../components/Input";
import { DateField } from "../../../components/app/DateField";
import { Select } from "../../../components/Select";
import { useApp } from "../../../core/AppProvider";
import { mergeClasses } from "../../../lib/mergeClasses";
import type { ListedCustomer } from "../../customers/customer";
import type { DocumentKind } from "../documentList";
import { CustomerPicker } from "./CustomerPicker";
import { DocumentNotesFields, DocumentTermsFields } from "./DocumentTermsFields";
import {
  applyTermShortcut,
  changeIssueDate,
  PAYMENT_TERM_CHOICES,
  paymentTermLabel,
  typeDueDate,
  type TermsState,
} from "./documentForm";
import type { DocumentForm } from "./lines";
import { LinesWithTotals, type LinesWithTotalsProps } from "./LinesWithTotals";

type SetForm = (patch: Partial<DocumentForm>) => void;

export interface FormProps {
  form: DocumentForm;
  setForm: SetForm;
}

// An input's value and change handler for one of the form's texts.
function text(form: DocumentForm, setForm: SetForm, member: keyof DocumentForm) {
  return {
    value: form[member] as string,
    onChange: (event: { target: { value: string } }) => setForm({ [member]: event.target.value }),
  };
}

export interface TermsCardProps extends FormProps {
  kind: DocumentKind;
  existing: boolean;
  changeTerms: (change: (state: TermsState) => TermsState) => void;
  pickCustomer: (id: number, customer: ListedCustomer) => void;
}

// Who the document is for, its number and dates, and the options folded beneath them.
export function TermsCard({
  form,
  setForm,
  kind,
  existing,
  changeTerms,
  pickCustomer,
}: TermsCardProps) {
  const { t } = useTranslation();
  return (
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
          <Input {...text(form, setForm, "number")} />
        </Field>
        <Field label={t("documents.issue_date", "Issue date")} className="col-span-5 xl:col-span-1">
          <DateField
            value={form.issue_date}
            onChange={(date) => changeTerms((state) => changeIssueDate(state, date))}
          />
        </Field>
        {kind === "invoice" && <DueDateField dueDate={form.due_date} changeTerms={changeTerms} />}
        {kind === "quote" && (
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
        {kind === "credit_note" && (
          <Field label={t("common.reference", "Reference")} className="col-span-7 xl:col-span-1">
            <Input {...text(form, setForm, "reference")} />
          </Field>
        )}
      </div>
      <MoreOptions form={form} setForm={setForm} kind={kind} />
    </Card>
  );
}

// An invoice's due date, typed or set by a choice of payment terms.
function DueDateField({
  dueDate,
  changeTerms,
}: {
  dueDate: string;
  changeTerms: TermsCardProps["changeTerms"];
}) {
  const { t } = useTranslation();
  return (
    <div className="col-span-7 flex items-start gap-2 xl:col-span-1">
      <Field label={t("documents.due_date", "Due date")} className="min-w-0 flex-1">
        <DateField
          value={dueDate}
          onChange={(date) => changeTerms((state) => typeDueDate(state, date))}
        />
      </Field>
      <div className="mt-5 w-36 shrink-0">
        <Select
          aria-label={t("documents.terms", "Terms")}
          // Shows "Terms" again once a choice has set the date.
          value=""
          onChange={(event) => {
            const days = Number(event.target.value);
            if (event.target.value !== "") changeTerms((state) => applyTermShortcut(state, days));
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
  );
}

// Currency, language, tax options and design, folded away until asked for.
function MoreOptions({ form, setForm, kind }: FormProps & { kind: DocumentKind }) {
  const { t } = useTranslation();
  const { ref } = useApp();
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
        className="mt-4 inline-flex items-center gap-1 text-xs font-medium text-muted hover:text-[var(--text)]"
      >
        <ChevronDown
          aria-hidden
          className={mergeClasses("size-3.5 transition-transform", open && "rotate-180")}
        />
        {t("documents.more_options", "Currency, language, tax options & design")}
      </button>
      {open && (
        <div className="mt-3 flex flex-col gap-3 rounded-lg bg-[var(--surface-2)] p-4">
          <FieldRow className="grid-cols-1 md:grid-cols-3">
            <DocumentTermsFields
              form={form}
              onChange={setForm}
              reference={kind !== "credit_note"}
            />
            <Field label={t("documents.design", "Design")}>
              <Select {...text(form, setForm, "theme")}>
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
    </>
  );
}

// The document's lines with the totals beneath them.
export function LinesCard(props: LinesWithTotalsProps) {
  return (
    <Card>
      <LinesWithTotals {...props} />
    </Card>
  );
}

// The notes and the footer printed on the document.
export function NotesCard({ form, setForm }: FormProps) {
  const { t } = useTranslation();
  return (
    <Card>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        <DocumentNotesFields form={form} onChange={setForm} rows={3} />
        <Field
          label={t("documents.footer", "Footer")}
          hint={t("documents.footer_hint", "Leave empty to use your default footer from Settings")}
          className="md:col-span-2"
        >
          <Input {...text(form, setForm, "footer")} />
        </Field>
      </div>
    </Card>
  );
}
