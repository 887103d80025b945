import { ArrowRight } from "lucide-react";
import { useTranslation } from "react-i18next";
import { AddressFields, businessAddressMember } from "../../components/app/AddressFields";
import { Button } from "../../components/Button";
import { CountrySelect } from "../../components/app/CountrySelect";
import { CurrencySelect } from "../../components/app/CurrencySelect";
import { Field, FieldRow } from "../../components/Field";
import { Input } from "../../components/Input";
import { LocaleSelect } from "../../components/app/LocaleSelect";
import { Textarea } from "../../components/Textarea";
import type { BusinessForm } from "./businessForm";

export interface DetailsStepProps {
  form: BusinessForm;
  onChange: (member: keyof BusinessForm, value: string) => void;
  onCountry: (code: string) => void;
  // The add mode asks for the country here and leaves by Cancel; the first run goes Back.
  addMode: boolean;
  busy: boolean;
  onLeave: () => void;
  onFinish: () => void;
}

export function DetailsStep({
  form,
  onChange,
  onCountry,
  addMode,
  busy,
  onLeave,
  onFinish,
}: DetailsStepProps) {
  const { t } = useTranslation();
  const text = (member: keyof BusinessForm) => ({
    value: form[member],
    onChange: (event: { target: { value: string } }) => onChange(member, event.target.value),
  });
  return (
    <>
      <h2 className="text-lg font-bold">{t("onboarding.details", "Your business details")}</h2>
      <p className="mt-1 text-[13px] text-muted">
        {t("onboarding.details_help", "These appear on your invoices.")}
      </p>
      {addMode && (
        <FieldRow className="mt-5">
          <Field label={t("onboarding.country", "Where is your business based?")}>
            <CountrySelect value={form.country} onChange={onCountry} />
          </Field>
        </FieldRow>
      )}
      <div className="mt-5 flex flex-col gap-4">
        <Field label={t("business.name", "Business name")} required>
          <Input {...text("name")} autoFocus placeholder="Acme Studio" />
        </Field>
        <FieldRow>
          <Field label={t("common.email", "Email")}>
            <Input type="email" {...text("email")} />
          </Field>
          <Field label={t("common.phone", "Phone")}>
            <Input {...text("phone")} />
          </Field>
        </FieldRow>
        <AddressFields
          layout="form"
          parts={["line1", "city", "region", "postal_code"]}
          value={(part) => form[businessAddressMember(part)]}
          onChange={(part, value) => onChange(businessAddressMember(part), value)}
        />
        {/* Half a row cuts the chosen currency and format: the selects take the room. */}
        <FieldRow className="grid-cols-[minmax(0,2fr)_minmax(0,3fr)_minmax(0,3fr)] gap-x-3">
          <Field
            label={form.tax_id_label || t("business.tax_id", "Tax ID")}
            hint={t("business.tax_id_hint", "Optional — VAT, GST, ABN, EIN…")}
          >
            <Input {...text("tax_id")} />
          </Field>
          <Field label={t("common.currency", "Currency")}>
            <CurrencySelect value={form.currency} onChange={(code) => onChange("currency", code)} />
          </Field>
          <Field label={t("business.locale", "Number & date format")}>
            <LocaleSelect value={form.locale} onChange={(code) => onChange("locale", code)} />
          </Field>
        </FieldRow>
        <Field
          label={t("business.payment_details", "Payment details")}
          hint={t(
            "business.payment_details_hint",
            "Bank details or payment instructions printed on invoices.",
          )}
        >
          <Textarea rows={2} {...text("payment_details")} />
        </Field>
      </div>
      <div className="mt-6 flex items-center justify-between">
        <Button variant="ghost" onClick={onLeave}>
          {addMode ? t("common.cancel", "Cancel") : t("common.back", "Back")}
        </Button>
        <Button
          variant="primary"
          size="lg"
          disabled={form.name.trim() === ""}
          loading={busy}
          onClick={onFinish}
        >
          {t("onboarding.finish", "Start invoicing")}
          <ArrowRight aria-hidden className="size-4" />
        </Button>
      </div>
    </>
  );
}
