import { useTranslation } from "react-i18next";
import { DATE_FIELD_WIDTH, DateField } from "./DateField";

export interface DateRangeFieldsProps {
  from: string;
  to: string;
  // Each field changes only its own bound; an emptied field gives "".
  onFromChange: (date: string) => void;
  onToChange: (date: string) => void;
}

// The two date fields of a list's filter bar, "From – To", named by their labels.
export function DateRangeFields({ from, to, onFromChange, onToChange }: DateRangeFieldsProps) {
  const { t } = useTranslation();
  const field = (label: string, value: string, onChange: (date: string) => void) => (
    <DateField
      className={DATE_FIELD_WIDTH}
      value={value}
      onChange={onChange}
      title={label}
      aria-label={label}
    />
  );
  // One piece, so that a bar that wraps never parts the dash from its dates.
  return (
    <div className="flex items-center gap-2">
      {field(t("common.from", "From"), from, onFromChange)}
      <span aria-hidden className="text-muted">
        –
      </span>
      {field(t("common.to", "To"), to, onToChange)}
    </div>
  );
}
