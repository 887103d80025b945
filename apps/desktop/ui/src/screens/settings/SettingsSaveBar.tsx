import { useTranslation } from "react-i18next";
import { Button } from "../../components/Button";

export interface SettingsSaveBarProps {
  onSave: () => void;
  busy?: boolean;
  dirty?: boolean;
  // A field holds text that does not read: nothing may be saved until it does.
  disabled?: boolean;
}

// The one "Save changes" under a tab's cards: the submit button of the tab's `Form`.
export function SettingsSaveBar({
  onSave,
  busy = false,
  dirty = true,
  disabled = false,
}: SettingsSaveBarProps) {
  const { t } = useTranslation();
  return (
    <div className="flex justify-end">
      <Button
        type="submit"
        variant="primary"
        loading={busy}
        disabled={!dirty || disabled}
        onClick={onSave}
      >
        {t("common.save_changes", "Save changes")}
      </Button>
    </div>
  );
}
