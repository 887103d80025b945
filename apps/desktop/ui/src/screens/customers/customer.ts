import { ADDRESS_PARTS, type AddressPart } from "../../components/app/AddressFields";
import type {
  CustomerDetail,
  CustomerDocumentRow,
  CustomerInput,
  CustomerListRow,
  CustomerPaymentRow,
  CustomerRow,
} from "../../core/commands";
import type { Business } from "../../core/types";
import { readWholeNumber } from "../../lib/wholeNumber";

// A customer as list_customers gives it: what the list shows and a picker hands on.
// get_customer's row holds all of it but the count and the balances, which only the
// list makes.
export interface ListedCustomer extends Omit<CustomerListRow, "invoice_count" | "balances"> {
  invoice_count?: number;
  balances?: CustomerListRow["balances"];
}

// A whole customer row as get_customer gives it, declared by the back end, which the
// form edits; its tax exemption as stored or as a flag.
export interface Customer extends Omit<CustomerRow, "tax_exempt"> {
  tax_exempt: number | boolean;
}

export type CustomerDocument = Pick<
  CustomerDocumentRow,
  "id" | "kind" | "number" | "issue_date" | "currency" | "total" | "balance" | "display_status"
>;

export type CustomerPayment = Pick<
  CustomerPaymentRow,
  "id" | "document_id" | "date" | "invoice_number" | "method" | "reference" | "amount" | "currency"
>;

export interface CustomerDetailRow extends Customer, Pick<CustomerDetail, "figures"> {
  documents: CustomerDocument[];
  payments: CustomerPayment[];
}

export type AddressPrefix = "billing" | "shipping";

export const BLANK_CUSTOMER = {
  name: "",
  company: "",
  email: "",
  cc_emails: "",
  phone: "",
  website: "",
  tax_id: "",
  billing_line1: "",
  billing_line2: "",
  billing_city: "",
  billing_region: "",
  billing_postal_code: "",
  billing_country: "",
  shipping_line1: "",
  shipping_line2: "",
  shipping_city: "",
  shipping_region: "",
  shipping_postal_code: "",
  shipping_country: "",
  currency: "",
  language: "en",
  // Null: the business's own terms apply. While typed, the field's text.
  payment_terms_days: null as number | string | null,
  notes: "",
  tax_exempt: false,
} satisfies Record<keyof CustomerInput, unknown>;

// The form's values: the blank members, and an edited row's other members carried along.
export type CustomerValues = typeof BLANK_CUSTOMER & Record<string, unknown>;

export interface FormStart {
  values: CustomerValues;
  sameAsBilling: boolean;
}

// What the form shows when it opens: the row to edit, or a new customer in the
// business's currency, country and language.
export function openingValues(customer: Customer | null, business: Business | null): FormStart {
  const values: Record<string, unknown> = customer
    ? {
        ...BLANK_CUSTOMER,
        ...customer,
        tax_exempt: customer.tax_exempt === 1 || customer.tax_exempt === true,
      }
    : {
        ...BLANK_CUSTOMER,
        currency: business?.currency || "USD",
        billing_country: business?.country ?? "",
        language: business?.locale ? business.locale.slice(0, 2) : "en",
      };
  for (const [member, value] of Object.entries(values))
    if (value === null && member !== "payment_terms_days") values[member] = "";
  return { values: values as CustomerValues, sameAsBilling: !values.shipping_line1 };
}

// The CustomerInput that Save sends: every member of the form, the shipping address
// cleared when it is the billing one, the terms as a number or null.
export function customerInput(values: CustomerValues, sameAsBilling: boolean): CustomerInput {
  const input: CustomerValues = { ...values };
  if (sameAsBilling) for (const part of ADDRESS_PARTS) input[`shipping_${part}`] = "";
  const terms = values.payment_terms_days;
  return { ...input, payment_terms_days: terms === null ? null : readWholeNumber(terms) };
}

// Up to four lines: the street lines, the city line, the country as stored.
export function billingAddressLines(customer: Customer): string[] {
  const cityLine = [customer.billing_city, customer.billing_region, customer.billing_postal_code]
    .filter((part) => part)
    .join(", ");
  return [customer.billing_line1, customer.billing_line2, cityLine, customer.billing_country]
    .map((line) => line ?? "")
    .filter((line) => line !== "");
}

export const CUSTOMER_EXPORT_COLUMNS = [
  "name",
  "company",
  "email",
  "phone",
  "website",
  "tax_id",
  "billing_line1",
  "billing_line2",
  "billing_city",
  "billing_region",
  "billing_postal_code",
  "billing_country",
  "currency",
  "language",
  "payment_terms_days",
  "notes",
] as const;

export function addressMember(prefix: AddressPrefix, part: AddressPart) {
  return `${prefix}_${part}` as const;
}
