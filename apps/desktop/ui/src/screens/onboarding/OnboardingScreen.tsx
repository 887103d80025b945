import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useApp } from "../../core/AppProvider";
import { navigate, useRoute } from "../../core/router";
import { SupportChatButton } from "../../frame/SupportChatButton";
import { initialForm, withCountry, type BusinessForm } from "./businessForm";
import { DetailsStep } from "./DetailsStep";
import { useCreateBusiness } from "./useCreateBusiness";
import { WelcomeStep } from "./WelcomeStep";

export function OnboardingScreen() {
  const { t, i18n } = useTranslation();
  const { boot, ref } = useApp();
  const route = useRoute();
  // Adding needs a business to add to: without one, ?add=1 is a first run.
  const addMode = route.query.get("add") === "1" && boot.businesses.length > 0;
  const [step, setStep] = useState<"welcome" | "details">(addMode ? "details" : "welcome");
  const [form, setForm] = useState<BusinessForm>(() => initialForm(ref.presets));
  const { busy, create } = useCreateBusiness(!addMode, i18n.language);

  const change = (member: keyof BusinessForm, value: string) =>
    setForm((current) => ({ ...current, [member]: value }));
  const chooseCountry = (code: string) =>
    setForm((current) => withCountry(current, code, ref.presets));

  return (
    <div className="h-full overflow-y-auto bg-linear-to-br from-brand-50 via-[var(--bg)] to-blue-50 dark:from-slate-950 dark:via-[var(--bg)] dark:to-slate-900">
      {/* As wide as the currency and the format of the details step need side by side. */}
      <div className="mx-auto flex min-h-full max-w-3xl flex-col justify-center px-4 py-10">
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
          {step === "welcome" && !addMode ? (
            <WelcomeStep
              country={form.country}
              preset={ref.presets.find((preset) => preset.code === form.country)}
              onCountry={chooseCountry}
              onContinue={() => setStep("details")}
            />
          ) : (
            <DetailsStep
              form={form}
              onChange={change}
              onCountry={chooseCountry}
              addMode={addMode}
              busy={busy}
              onLeave={addMode ? () => navigate("/") : () => setStep("welcome")}
              onFinish={() => void create(form)}
            />
          )}
        </div>
      </div>
      <SupportChatButton />
    </div>
  );
}
