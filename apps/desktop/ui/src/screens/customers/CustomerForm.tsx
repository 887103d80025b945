import { counted } from "../../i18n";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { AddressFields } from "../../components/app/AddressFields";
import { toast } from "sonner";
import { Button } from "../../components/Button";
import { Checkbox } from "../../components/Checkbox";
import { CurrencySelect } from "../../components/app/CurrencySelect";
import { DocumentLanguageSelect } from "../../components/app/DocumentLanguageSelect";
import { Field, FieldRow } from "../../components/Field";
import { Input } from "../../components/Input";
import { Modal } from "../../components/Modal";
import { Tabs } from "../../components/Tabs";
import { Textarea } from "../../components/Textarea";
import { WholeNumberField } from "../../components/WholeNumberField";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { invalidateAllQueries } from "../../core/queries";
import { DAYS_OR_BLANK, wholeNumberReads } from "../../lib/wholeNumber";
import {
  addressMember,
  BLANK_CUSTOMER,
  customerInput,
  openingValues,
  type AddressPrefix,
  type Customer,
  type CustomerValues,
} from "./customer";

export interface CustomerFormProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  // The row to edit; none for a new customer.
  customer?: Customer | null;
  // Called with the saved customer's id once the cached lists have been discarded.
  onSaved?: (id: number) => void;
}

type Tab = "main" | "address" | "billing";
type TextMember = {
  [K in keyof typeof BLANK_CUSTOMER]: (typeof BLANK_CUSTOMER)[K] extends string ? K : never;
}[keyof typeof BLANK_CUSTOMER];

export function CustomerForm({ open, onOpenChange, customer = null, onSaved }: CustomerFormProps) {
  const { t } = useTranslation();
  const { business, businessId, onError } = useApp();
  const [values, setValues] = useState(() => openingValues(customer, business).values);
  const [sameAsBilling, setSameAsBilling] = useState(false);
  const [tab, setTab] = useState<Tab>("main");
  const [busy, setBusy] = useState(false);

  // Filled on opening, for another customer or for another business; a fresh copy of the
  // same row, after a save or an event, must not overwrite what is being typed. Filled
  // while rendering, so the dialog opens on the Details tab with its name field focused.
  const openedFor = open ? `${customer?.id ?? "new"}|${businessId}` : null;
  const [filledFor, setFilledFor] = useState<string | null>(null);
  if (openedFor !== filledFor) {
    setFilledFor(openedFor);
    if (openedFor !== null) {
      const start = openingValues(customer, business);
      setValues(start.values);
      setSameAsBilling(start.sameAsBilling);
      setTab("main");
    }
  }

  const text = (member: TextMember) => ({
    value: values[member] as string,
    onChange: (event: { target: { value: string } }) =>
      setValues((current) => ({ ...current, [member]: event.target.value })),
  });
  const set = (member: keyof CustomerValues, value: unknown) =>
    setValues((current) => ({ ...current, [member]: value }));

  const terms = values.payment_terms_days;
  const termsRead = wholeNumberReads(terms, DAYS_OR_BLANK);

  const save = async () => {
    if (values.name.trim() === "") {
      toast.error(t("customers.name_required", "Customer name is required"));
      return;
    }
    if (!termsRead) return;
    setBusy(true);
    try {
      const id = await invokeCommand("save_customer", {
        business_id: businessId,
        id: customer?.id ?? null,
        input: customerInput(values, sameAsBilling),
      });
      toast.success(
        customer
          ? t("customers.saved", "Customer saved")
          : t("customers.created", "Customer added"),
      );
      onOpenChange(false);
      await invalidateAllQueries();
      onSaved?.(id);
    } catch (error) {
      onError(error);
    } finally {
      setBusy(false);
    }
  };

  const addressBlock = (prefix: AddressPrefix) => (
    <div className="flex flex-col gap-4">
      <AddressFields
        layout="block"
        allowEmptyCountry
        value={(part) => values[addressMember(prefix, part)]}
        onChange={(part, text) => set(addressMember(prefix, part), text)}
      />
    </div>
  );

  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      size="lg"
      title={customer ? t("customers.edit", "Edit customer") : t("customers.new", "New customer")}
      footer={
        <>
          <Button onClick={() => onOpenChange(false)}>{t("common.cancel", "Cancel")}</Button>
          <Button
            type="submit"
            variant="primary"
            loading={busy}
            disabled={!termsRead}
            onClick={() => void save()}
          >
            {t("common.save", "Save")}
          </Button>
        </>
      }
    >
      <Tabs
        value={tab}
        onChange={(next) => setTab(next as Tab)}
        tabs={[
          { value: "main", label: t("customers.tab_details", "Details") },
          { value: "address", label: t("customers.tab_address", "Address") },
          { value: "billing", label: t("customers.tab_billing", "Billing preferences") },
        ]}
      />
      {tab === "main" && (
        <div className="flex flex-col gap-4">
          <FieldRow>
            <Field label={t("customers.name", "Name")} required>
              <Input {...text("name")} />
            </Field>
            <Field label={t("customers.company", "Company")}>
              <Input {...text("company")} />
            </Field>
          </FieldRow>
          <FieldRow>
            <Field label={t("common.email", "Email")}>
              <Input type="email" {...text("email")} />
            </Field>
            <Field
              label={t("customers.cc", "CC emails")}
              hint={t("customers.cc_hint", "Separate with commas")}
            >
              <Input {...text("cc_emails")} />
            </Field>
          </FieldRow>
          <FieldRow>
            <Field label={t("common.phone", "Phone")}>
              <Input {...text("phone")} />
            </Field>
            <Field label={t("common.website", "Website")}>
              <Input {...text("website")} />
            </Field>
          </FieldRow>
          <FieldRow>
            <Field
              label={t("customers.tax_id", "Customer tax ID")}
              hint={t("customers.tax_id_hint", "VAT / GST / company number shown on invoices")}
            >
              <Input {...text("tax_id")} />
            </Field>
          </FieldRow>
          <Field
            label={t("common.notes", "Notes")}
            hint={t("customers.notes_hint", "Private — never shown to the customer")}
          >
            <Textarea rows={2} {...text("notes")} />
          </Field>
        </div>
      )}
      {tab === "address" && (
        <div className="flex flex-col gap-4">
          <h3 className="text-xs font-bold tracking-wider text-muted uppercase">
            {t("customers.billing_address", "Billing address")}
          </h3>
          {addressBlock("billing")}
          <Checkbox
            checked={sameAsBilling}
            onChange={setSameAsBilling}
            label={t("customers.ship_same", "Shipping address is the same as billing")}
          />
          {!sameAsBilling && addressBlock("shipping")}
        </div>
      )}
      {tab === "billing" && (
        <div className="flex flex-col gap-4">
          <FieldRow>
            <Field
              label={t("common.currency", "Currency")}
              hint={t("customers.currency_hint", "Invoices for this customer use this currency")}
            >
              <CurrencySelect
                value={values.currency || business?.currency || "USD"}
                onChange={(code) => set("currency", code)}
              />
            </Field>
            <Field
              label={t("customers.language", "Document language")}
              hint={t(
                "customers.language_hint",
                "Language of PDFs and emails sent to this customer",
              )}
            >
              <DocumentLanguageSelect
                value={values.language || "en"}
                onChange={(code) => set("language", code)}
              />
            </Field>
          </FieldRow>
          <FieldRow>
            <WholeNumberField
              label={t("customers.terms", "Payment terms (days)")}
              hint={t(
                "customers.terms_hint",
                "Leave empty to use your default ({{n}} days)",
                counted(business?.payment_terms_days ?? 30),
              )}
              range={DAYS_OR_BLANK}
              value={terms === null ? "" : String(terms)}
              onChange={(text) => set("payment_terms_days", text === "" ? null : text)}
            />
          </FieldRow>
          <Checkbox
            checked={values.tax_exempt}
            onChange={(checked) => set("tax_exempt", checked)}
            label={t("customers.tax_exempt", "Tax exempt — don't charge tax to this customer")}
          />
        </div>
      )}
    </Modal>
  );
}
