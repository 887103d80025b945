import { ArrowRight, ShieldCheck, WifiOff, type LucideIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { CountrySelect } from "../../components/app/CountrySelect";
import { Field } from "../../components/Field";
import { Select } from "../../components/Select";
import type { CountryPreset } from "../../core/types";
import { LANGUAGES, switchLanguage } from "../../i18n";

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

export interface WelcomeStepProps {
  country: string;
  preset: CountryPreset | undefined;
  onCountry: (code: string) => void;
  onContinue: () => void;
}

// The first run's opening step: the interface language, switched at once, and the country.
export function WelcomeStep({ country, preset, onCountry, onContinue }: WelcomeStepProps) {
  const { t, i18n } = useTranslation();
  return (
    <>
      <h2 className="text-lg font-bold">{t("onboarding.welcome", "Welcome to Tallyvane")}</h2>
      <p className="mt-1 text-[13px] text-muted">
        {t(
          "onboarding.intro",
          "Let's set up your business. It takes about a minute, and you can change everything later in Settings.",
        )}
      </p>
      <div className="mt-5 grid grid-cols-2 gap-3">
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
      </div>
      <div className="mt-5 grid grid-cols-2 gap-4">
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
          label={t("onboarding.country", "Where is your business based?")}
          hint={t("onboarding.country_hint", "Sets your currency, formats and common tax rates.")}
        >
          <CountrySelect value={country} onChange={onCountry} />
        </Field>
      </div>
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
        <Button variant="primary" size="lg" onClick={onContinue}>
          {t("common.continue", "Continue")}
          <ArrowRight aria-hidden className="size-4" />
        </Button>
      </div>
    </>
  );
}
