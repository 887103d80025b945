import { ArrowRight } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../components/Button";
import { CountrySelect } from "../../components/CountrySelect";
import { CurrencySelect } from "../../components/CurrencySelect";
import { Field } from "../../components/Field";
import { Input } from "../../components/Input";
import { Select } from "../../components/Select";
import { Textarea } from "../../components/Textarea";
import { useApp } from "../../core/AppProvider";
import { mergeClasses } from "../../lib/mergeClasses";
import type { BusinessForm } from "./businessForm";

function Grid({ children, className }: { children: ReactNode; className?: string }) {
  return <div className={mergeClasses("grid grid-cols-2 gap-4", className)}>{children}</div>;
}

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
  const { ref } = useApp();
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
        <Grid className="mt-5">
          <Field label={t("onboarding.country", "Where is your business based?")}>
            <CountrySelect value={form.country} onChange={onCountry} />
          </Field>
        </Grid>
      )}
      <Grid className="mt-5">
        <Field label={t("business.name", "Business name")} required className="col-span-2">
          <Input {...text("name")} autoFocus placeholder="Acme Studio" />
        </Field>
        <Field label={t("common.email", "Email")}>
          <Input type="email" {...text("email")} />
        </Field>
        <Field label={t("common.phone", "Phone")}>
          <Input {...text("phone")} />
        </Field>
        <Field label={t("address.line1", "Address")} className="col-span-2">
          <Input {...text("address_line1")} />
        </Field>
        <Field label={t("address.city", "City")}>
          <Input {...text("city")} />
        </Field>
        <div className="grid grid-cols-2 items-end gap-3">
          <Field label={t("address.region", "State / Region")}>
            <Input {...text("region")} />
          </Field>
          <Field label={t("address.postal", "Postal code")}>
            <Input {...text("postal_code")} />
          </Field>
        </div>
        <Field
          label={form.tax_id_label || t("business.tax_id", "Tax ID")}
          hint={t("business.tax_id_hint", "Optional — VAT, GST, ABN, EIN…")}
        >
          <Input {...text("tax_id")} />
        </Field>
        <div className="grid grid-cols-2 items-end gap-3">
          <Field label={t("common.currency", "Currency")}>
            <CurrencySelect value={form.currency} onChange={(code) => onChange("currency", code)} />
          </Field>
          <Field label={t("business.locale", "Number & date format")}>
            <Select {...text("locale")}>
              {ref.locales.map((locale) => (
                <option key={locale.code} value={locale.code}>
                  {locale.name}
                </option>
              ))}
            </Select>
          </Field>
        </div>
        <Field
          label={t("business.payment_details", "Payment details")}
          hint={t(
            "business.payment_details_hint",
            "Bank details or payment instructions printed on invoices.",
          )}
          className="col-span-2"
        >
          <Textarea rows={2} {...text("payment_details")} />
        </Field>
      </Grid>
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
