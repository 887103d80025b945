import { Archive, Plus, Upload, X } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { AddressFields, businessAddressMember } from "../../components/app/AddressFields";
import { Button } from "../../components/Button";
import { Card } from "../../components/Card";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { CurrencySelect } from "../../components/app/CurrencySelect";
import { Field, FieldRow } from "../../components/Field";
import { Form } from "../../components/Form";
import { IconButton } from "../../components/IconButton";
import { Input } from "../../components/Input";
import { LoadingBlock } from "../../components/LoadingBlock";
import { Select } from "../../components/Select";
import { Textarea } from "../../components/Textarea";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import type { BusinessInput } from "../../core/commands";
import type { Business } from "../../core/types";
import { openDialog } from "../../core/dialogs";
import { businessInput, formFromBusiness, type BusinessForm, type ExtraId } from "./businessInput";
import { SettingsSaveBar } from "./SettingsSaveBar";

const LOGO_FILTER = { name: "Image", extensions: ["png", "jpg", "jpeg", "svg", "webp", "gif"] };

// The logo, read again with every new record of the business; the image on view stays
// until the reply comes, and a reply that comes after a newer read is dropped.
function useLogo(business: Business): string | null {
  const [image, setImage] = useState<string | null>(null);
  useEffect(() => {
    const path = business.logo_path ?? "";
    if (path === "") {
      setImage(null);
      return;
    }
    let current = true;
    invokeCommand("read_file_data_url", { rel_path: path }).then(
      (url) => current && setImage(url),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [business]);
  return image;
}

export function BusinessTab() {
  const { business } = useApp();
  if (!business) return <LoadingBlock />;
  return <BusinessTabForm key={business.id} />;
}

function BusinessTabForm() {
  const { t } = useTranslation();
  const { boot, ref, businessId, reload, switchBusiness, onError } = useApp();
  const business = useApp().business!;
  const [form, setForm] = useState<BusinessForm>(() => formFromBusiness(business));
  const [saving, setSaving] = useState(false);
  const [archiving, setArchiving] = useState(false);
  const [confirmArchive, setConfirmArchive] = useState(false);

  // Every reload hands out a new record: the form follows it, unsaved edits and all.
  useEffect(() => setForm(formFromBusiness(business)), [business]);
  const logo = useLogo(business);

  const set = (member: keyof BusinessInput, value: unknown) =>
    setForm((old) => ({ ...old, [member]: value }));
  const text = (member: keyof BusinessInput) => ({
    value: String(form[member] ?? ""),
    onChange: (event: { target: { value: string } }) => set(member, event.target.value),
  });
  const setExtra = (index: number, change: Partial<ExtraId>) =>
    set(
      "extra_ids",
      form.extra_ids.map((entry, at) => (at === index ? { ...entry, ...change } : entry)),
    );

  const chooseLocale = (code: string) => {
    const locale = ref.locales.find((candidate) => candidate.code === code);
    setForm((old) => ({
      ...old,
      locale: code,
      ...(locale && { date_format: locale.date_format }),
    }));
  };

  const setLogo = async (sourcePath: string | null) => {
    try {
      await invokeCommand("set_business_logo", {
        business_id: businessId,
        source_path: sourcePath,
      });
      await reload();
    } catch (error) {
      onError(error);
    }
  };
  const chooseLogo = async () => {
    try {
      const path = await openDialog({ filters: [LOGO_FILTER] });
      if (path) await setLogo(path);
    } catch (error) {
      onError(error);
    }
  };

  const save = async () => {
    setSaving(true);
    try {
      await invokeCommand("update_business", {
        business_id: businessId,
        input: businessInput(form),
      });
      await reload();
      toast.success(t("settings.saved", "Settings saved"));
    } catch (error) {
      onError(error);
    } finally {
      setSaving(false);
    }
  };

  const archive = async () => {
    const next = boot.businesses.find((candidate) => candidate.id !== businessId);
    if (!next) return;
    setArchiving(true);
    try {
      await invokeCommand("archive_business", { business_id: businessId });
      await switchBusiness(next.id);
    } catch (error) {
      onError(error);
      setArchiving(false);
    }
  };

  const dateFormat = String(form.date_format ?? "");
  return (
    <Form className="flex flex-col gap-4">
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
              <Button onClick={() => void chooseLogo()}>
                <Upload aria-hidden className="size-4" />
                {logo
                  ? t("settings.change_logo", "Change")
                  : t("settings.upload_logo", "Upload logo")}
              </Button>
              {logo && (
                <Button variant="danger-ghost" onClick={() => void setLogo(null)}>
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

      <Card title={t("settings.business_details", "Business details")}>
        <div className="flex flex-col gap-4">
          <FieldRow>
            <Field label={t("business.name", "Business name")} required>
              <Input {...text("name")} />
            </Field>
            <Field
              label={t("business.legal_name", "Legal name")}
              hint={t("business.legal_name_hint", "If different from your trading name")}
            >
              <Input {...text("legal_name")} />
            </Field>
          </FieldRow>
          <FieldRow>
            <Field label={t("common.email", "Email")}>
              <Input type="email" {...text("email")} />
            </Field>
            <Field label={t("common.phone", "Phone")}>
              <Input {...text("phone")} />
            </Field>
          </FieldRow>
          {/* The cell beside the website stays empty: the address starts a row of its own. */}
          <FieldRow>
            <Field label={t("common.website", "Website")}>
              <Input {...text("website")} />
            </Field>
          </FieldRow>
          <AddressFields
            layout="form"
            value={(part) => String(form[businessAddressMember(part)] ?? "")}
            onChange={(part, value) => set(businessAddressMember(part), value)}
          />
        </div>
      </Card>

      <Card title={t("settings.tax_ids", "Tax & registration numbers")}>
        <div className="flex flex-col gap-3">
          <FieldRow>
            <Field label={t("settings.tax_id_label", "Label")}>
              <Input {...text("tax_id_label")} placeholder="VAT No." />
            </Field>
            <Field label={t("settings.tax_id_value", "Number")}>
              <Input {...text("tax_id")} />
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
            <Select
              value={String(form.locale ?? "")}
              onChange={(event) => chooseLocale(event.target.value)}
            >
              {ref.locales.map((locale) => (
                <option key={locale.code} value={locale.code}>
                  {locale.name}
                </option>
              ))}
            </Select>
          </Field>
          <Field label={t("settings.date_format", "Date format on PDFs")}>
            <Select {...text("date_format")}>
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
            {...text("payment_details")}
          />
        </Field>
      </Card>

      <SettingsSaveBar onSave={() => void save()} busy={saving} />

      {boot.businesses.length > 1 && (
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
            <Button variant="danger-ghost" onClick={() => setConfirmArchive(true)}>
              <Archive aria-hidden className="size-4" />
              {t("settings.archive_business", "Archive business")}
            </Button>
          </div>
        </Card>
      )}
      <ConfirmDialog
        open={confirmArchive}
        onOpenChange={setConfirmArchive}
        danger
        title={t("settings.archive_business", "Archive business")}
        description={t(
          "settings.archive_business_desc",
          "Hide this business. Its data stays in your database and backups.",
        )}
        confirmLabel={t("common.archive", "Archive")}
        cancelLabel={t("common.cancel", "Cancel")}
        loading={archiving}
        onConfirm={() => void archive()}
      />
    </Form>
  );
}
