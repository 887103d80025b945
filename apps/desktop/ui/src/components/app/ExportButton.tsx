import { Download } from "lucide-react";
import { useTranslation } from "react-i18next";
import { exportCsv, type CsvExport } from "../../core/exportCsv";
import { Button } from "../Button";

export interface ExportButtonProps extends CsvExport {
  disabled?: boolean;
  // The button's text when it is not the plain "Export".
  label?: string;
}

// The lists' Export: the save dialog and the CSV file of `rows`, built only on a click.
export function ExportButton({ disabled, label, ...csv }: ExportButtonProps) {
  const { t } = useTranslation();
  return (
    <Button disabled={disabled} onClick={() => void exportCsv(csv)}>
      <Download aria-hidden className="size-4" />
      {label ?? t("common.export", "Export")}
    </Button>
  );
}
