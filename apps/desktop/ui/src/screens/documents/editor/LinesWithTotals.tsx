import { LineRows, type LineRowsProps } from "./LineRows";
import type { DocumentForm } from "./lines";
import { TotalsPanel, type TotalsPanelProps } from "./TotalsPanel";

export interface LinesWithTotalsProps
  extends
    Pick<LineRowsProps, "lines" | "setLines" | "taxes" | "totals" | "defaultTaxIds">,
    Pick<TotalsPanelProps, "error"> {
  form: DocumentForm;
  setForm: (patch: Partial<DocumentForm>) => void;
}

// The lines with the totals beneath them: a document's, and the invoice a recurring
// profile makes.
export function LinesWithTotals({
  form,
  setForm,
  lines,
  setLines,
  taxes,
  totals,
  error,
  defaultTaxIds,
}: LinesWithTotalsProps) {
  return (
    <>
      <LineRows
        lines={lines}
        setLines={setLines}
        taxes={taxes}
        currency={form.currency}
        totals={totals}
        defaultTaxIds={defaultTaxIds}
      />
      <div className="mt-4 border-t border-app pt-4">
        <TotalsPanel totals={totals} error={error} form={form} onChange={setForm} taxes={taxes} />
      </div>
    </>
  );
}
