import { ArrowRight, ShieldCheck, WifiOff, type LucideIcon } from "lucide-react";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { CountrySelect } from "../../components/CountrySelect";
import { CurrencySelect } from "../../components/CurrencySelect";
import { Field } from "../../components/Field";
import { Input } from "../../components/Input";
import { Select } from "../../components/Select";
import { SupportChatButton } from "../../frame/SupportChatButton";
import { Textarea } from "../../components/Textarea";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { navigate, useRoute } from "../../core/router";
import { LANGUAGES, switchLanguage } from "../../i18n";
import { mergeClasses } from "../../lib/mergeClasses";
import { initialForm, withCountry, type BusinessForm } from "./businessForm";

function FeatureTile({
  icon: Icon,
  title,
  text,
}: {
  icon: LucideIcon;
  title: string;
  text: string;
}) {
  return (
    <div className="flex gap-3 rounded-xl border border-app p-3">
      <Icon aria-hidden className="mt-0.5 size-5 shrink-0 text-brand-600 dark:text-brand-300" />
      <div>
        <div className="text-[13px] font-bold">{title}</div>
        <div className="text-xs text-muted">{text}</div>
      </div>
    </div>
  );
}

function Grid({ children, className }: { children: ReactNode; className?: string }) {
  return <div className={mergeClasses("grid grid-cols-2 gap-4", className)}>{children}</div>;
}

export function OnboardingScreen() {
  const { t, i18n } = useTranslation();
  const { boot, ref, reload, onError } = useApp();
  const route = useRoute();
  const addMode = route.query.get("add") === "1" && boot.businesses.length > 0;
  const [step, setStep] = useState(addMode ? 1 : 0);
  const [form, setForm] = useState<BusinessForm>(() => initialForm(ref.presets));
  const [busy, setBusy] = useState(false);

  const set = (member: keyof BusinessForm) => (value: string) =>
    setForm((current) => ({ ...current, [member]: value }));
  const text = (member: keyof BusinessForm) => ({
    value: form[member],
    onChange: (event: { target: { value: string } }) => set(member)(event.target.value),
  });
  const chooseCountry = (code: string) =>
    setForm((current) => withCountry(current, code, ref.presets));
  const preset = ref.presets.find((entry) => entry.code === form.country);
  const countryLabel = t("onboarding.country", "Where is your business based?");

  const finish = async () => {
    if (form.name.trim() === "") return;
    const firstRun = !addMode;
    setBusy(true);
    try {
      const id = await invokeCommand<number>("create_business", {
        input: form,
        apply_preset: true,
      });
      await invokeCommand("set_app_setting", { key: "active_business_id", value: id });
      if (firstRun) {
        await invokeCommand("set_app_setting", { key: "ui_language", value: i18n.language });
      }
    } catch (error) {
      onError(error);
      setBusy(false);
      return;
    }
    // Busy until the new business is on screen: a second press while the reload runs
    // would create another business.
    try {
      await reload();
      navigate("/", { replace: true });
    } finally {
      setBusy(false);
    }
  };

  const welcome = (
    <>
      <h2 className="text-lg font-bold">{t("onboarding.welcome", "Welcome to Tallyvane")}</h2>
      <p className="mt-1 text-[13px] text-muted">
        {t(
          "onboarding.intro",
          "Let's set up your business. It takes about a minute, and you can change everything later in Settings.",
        )}
      </p>
      <Grid className="mt-5 gap-3">
        <FeatureTile
          icon={WifiOff}
          title={t("onboarding.p1", "Works offline")}
          text={t("onboarding.p1d", "Your data is stored only on this computer.")}
        />
        <FeatureTile
          icon={ShieldCheck}
          title={t("onboarding.p2", "Private")}
          text={t("onboarding.p2d", "No accounts, no cloud, no tracking.")}
        />
      </Grid>
      <Grid className="mt-5">
        <Field label={t("onboarding.language", "App language")}>
          <Select
            value={i18n.language}
            onChange={(event) => void switchLanguage(event.target.value)}
          >
            {LANGUAGES.map((language) => (
              <option key={language.code} value={language.code}>
                {language.name}
              </option>
            ))}
          </Select>
        </Field>
        <Field
          label={countryLabel}
          hint={t("onboarding.country_hint", "Sets your currency, formats and common tax rates.")}
        >
          <CountrySelect value={form.country} onChange={chooseCountry} />
        </Field>
      </Grid>
      {preset && preset.taxes.length > 0 && (
        <div className="mt-4 rounded-lg bg-[var(--surface-2)] p-3" data-testid="preset-taxes">
          <div className="mb-2 text-xs text-muted">
            {t("onboarding.taxes_added", "These tax rates will be added (you can edit them):")}
          </div>
          <div className="flex flex-wrap gap-1.5">
            {preset.taxes.map((tax, index) => (
              <Badge key={index} color="blue">
                {tax.name}
              </Badge>
            ))}
          </div>
        </div>
      )}
      <div className="mt-6 flex justify-end">
        <Button variant="primary" size="lg" onClick={() => setStep(1)}>
          {t("common.continue", "Continue")}
          <ArrowRight aria-hidden className="size-4" />
        </Button>
      </div>
    </>
  );

  const details = (
    <>
      <h2 className="text-lg font-bold">{t("onboarding.details", "Your business details")}</h2>
      <p className="mt-1 text-[13px] text-muted">
        {t("onboarding.details_help", "These appear on your invoices.")}
      </p>
      {addMode && (
        <Grid className="mt-5">
          <Field label={countryLabel}>
            <CountrySelect value={form.country} onChange={chooseCountry} />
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
            <CurrencySelect value={form.currency} onChange={set("currency")} />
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
        {addMode ? (
          <Button variant="ghost" onClick={() => navigate("/")}>
            {t("common.cancel", "Cancel")}
          </Button>
        ) : (
          <Button variant="ghost" onClick={() => setStep(0)}>
            {t("common.back", "Back")}
          </Button>
        )}
        <Button
          variant="primary"
          size="lg"
          disabled={form.name.trim() === ""}
          loading={busy}
          onClick={() => void finish()}
        >
          {t("onboarding.finish", "Start invoicing")}
          <ArrowRight aria-hidden className="size-4" />
        </Button>
      </div>
    </>
  );

  return (
    <div className="h-full overflow-y-auto bg-linear-to-br from-brand-50 via-[var(--bg)] to-blue-50 dark:from-slate-950 dark:via-[var(--bg)] dark:to-slate-900">
      <div className="mx-auto flex min-h-full max-w-2xl flex-col justify-center px-4 py-10">
        <div className="mb-5 flex items-center gap-3">
          <img src="/logo.svg" alt="" width={40} height={40} />
          <div>
            <div className="text-lg font-bold">Tallyvane</div>
            <div className="text-[13px] text-muted">
              {addMode
                ? t("onboarding.add_title", "Add another business")
                : t("onboarding.tagline", "Invoicing that lives on your computer")}
            </div>
          </div>
        </div>
        <div className="surface rounded-2xl border border-app p-7 shadow-xl">
          {step === 0 && !addMode ? welcome : details}
        </div>
      </div>
      <SupportChatButton />
    </div>
  );
}
