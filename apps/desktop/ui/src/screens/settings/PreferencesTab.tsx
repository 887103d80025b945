import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../components/Button";
import { Card } from "../../components/Card";
import { Field, FieldRow } from "../../components/Field";
import { Select } from "../../components/Select";
import { Switch } from "../../components/Switch";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { checkForUpdates } from "../../core/updates";
import { SupportCard } from "../../frame/SupportCard";
import { LANGUAGES } from "../../i18n";

// Each choice is stored at once and takes effect through the start-up load; the controls
// show what was last loaded, so a refused choice leaves them as they were.
export function PreferencesTab() {
  const { t, i18n } = useTranslation();
  const { boot, reload, onError } = useApp();
  const [checking, setChecking] = useState(false);
  const settings = boot.app_settings ?? {};
  const language =
    typeof settings.ui_language === "string" && settings.ui_language !== ""
      ? settings.ui_language
      : i18n.language;
  const appearance =
    typeof settings.appearance === "string" && settings.appearance !== ""
      ? settings.appearance
      : "system";

  const store = async (key: string, value: unknown) => {
    try {
      await invokeCommand("set_app_setting", { key, value });
    } catch (error) {
      onError(error);
      return;
    }
    await reload();
  };

  const checkNow = async () => {
    setChecking(true);
    await checkForUpdates(true);
    setChecking(false);
  };

  return (
    <div className="flex flex-col gap-4">
      <Card title={t("prefs.appearance", "Appearance & language")}>
        <FieldRow>
          <Field
            label={t("onboarding.language", "App language")}
            hint={t("prefs.language_hint", "PDF language is set per customer.")}
          >
            <Select
              value={language}
              onChange={(event) => void store("ui_language", event.target.value)}
            >
              {LANGUAGES.map((entry) => (
                <option key={entry.code} value={entry.code}>
                  {entry.name}
                </option>
              ))}
            </Select>
          </Field>
          <Field label={t("prefs.theme", "Theme")}>
            <Select
              value={appearance}
              onChange={(event) => void store("appearance", event.target.value)}
            >
              <option value="system">{t("prefs.system", "Match system")}</option>
              <option value="light">{t("prefs.light", "Light")}</option>
              <option value="dark">{t("prefs.dark", "Dark")}</option>
            </Select>
          </Field>
        </FieldRow>
      </Card>

      <Card title={t("prefs.updates", "Updates")}>
        <Switch
          checked={settings.auto_update_check === true}
          onChange={(checked) => void store("auto_update_check", checked)}
          label={t("prefs.auto_update", "Check for updates automatically")}
          description={t(
            "prefs.auto_update_desc",
            "Off by default. When it is on, Tallyvane checks the release page for new versions at start-up. No data about you is sent.",
          )}
        />
        <div className="mt-4 flex items-center justify-between border-t border-app pt-3">
          <span className="text-[13px] text-muted">
            {t("prefs.version", "Version {{v}}", { v: boot.version })}
          </span>
          <Button size="sm" loading={checking} onClick={() => void checkNow()}>
            {t("prefs.check_now", "Check now")}
          </Button>
        </div>
      </Card>

      <SupportCard />

      <Card title={t("prefs.privacy", "Privacy")}>
        <p className="text-[13px] text-muted">
          {t(
            "prefs.privacy_desc",
            "Tallyvane stores everything on this computer. It connects to the internet only to send email through your own mail server and, when you turn it on, to check for updates.",
          )}
        </p>
      </Card>
    </div>
  );
}
