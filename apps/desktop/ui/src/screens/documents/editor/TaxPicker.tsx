import * as Popover from "@radix-ui/react-popover";
import { useTranslation } from "react-i18next";
import { FIELD_CLASSES } from "../../../components/Input";
import { mergeClasses } from "../../../lib/mergeClasses";
import { TaxCheckboxes } from "../../items/TaxCheckboxes";
import type { TaxRate } from "../../items/item";

export interface TaxPickerProps {
  taxes: readonly TaxRate[];
  value: readonly string[];
  onChange: (value: string[]) => void;
}

// The names of the rates a line carries; ids no rate has are left out of the label but
// stay on the line.
export function taxLabel(taxes: readonly TaxRate[], value: readonly string[]): string {
  return value
    .map((id) => taxes.find((tax) => String(tax.id) === id)?.name)
    .filter((name): name is string => name !== undefined)
    .join(", ");
}

export function TaxPicker({ taxes, value, onChange }: TaxPickerProps) {
  const { t } = useTranslation();
  const label = taxLabel(taxes, value);
  return (
    <Popover.Root>
      <Popover.Trigger asChild>
        <button
          type="button"
          aria-label={t("lines.tax", "Tax")}
          className={mergeClasses(FIELD_CLASSES, "h-[34px] truncate text-left")}
        >
          {label || <span className="text-muted">{t("lines.no_tax", "No tax")}</span>}
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="end"
          sideOffset={4}
          className="surface z-50 w-56 rounded-xl border border-app p-3 shadow-lg"
        >
          {taxes.length === 0 ? (
            <p className="text-[12px] text-muted">
              {t("lines.no_taxes_defined", "No tax rates yet. Add them in Settings → Taxes.")}
            </p>
          ) : (
            <TaxCheckboxes
              taxes={taxes}
              value={value}
              onChange={onChange}
              className="flex-col"
              label={(tax) => (
                <span>
                  {tax.name}
                  {tax.compound ? (
                    <span className="text-muted"> ({t("taxes.compound", "compound")})</span>
                  ) : null}
                </span>
              )}
            />
          )}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
