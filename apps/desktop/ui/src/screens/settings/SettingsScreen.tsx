import type { ComponentType } from "react";
import { useTranslation } from "react-i18next";
import { PageHeader } from "../../components/PageHeader";
import { navigate, useRoute } from "../../core/router";
import { mergeClasses } from "../../lib/mergeClasses";
import { BackupsTab } from "./BackupsTab";
import { BusinessTab } from "./BusinessTab";
import { EmailSettingsTab } from "./EmailSettingsTab";
import { InvoiceDesignTab } from "./InvoiceDesignTab";
import { NumberingTab } from "./NumberingTab";
import { PreferencesTab } from "./PreferencesTab";
import { TaxesTab } from "./TaxesTab";

export interface SettingsTab {
  id: string;
  // The translation key of the button and its English text.
  labelKey: string;
  label: string;
  content: ComponentType;
}

function tab(id: string, labelKey: string, label: string, content: ComponentType): SettingsTab {
  return { id, labelKey, label, content };
}

export const SETTINGS_TABS: SettingsTab[] = [
  tab("business", "settings.business", "Business", BusinessTab),
  tab("design", "settings.design", "Invoice design", InvoiceDesignTab),
  tab("taxes", "settings.taxes", "Taxes", TaxesTab),
  tab("numbering", "settings.numbering", "Numbering & defaults", NumberingTab),
  tab("email", "settings.email", "Email", EmailSettingsTab),
  tab("backups", "settings.backups", "Backups", BackupsTab),
  tab("preferences", "settings.preferences", "Preferences", PreferencesTab),
];

// The tab is part of the route, so any tab can be linked to; switching tabs replaces the
// history entry, so Back leaves the settings in one step however many tabs were seen.
export function SettingsScreen() {
  const { t } = useTranslation();
  const route = useRoute();
  const current = route.query.get("tab") || "business";
  const shown = SETTINGS_TABS.find((entry) => entry.id === current);
  const Content = shown?.content;
  return (
    <>
      <PageHeader title={t("nav.settings", "Settings")} />
      <div className="flex items-start gap-6">
        <nav
          aria-label={t("nav.settings", "Settings")}
          className="flex w-[180px] shrink-0 flex-col gap-0.5"
        >
          {SETTINGS_TABS.map((entry) => (
            <button
              key={entry.id}
              type="button"
              aria-current={entry === shown ? "page" : undefined}
              onClick={() => navigate(`/settings?tab=${entry.id}`, { replace: true })}
              className={mergeClasses(
                "rounded-lg px-3 py-2 text-left text-[13px] font-medium",
                "focus-visible:ring-2 focus-visible:ring-brand-500/40 focus-visible:outline-none",
                entry === shown
                  ? "bg-brand-50 text-brand-700 dark:bg-brand-500/15 dark:text-brand-300"
                  : "text-muted hover:bg-[var(--surface-2)] hover:text-[var(--text)]",
              )}
            >
              {t(entry.labelKey, entry.label)}
            </button>
          ))}
        </nav>
        {/* The space under a tab lets its closing save bar clear the toasts, which stand over
            the bottom right of the window: "Settings saved" must not cover the next save. */}
        <div className="min-w-0 flex-1 pb-20">{Content && <Content key={current} />}</div>
      </div>
    </>
  );
}
