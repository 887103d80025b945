import type { StatementArgs } from "../../core/commands";
import type { CustomerDetailRow } from "../customers/customer";

export interface StatementChoice {
  customerId: number | null;
  // Empty until the user picks one: the customer's own then applies.
  currency: string;
  language: string;
  from: string;
  to: string;
}

export function effectiveCurrency(
  choice: StatementChoice,
  customer: CustomerDetailRow | undefined,
) {
  return choice.currency || customer?.currency || "";
}

export function effectiveLanguage(
  choice: StatementChoice,
  customer: CustomerDetailRow | undefined,
) {
  return choice.language || customer?.language || "";
}

// The arguments of every statement command; none until a customer is chosen.
export function statementArgs(
  choice: StatementChoice,
  customer: CustomerDetailRow | undefined,
): StatementArgs | null {
  if (choice.customerId === null) return null;
  return {
    customer_id: choice.customerId,
    from: choice.from,
    to: choice.to,
    currency: effectiveCurrency(choice, customer) || null,
    language: effectiveLanguage(choice, customer) || null,
  };
}

// The figures and pages are asked for only with both dates.
export function canShowStatement(args: StatementArgs | null): args is StatementArgs {
  return args !== null && args.from !== "" && args.to !== "";
}

// The customer's own currency, then those of its documents, each once.
export function customerCurrencies(customer: CustomerDetailRow | undefined): string[] {
  if (!customer) return [];
  const codes = [customer.currency, ...(customer.documents ?? []).map((doc) => doc.currency)];
  return [...new Set(codes.filter((code): code is string => Boolean(code)))];
}
