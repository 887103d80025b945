import { useTranslation } from "react-i18next";
import { Button } from "../../components/Button";

export interface SettingsSaveBarProps {
  onSave: () => void;
  busy?: boolean;
  dirty?: boolean;
}

// The one "Save changes" under a tab's cards: the submit button of the tab's `Form`.
export function SettingsSaveBar({ onSave, busy = false, dirty = true }: SettingsSaveBarProps) {
  const { t } = useTranslation();
  return (
    <div className="flex justify-end">
      <Button type="submit" variant="primary" loading={busy} disabled={!dirty} onClick={onSave}>
        {t("common.save_changes", "Save changes")}
      </Button>
    </div>
  );
}
