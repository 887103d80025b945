import { useState } from "react";
import { useTranslation } from "react-i18next";
import { AmountInput, useAmountMessage } from "../../components/AmountInput";
import { Button } from "../../components/Button";
import { Checkbox } from "../../components/Checkbox";
import { Field, FieldRow } from "../../components/Field";
import { Input } from "../../components/Input";
import { Modal } from "../../components/Modal";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import type { TaxInput, TaxRateRow } from "../../core/commands";
import { invalidateAllQueries } from "../../core/queries";

export type TaxRow = Pick<TaxRateRow, "id" | "name" | "rate" | "compound" | "is_default">;

export interface TaxDraft extends Required<TaxInput> {
  id?: number;
}

export const NEW_TAX: TaxDraft = { name: "", rate: "", compound: false, is_default: false };

export function draftOf(row: TaxRow): TaxDraft {
  return {
    id: row.id,
    name: row.name,
    rate: row.rate,
    compound: row.compound === 1,
    is_default: row.is_default === 1,
  };
}

export interface TaxRateDialogProps {
  start: TaxDraft;
  onClose: () => void;
}

// Mounted for one edit: closing drops what was typed.
export function TaxRateDialog({ start, onClose }: TaxRateDialogProps) {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
  const [draft, setDraft] = useState(start);
  const [saving, setSaving] = useState(false);
  const set = (change: Partial<TaxDraft>) => setDraft((old) => ({ ...old, ...change }));
  const rateError = useAmountMessage(draft.rate);

  const save = async () => {
    setSaving(true);
    try {
      await invokeCommand("save_tax", {
        business_id: businessId,
        id: draft.id ?? null,
        input: {
          name: draft.name,
          rate: draft.rate,
          compound: draft.compound,
          is_default: draft.is_default,
        },
      });
      invalidateAllQueries();
      onClose();
    } catch (error) {
      onError(error);
      setSaving(false);
    }
  };

  return (
    <Modal
      open
      onOpenChange={(open) => !open && onClose()}
      size="sm"
      title={
        draft.id === undefined ? t("taxes.add", "Add tax rate") : t("taxes.edit", "Edit tax rate")
      }
      footer={
        <>
          <Button onClick={onClose}>{t("common.cancel", "Cancel")}</Button>
          <Button
            type="submit"
            variant="primary"
            loading={saving}
            disabled={draft.name.trim() === "" || draft.rate === "" || rateError !== undefined}
            onClick={() => void save()}
          >
            {t("common.save", "Save")}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-3">
        <FieldRow className="grid-cols-[minmax(0,1fr)_120px]">
          <Field
            label={t("taxes.name", "Name")}
            hint={t("taxes.name_hint", "As printed on invoices, e.g. “VAT 20%” or “GST”")}
          >
            <Input value={draft.name} onChange={(event) => set({ name: event.target.value })} />
          </Field>
          <Field label={t("taxes.rate_pct", "Rate (%)")} error={rateError}>
            {/* Read as the amount fields read: a decimal comma where the business writes one. */}
            <AmountInput align="left" value={draft.rate} onChange={(rate) => set({ rate })} />
          </Field>
        </FieldRow>
        <Checkbox
          checked={draft.compound}
          onChange={(compound) => set({ compound })}
          label={t("taxes.compound_check", "Compound — calculated on the amount plus other taxes")}
        />
        <Checkbox
          checked={draft.is_default}
          onChange={(is_default) => set({ is_default })}
          label={t("taxes.default_check", "Apply to new line items by default")}
        />
        <p className="text-xs text-muted">
          {t("taxes.negative_hint", "Use a negative rate for withholding taxes (e.g. IRPF −15%).")}
        </p>
      </div>
    </Modal>
  );
}
