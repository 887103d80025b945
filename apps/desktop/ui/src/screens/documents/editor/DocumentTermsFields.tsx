import { useTranslation } from "react-i18next";
import { CurrencySelect } from "../../../components/app/CurrencySelect";
import { DocumentLanguageSelect } from "../../../components/app/DocumentLanguageSelect";
import { Field } from "../../../components/Field";
import { Input } from "../../../components/Input";
import { Select } from "../../../components/Select";
import { Textarea } from "../../../components/Textarea";
import type { DocumentForm } from "./lines";

type TermsMember = "reference" | "currency" | "language" | "price_mode" | "notes" | "terms";

export interface DocumentTermsFieldsProps {
  form: Pick<DocumentForm, TermsMember>;
  onChange: (patch: Partial<DocumentForm>) => void;
  // A credit note holds its reference among its first fields instead.
  reference?: boolean;
  // Each field's place in its caller's grid.
  fieldClassName?: string;
}

// The terms a document is written on, the same for a document and a recurring
// invoice's template: reference, currency, document language and how prices are given.
export function DocumentTermsFields({
  form,
  onChange,
  reference = true,
  fieldClassName,
}: DocumentTermsFieldsProps) {
  const { t } = useTranslation();
  return (
    <>
      {reference && (
        <Field label={t("documents.reference", "Reference / PO number")} className={fieldClassName}>
          <Input
            value={form.reference}
            onChange={(event) => onChange({ reference: event.target.value })}
          />
        </Field>
      )}
      <Field label={t("common.currency", "Currency")} className={fieldClassName}>
        <CurrencySelect value={form.currency} onChange={(currency) => onChange({ currency })} />
      </Field>
      <Field label={t("customers.language", "Document language")} className={fieldClassName}>
        <DocumentLanguageSelect
          value={form.language}
          onChange={(language) => onChange({ language })}
        />
      </Field>
      <Field label={t("documents.prices", "Prices are")} className={fieldClassName}>
        <Select
          value={form.price_mode}
          onChange={(event) => onChange({ price_mode: event.target.value })}
        >
          <option value="exclusive">{t("documents.tax_exclusive", "Tax exclusive")}</option>
          <option value="inclusive">{t("documents.tax_inclusive", "Tax inclusive")}</option>
        </Select>
      </Field>
    </>
  );
}

// The texts printed with the document: notes to the customer and its terms.
export function DocumentNotesFields({
  form,
  onChange,
  rows,
}: Pick<DocumentTermsFieldsProps, "form" | "onChange"> & { rows: number }) {
  const { t } = useTranslation();
  return (
    <>
      <Field
        label={t("documents.notes", "Notes to customer")}
        hint={t("documents.notes_hint", "Shown on the PDF")}
      >
        <Textarea
          rows={rows}
          value={form.notes}
          onChange={(event) => onChange({ notes: event.target.value })}
        />
      </Field>
      <Field label={t("documents.terms_conditions", "Terms & conditions")}>
        <Textarea
          rows={rows}
          value={form.terms}
          onChange={(event) => onChange({ terms: event.target.value })}
        />
      </Field>
    </>
  );
}
