import { Mail } from "lucide-react";
import { useTranslation } from "react-i18next";
import { SUPPORT } from "../config";
import { useRoute } from "../core/router";
import { mergeClasses } from "../lib/mergeClasses";
import { BusinessSwitcher } from "./BusinessSwitcher";
import { activeSegment, NAV_GROUPS, SETTINGS_ENTRY, type NavEntry } from "./nav";
import { useSupportLinks } from "./useSupportLinks";

function NavLink({ entry, active }: { entry: NavEntry; active: boolean }) {
  const { t } = useTranslation();
  const Icon = entry.icon;
  return (
    <a
      href={"#" + entry.to}
      aria-current={active ? "page" : undefined}
      className={mergeClasses(
        "flex items-center gap-2.5 rounded-lg px-2.5 py-1.5 text-[13px] font-medium",
        active
          ? "bg-brand-50 text-brand-700 dark:bg-brand-500/15 dark:text-brand-300"
          : "text-muted hover:bg-[var(--surface-2)]",
      )}
    >
      <Icon aria-hidden className="size-4 shrink-0" />
      <span className="truncate">{t(entry.labelKey, entry.label)}</span>
    </a>
  );
}

export function Sidebar() {
  const { t } = useTranslation();
  const route = useRoute();
  const { email } = useSupportLinks();
  const segment = activeSegment(route);
  return (
    <aside className="surface flex w-[232px] shrink-0 flex-col border-r border-app">
      <div className="p-3">
        <BusinessSwitcher />
      </div>
      <nav className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-3 pb-3">
        {NAV_GROUPS.map((group, index) => (
          <div key={index} className="flex flex-col gap-0.5">
            {group.headingKey && (
              <div className="px-2.5 pb-1 text-[10.5px] font-bold tracking-wider text-muted uppercase">
                {t(group.headingKey, group.heading ?? "")}
              </div>
            )}
            {group.entries.map((entry) => (
              <NavLink key={entry.to} entry={entry} active={entry.match.includes(segment)} />
            ))}
          </div>
        ))}
      </nav>
      <div className="flex flex-col gap-0.5 border-t border-app p-3">
        <NavLink entry={SETTINGS_ENTRY} active={SETTINGS_ENTRY.match.includes(segment)} />
        <button
          type="button"
          onClick={email}
          title={t("support.email", "Email support")}
          className="flex min-w-0 items-center gap-2.5 rounded-lg px-2.5 py-1.5 text-left text-xs text-muted hover:bg-[var(--surface-2)]"
        >
          <Mail aria-hidden className="size-4 shrink-0" />
          <span className="truncate">{SUPPORT.email}</span>
        </button>
      </div>
    </aside>
  );
}
