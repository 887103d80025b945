import { useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { AmountInput, useAmountMessage } from "../../components/AmountInput";
import { Button } from "../../components/Button";
import { Field, FieldRow } from "../../components/Field";
import { Input } from "../../components/Input";
import { Modal } from "../../components/Modal";
import { Textarea } from "../../components/Textarea";
import { useBusinessCurrency } from "../../components/app/useBusinessCurrency";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { invalidateAllQueries, useCommandQuery } from "../../core/queries";
import { itemCanSave, itemInput, itemOpeningValues, type Item, type ItemValues } from "./item";
import { TaxCheckboxes } from "./TaxCheckboxes";

export interface ItemFormProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  // The row to edit; none for a new item.
  item?: Item | null;
}

type TextMember = "name" | "description" | "sku" | "unit";

export function ItemForm({ open, onOpenChange, item = null }: ItemFormProps) {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
  const currency = useBusinessCurrency();
  const taxes = useCommandQuery("list_taxes", { business_id: businessId });
  const [values, setValues] = useState<ItemValues>(() => itemOpeningValues(item, undefined));
  const [busy, setBusy] = useState(false);

  // Filled on opening, for another item or another business, never for a fresh copy of
  // the same row; filled while rendering, so the dialog opens with its name focused.
  const openedFor = open ? `${item?.id ?? "new"}|${businessId}` : null;
  const [filledFor, setFilledFor] = useState<string | null>(null);
  if (openedFor !== filledFor) {
    setFilledFor(openedFor);
    if (openedFor !== null) setValues(itemOpeningValues(item, taxes.data));
  }

  const text = (member: TextMember) => ({
    value: values[member],
    onChange: (event: { target: { value: string } }) =>
      setValues((current) => ({ ...current, [member]: event.target.value })),
  });

  const save = async () => {
    setBusy(true);
    try {
      await invokeCommand("save_item", {
        business_id: businessId,
        id: item?.id ?? null,
        input: itemInput(values),
      });
      void invalidateAllQueries();
      toast.success(t("items.saved", "Item saved"));
      onOpenChange(false);
    } catch (error) {
      onError(error);
    } finally {
      setBusy(false);
    }
  };

  const activeTaxes = taxes.data ?? [];
  const priceError = useAmountMessage(values.unit_price, currency);
  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      title={item ? t("items.edit", "Edit item") : t("items.new", "New item")}
      footer={
        <>
          <Button onClick={() => onOpenChange(false)}>{t("common.cancel", "Cancel")}</Button>
          <Button
            type="submit"
            variant="primary"
            loading={busy}
            disabled={!itemCanSave(values, currency)}
            onClick={() => void save()}
          >
            {t("common.save", "Save")}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        <Field label={t("items.name", "Name")} required>
          <Input {...text("name")} />
        </Field>
        <Field label={t("items.description", "Description")}>
          <Textarea rows={2} {...text("description")} />
        </Field>
        {/* Four tracks: the price takes the first column, unit and SKU share the second. */}
        <FieldRow className="grid-cols-4">
          <Field
            label={t("items.price", "Unit price ({{c}})", { c: currency })}
            className="col-span-2"
            error={priceError}
          >
            <AmountInput
              currency={currency}
              value={values.unit_price}
              onChange={(price) => setValues((current) => ({ ...current, unit_price: price }))}
            />
          </Field>
          <Field label={t("items.unit", "Unit")} hint={t("items.unit_hint", "e.g. hrs, pcs, kg")}>
            <Input {...text("unit")} />
          </Field>
          <Field label={t("items.sku", "SKU / code")}>
            <Input {...text("sku")} />
          </Field>
        </FieldRow>
        {activeTaxes.length > 0 && (
          <fieldset>
            <legend className="mb-1.5 text-xs font-medium text-muted">
              {t("items.default_taxes", "Default taxes")}
            </legend>
            <TaxCheckboxes
              taxes={activeTaxes}
              value={values.tax_ids}
              onChange={(ids) => setValues((current) => ({ ...current, tax_ids: ids }))}
            />
          </fieldset>
        )}
      </div>
    </Modal>
  );
}
