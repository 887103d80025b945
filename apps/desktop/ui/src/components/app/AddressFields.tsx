import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { CountrySelect } from "./CountrySelect";
import { Field, FieldRow } from "../Field";
import { Input } from "../Input";

export const ADDRESS_PARTS = [
  "line1",
  "line2",
  "city",
  "region",
  "postal_code",
  "country",
] as const;
export type AddressPart = (typeof ADDRESS_PARTS)[number];

// The member of a business row that holds `part`: its lines are address_line1 and _line2.
export function businessAddressMember(part: AddressPart) {
  return part === "line1" || part === "line2" ? (`address_${part}` as const) : part;
}

export interface AddressFieldsProps {
  // The text of each part, and the change of one; the owner maps parts to its own members.
  value: (part: AddressPart) => string;
  onChange: (part: AddressPart, text: string) => void;
  // The parts asked for, in their fixed order whatever the order given.
  parts?: readonly AddressPart[];
  // "block": each address line the full width, then city beside region and postal code
  // beside country (an address of its own, as a customer's).
  // "form": the lines side by side (one alone takes the row), then the city beside region
  // and postal code sharing one cell, then the country (among a business's details).
  layout: "block" | "form";
  // The country may be left unset.
  allowEmptyCountry?: boolean;
}

// The address fields of a form, for its rows of two columns: the caller's column stacks
// them with its own gap.
export function AddressFields({
  value,
  onChange,
  parts = ADDRESS_PARTS,
  layout,
  allowEmptyCountry = false,
}: AddressFieldsProps) {
  const { t } = useTranslation();
  const asked = new Set(parts);
  const text = (part: AddressPart) => (
    <Input value={value(part)} onChange={(event) => onChange(part, event.target.value)} />
  );
  const fields: Record<AddressPart, { label: string; control: () => ReactNode }> = {
    line1: { label: t("address.line1", "Address"), control: () => text("line1") },
    line2: { label: t("address.line2", "Address line 2"), control: () => text("line2") },
    city: { label: t("address.city", "City"), control: () => text("city") },
    region: { label: t("address.region", "State / Region"), control: () => text("region") },
    postal_code: { label: t("address.postal", "Postal code"), control: () => text("postal_code") },
    country: {
      label: t("address.country", "Country"),
      control: () => (
        <CountrySelect
          allowEmpty={allowEmptyCountry}
          value={value("country")}
          onChange={(code) => onChange("country", code)}
        />
      ),
    },
  };
  const field = (part: AddressPart, className?: string) =>
    asked.has(part) && (
      <Field key={part} label={fields[part].label} className={className}>
        {fields[part].control()}
      </Field>
    );
  const any = (members: AddressPart[]) => members.some((part) => asked.has(part));
  const pair = (first: AddressPart, second: AddressPart) =>
    any([first, second]) && (
      <FieldRow>
        {field(first)}
        {field(second)}
      </FieldRow>
    );

  if (layout === "block")
    return (
      <>
        {field("line1")}
        {field("line2")}
        {pair("city", "region")}
        {pair("postal_code", "country")}
      </>
    );
  return (
    <>
      {asked.has("line1") && asked.has("line2") ? (
        pair("line1", "line2")
      ) : (
        <>
          {field("line1")}
          {field("line2")}
        </>
      )}
      {/* Four tracks: region and postal code share the second column's cell. */}
      {any(["city", "region", "postal_code"]) && (
        <FieldRow className="grid-cols-4">
          {field("city", "col-span-2")}
          {field("region")}
          {field("postal_code")}
        </FieldRow>
      )}
      {asked.has("country") && <FieldRow>{field("country")}</FieldRow>}
    </>
  );
}
