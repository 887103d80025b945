import { Archive, Plus, Upload, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import { AddressFields, businessAddressMember } from "../../components/app/AddressFields";
import { Button } from "../../components/Button";
import { Card } from "../../components/Card";
import { CurrencySelect } from "../../components/app/CurrencySelect";
import { Field, FieldRow } from "../../components/Field";
import { IconButton } from "../../components/IconButton";
import { Input } from "../../components/Input";
import { LocaleSelect } from "../../components/app/LocaleSelect";
import { Select } from "../../components/Select";
import { Textarea } from "../../components/Textarea";
import { useApp } from "../../core/AppProvider";
import type { BusinessInput } from "../../core/commands";
import type { BusinessForm, ExtraId } from "./businessInput";

export interface BusinessFormProps {
  form: BusinessForm;
  set: (member: keyof BusinessInput, value: unknown) => void;
}

// An input's value and change handler for one of the form's members.
function text({ form, set }: BusinessFormProps, member: keyof BusinessInput) {
  return {
    value: String(form[member] ?? ""),
    onChange: (event: { target: { value: string } }) => set(member, event.target.value),
  };
}

export interface LogoCardProps {
  logo: string | null;
  onChoose: () => void;
  onRemove: () => void;
}

// The most room the logo takes in the card (the image's max-w-36 and max-h-16), in CSS
// pixels: the program draws it to fit this, at the screen's own pixels.
export const LOGO_SHOWN = { width: 144, height: 64 };

export function LogoCard({ logo, onChoose, onRemove }: LogoCardProps) {
  const { t } = useTranslation();
  return (
    <Card title={t("settings.logo", "Logo")}>
      <div className="flex items-center gap-4">
        <div className="flex h-20 w-40 shrink-0 items-center justify-center rounded-lg border border-dashed border-app">
          {logo ? (
            <img
              src={logo}
              alt={t("settings.logo", "Logo")}
              className="max-h-16 max-w-36 object-contain"
            />
          ) : (
            <span className="text-xs text-muted">{t("settings.no_logo", "No logo")}</span>
          )}
        </div>
        <div className="flex flex-col items-start gap-2">
          <div className="flex gap-2">
            <Button onClick={onChoose}>
              <Upload aria-hidden className="size-4" />
              {logo
                ? t("settings.change_logo", "Change")
                : t("settings.upload_logo", "Upload logo")}
            </Button>
            {logo && (
              <Button variant="danger-ghost" onClick={onRemove}>
                {t("common.remove", "Remove")}
              </Button>
            )}
          </div>
          <p className="text-xs text-muted">
            {t("settings.logo_hint", "PNG or SVG with a transparent background works best.")}
          </p>
        </div>
      </div>
    </Card>
  );
}

export function DetailsCard(props: BusinessFormProps) {
  const { t } = useTranslation();
  const { form, set } = props;
  return (
    <Card title={t("settings.business_details", "Business details")}>
      <div className="flex flex-col gap-4">
        <FieldRow>
          <Field label={t("business.name", "Business name")} required>
            <Input {...text(props, "name")} />
          </Field>
          <Field
            label={t("business.legal_name", "Legal name")}
            hint={t("business.legal_name_hint", "If different from your trading name")}
          >
            <Input {...text(props, "legal_name")} />
          </Field>
        </FieldRow>
        <FieldRow>
          <Field label={t("common.email", "Email")}>
            <Input type="email" {...text(props, "email")} />
          </Field>
          <Field label={t("common.phone", "Phone")}>
            <Input {...text(props, "phone")} />
          </Field>
        </FieldRow>
        {/* The cell beside the website stays empty: the address starts a row of its own. */}
        <FieldRow>
          <Field label={t("common.website", "Website")}>
            <Input {...text(props, "website")} />
          </Field>
        </FieldRow>
        <AddressFields
          layout="form"
          value={(part) => String(form[businessAddressMember(part)] ?? "")}
          onChange={(part, value) => set(businessAddressMember(part), value)}
        />
      </div>
    </Card>
  );
}

// The main tax number and any others the business prints.
export function TaxIdsCard(props: BusinessFormProps) {
  const { t } = useTranslation();
  const { form, set } = props;
  const setExtra = (index: number, change: Partial<ExtraId>) =>
    set(
      "extra_ids",
      form.extra_ids.map((entry, at) => (at === index ? { ...entry, ...change } : entry)),
    );
  return (
    <Card title={t("settings.tax_ids", "Tax & registration numbers")}>
      <div className="flex flex-col gap-3">
        <FieldRow>
          <Field label={t("settings.tax_id_label", "Label")}>
            <Input {...text(props, "tax_id_label")} placeholder="VAT No." />
          </Field>
          <Field label={t("settings.tax_id_value", "Number")}>
            <Input {...text(props, "tax_id")} />
          </Field>
        </FieldRow>
        {form.extra_ids.map((entry, index) => (
          <div key={index} className="grid grid-cols-2 gap-x-4">
            <Input
              aria-label={t("settings.tax_id_label", "Label")}
              placeholder={t("settings.tax_id_label", "Label")}
              value={entry.label ?? ""}
              onChange={(event) => setExtra(index, { label: event.target.value })}
            />
            <div className="flex gap-2">
              <Input
                aria-label={t("settings.tax_id_value", "Number")}
                placeholder={t("settings.tax_id_value", "Number")}
                value={entry.value ?? ""}
                onChange={(event) => setExtra(index, { value: event.target.value })}
              />
              <IconButton
                label={t("common.remove", "Remove")}
                icon={<X aria-hidden />}
                className="size-[34px]"
                onClick={() =>
                  set(
                    "extra_ids",
                    form.extra_ids.filter((_, at) => at !== index),
                  )
                }
              />
            </div>
          </div>
        ))}
        <div>
          <Button
            variant="link"
            onClick={() => set("extra_ids", [...form.extra_ids, { label: "", value: "" }])}
          >
            <Plus aria-hidden className="size-4" />
            {t("settings.add_id", "Add another number (company reg., GSTIN…)")}
          </Button>
        </div>
      </div>
    </Card>
  );
}

export function RegionalCard(props: BusinessFormProps & { chooseLocale: (code: string) => void }) {
  const { t } = useTranslation();
  const { ref } = useApp();
  const { form, set, chooseLocale } = props;
  const dateFormat = String(form.date_format ?? "");
  return (
    <Card title={t("settings.regional", "Currency & formats")}>
      {/* A third of the row cuts the currency and the format below the widest windows:
          there the date format goes to a second row. */}
      <div className="grid grid-cols-2 items-end gap-x-4 gap-y-3 xl:grid-cols-3">
        <Field label={t("settings.default_currency", "Default currency")}>
          <CurrencySelect
            value={String(form.currency ?? "")}
            onChange={(code) => set("currency", code)}
          />
        </Field>
        <Field label={t("business.locale", "Number & date format")}>
          <LocaleSelect value={String(form.locale ?? "")} onChange={chooseLocale} />
        </Field>
        <Field label={t("settings.date_format", "Date format on PDFs")}>
          <Select {...text(props, "date_format")}>
            {!ref.date_formats.includes(dateFormat) && (
              <option value={dateFormat}>{dateFormat || t("common.none", "—")}</option>
            )}
            {ref.date_formats.map((pattern) => (
              <option key={pattern} value={pattern}>
                {pattern}
              </option>
            ))}
          </Select>
        </Field>
      </div>
    </Card>
  );
}

export function PaymentDetailsCard(props: BusinessFormProps) {
  const { t } = useTranslation();
  return (
    <Card title={t("business.payment_details", "Payment details")}>
      <Field
        hint={t(
          "business.payment_details_hint",
          "Bank details or payment instructions printed on invoices.",
        )}
      >
        <Textarea
          rows={3}
          aria-label={t("business.payment_details", "Payment details")}
          placeholder={t(
            "settings.payment_details_ph",
            "Bank name, account number, IBAN/SWIFT, PayPal, Pix key…",
          )}
          {...text(props, "payment_details")}
        />
      </Field>
    </Card>
  );
}

export function DangerZoneCard({ onArchive }: { onArchive: () => void }) {
  const { t } = useTranslation();
  return (
    <Card
      title={t("settings.danger", "Danger zone")}
      className="border-red-200 dark:border-red-900/60"
    >
      <div className="flex items-center justify-between gap-4">
        <p className="text-[13px] text-muted">
          {t(
            "settings.archive_business_desc",
            "Hide this business. Its data stays in your database and backups.",
          )}
        </p>
        <Button variant="danger-ghost" onClick={onArchive}>
          <Archive aria-hidden className="size-4" />
          {t("settings.archive_business", "Archive business")}
        </Button>
      </div>
    </Card>
  );
}
