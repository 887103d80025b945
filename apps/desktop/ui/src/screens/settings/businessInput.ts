import type { BusinessInput } from "../../core/commands";
import type { Business } from "../../core/types";
import { readWholeNumber } from "../../lib/wholeNumber";

export interface ExtraId {
  label: string;
  value: string;
}

// The business row as the tab edits it: every member kept, also those it does not show.
export type BusinessForm = Record<string, unknown> & { name: string; extra_ids: ExtraId[] };

// The day counts are not texts: they stay as stored, so that a null reaches the back end
// as null and keeps what it holds.
const DAY_COUNTS = new Set(["payment_terms_days", "quote_validity_days"]);

export function formFromBusiness(business: Business): BusinessForm {
  const form: Record<string, unknown> = {};
  for (const [member, value] of Object.entries(business))
    form[member] = value === null && !DAY_COUNTS.has(member) ? "" : value;
  form.extra_ids = Array.isArray(business.extra_ids) ? business.extra_ids : [];
  return form as BusinessForm;
}

// A day count as `update_business` takes it: a stored number or null as it is, and a field
// the user typed in as its whole number. The form saves only a text that reads
// (`wholeNumberReads`); any other keeps what is stored.
export function dayCountInput(value: unknown): number | null {
  if (typeof value === "number" || value === null || value === undefined) return value ?? null;
  return readWholeNumber(String(value));
}

// The input of `update_business`: the row with `changes` laid over it.
export function businessInput(
  row: object,
  changes: Partial<Record<keyof BusinessInput, unknown>> = {},
): BusinessInput {
  const input: Record<string, unknown> = { ...row, ...changes };
  for (const member of DAY_COUNTS) input[member] = dayCountInput(input[member]);
  return input;
}
