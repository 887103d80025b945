import { Check, ChevronsUpDown, Plus } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useApp } from "../core/AppProvider";
import { navigate } from "../core/router";
import { DropdownMenu, MenuItem, MenuSeparator } from "../components/DropdownMenu";

export function BusinessSwitcher() {
  const { t } = useTranslation();
  const { boot, business, switchBusiness } = useApp();
  const choose = (id: number) => {
    if (id === business?.id) return;
    // A failed switch leaves everything as it was, without a word.
    switchBusiness(id).catch(() => {});
  };
  return (
    // A long name is cut in the menu too, never widening it; the tooltip keeps it whole.
    <DropdownMenu
      align="start"
      className="max-w-72"
      trigger={
        <button
          type="button"
          data-testid="business-switcher"
          className="flex w-full min-w-0 items-center gap-2.5 rounded-lg p-1.5 text-left hover:bg-[var(--surface-2)]"
        >
          <img src="/logo.svg" alt="" width={32} height={32} className="shrink-0" />
          <span className="min-w-0 flex-1 truncate text-[13px] font-semibold">
            {business?.name ?? "Tallyvane"}
          </span>
          <ChevronsUpDown aria-hidden className="size-4 shrink-0 text-muted" />
        </button>
      }
    >
      {boot.businesses.map((entry) => (
        <MenuItem
          key={entry.id}
          label={entry.name}
          title={entry.name}
          icon={entry.id === business?.id ? <Check className="size-3.5" /> : <span />}
          onSelect={() => choose(entry.id)}
        />
      ))}
      <MenuSeparator />
      <MenuItem
        label={t("business.add", "Add business")}
        icon={<Plus className="size-3.5" />}
        onSelect={() => navigate("/onboarding?add=1")}
      />
    </DropdownMenu>
  );
}
