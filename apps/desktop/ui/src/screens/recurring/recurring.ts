import type { TFunction } from "i18next";
import type { ProfileInput, ProfileListRow, RunRow as StoredRun } from "../../core/commands";
import type { Business, OrNull } from "../../core/types";
import { todayIso } from "../../lib/dates";
import { formatNumber } from "../../lib/format";
import {
  DAYS_OR_BLANK,
  readWholeNumber,
  UP_TO_365,
  UP_TO_9999,
  wholeNumberReads,
  type WholeNumberRange,
} from "../../lib/wholeNumber";
import type { ListedCustomer } from "../customers/customer";
import {
  amountsRead,
  buildDocumentInput,
  linesFromDocument,
  newLine,
  type Discount,
  type DocumentForm,
  type EditedDocument,
  type EditorLine,
  type StoredLine,
} from "../documents/editor/lines";

export type RunRow = Pick<
  StoredRun,
  "id" | "occurrence_date" | "document_id" | "number" | "emailed" | "error"
>;

// A profile as list_recurring and get_recurring give it, as far as the page reads it: the
// count only in the list, the runs only of one profile, and the template as stored.
export interface ProfileRow
  extends
    OrNull<
      Pick<
        ProfileListRow,
        | "id"
        | "customer_id"
        | "customer_name"
        | "name"
        | "frequency"
        | "interval"
        | "start_date"
        | "end_date"
        | "max_count"
        | "due_days"
        | "auto_send"
        | "mark_sent"
        | "active"
      >,
      "customer_name"
    >,
    Partial<Pick<ProfileListRow, "next_date" | "generated_count">> {
  template: unknown;
  runs?: RunRow[];
}

// The invoice template as it is stored: any member may be missing.
export interface StoredTemplate {
  reference?: string | null;
  currency?: string | null;
  language?: string | null;
  price_mode?: string | null;
  tax_exempt?: boolean | number | null;
  reverse_charge?: boolean | number | null;
  discount?: Discount | null;
  notes?: string | null;
  terms?: string | null;
  footer?: string | null;
  theme?: string | null;
  lines?: StoredLine[] | null;
}

export const FREQUENCIES = [
  { value: "weekly", key: "recurring.weekly", label: "Weekly" },
  { value: "monthly", key: "recurring.monthly", label: "Monthly" },
  { value: "quarterly", key: "recurring.quarterly", label: "Quarterly" },
  { value: "yearly", key: "recurring.yearly", label: "Yearly" },
] as const;

// "Monthly", or "Every 3 × weekly"; a frequency the page does not know is shown as stored.
export function frequencyLabel(t: TFunction, frequency: string, interval: number): string {
  const known = FREQUENCIES.find((entry) => entry.value === frequency);
  if (!known) return frequency;
  const label = t(known.key, known.label);
  if (interval > 1)
    return t("recurring.every_n", "Every {{n}} × {{f}}", {
      n: formatNumber(interval),
      f: label.toLowerCase(),
    });
  return label;
}

// The schedule as the editor holds it: numbers as typed, empty texts for none.
export interface Schedule
  extends
    Required<
      Pick<ProfileInput, "name" | "frequency" | "start_date" | "auto_send" | "mark_sent" | "active">
    >,
    Pick<Record<keyof ProfileInput, string>, "interval" | "end_date" | "max_count" | "due_days"> {
  customer_id: number | null;
}

export interface ProfileState {
  schedule: Schedule;
  form: DocumentForm;
  lines: EditorLine[];
}

const asFlag = (value: boolean | number | null | undefined) => value === true || value === 1;

export function storedProfileState(
  profile: ProfileRow,
  businessCurrency: string | null | undefined,
): ProfileState {
  const template: StoredTemplate = profile.template ?? {};
  return {
    schedule: {
      name: profile.name,
      customer_id: profile.customer_id,
      frequency: profile.frequency,
      interval: String(profile.interval),
      start_date: profile.start_date,
      end_date: profile.end_date ?? "",
      max_count: profile.max_count === null ? "" : String(profile.max_count),
      due_days: String(profile.due_days),
      auto_send: profile.auto_send === 1,
      mark_sent: profile.mark_sent === 1,
      active: profile.active === 1,
    },
    form: {
      kind: "invoice",
      customer_id: profile.customer_id,
      number: "",
      issue_date: todayIso(),
      due_date: "",
      valid_until: "",
      reference: template.reference ?? "",
      currency: template.currency || businessCurrency || "USD",
      language: template.language || "en",
      price_mode: template.price_mode || "exclusive",
      tax_exempt: asFlag(template.tax_exempt),
      reverse_charge: asFlag(template.reverse_charge),
      discount: template.discount ?? null,
      notes: template.notes ?? "",
      terms: template.terms ?? "",
      footer: template.footer ?? "",
      theme: template.theme ?? "",
      credit_for_id: null,
    },
    lines: linesFromDocument(template.lines ?? []),
  };
}

export function newProfileState(
  business: Business | null,
  defaultTaxIds: readonly string[],
): ProfileState {
  return {
    schedule: {
      name: "",
      customer_id: null,
      frequency: "monthly",
      interval: "1",
      start_date: todayIso(),
      end_date: "",
      max_count: "",
      due_days: String(business?.payment_terms_days ?? 30),
      auto_send: false,
      mark_sent: true,
      active: true,
    },
    form: {
      kind: "invoice",
      customer_id: null,
      number: "",
      issue_date: todayIso(),
      due_date: "",
      valid_until: "",
      reference: "",
      currency: business?.currency || "USD",
      language: "en",
      price_mode: business?.price_mode || "exclusive",
      tax_exempt: false,
      reverse_charge: false,
      discount: null,
      notes: business?.default_notes ?? "",
      terms: business?.default_terms ?? "",
      footer: "",
      theme: "",
      credit_for_id: null,
    },
    lines: [newLine(defaultTaxIds)],
  };
}

// The customer sets the schedule's customer and, when it has its own, the payment term;
// the template takes the customer's currency, language and tax exemption.
export function chooseProfileCustomer(state: ProfileState, customer: ListedCustomer): ProfileState {
  return {
    ...state,
    schedule: {
      ...state.schedule,
      customer_id: customer.id,
      due_days:
        customer.payment_terms_days === null || customer.payment_terms_days === undefined
          ? state.schedule.due_days
          : String(customer.payment_terms_days),
    },
    form: {
      ...state.form,
      customer_id: customer.id,
      currency: customer.currency || state.form.currency,
      language: customer.language || state.form.language,
      tax_exempt: Number(customer.tax_exempt) === 1,
    },
  };
}

// The schedule's counts as the editor takes them; an empty interval shows and saves 1.
export const REPEAT_EVERY: WholeNumberRange = { ...UP_TO_365, blank: true };
export const STOP_AFTER: WholeNumberRange = { ...UP_TO_9999, blank: true };
export const PAYMENT_DUE: WholeNumberRange = DAYS_OR_BLANK;

// Whether every count of the schedule reads: Save waits until it does.
export function scheduleReads(schedule: Schedule): boolean {
  return (
    wholeNumberReads(schedule.interval, REPEAT_EVERY) &&
    wholeNumberReads(schedule.max_count, STOP_AFTER) &&
    wholeNumberReads(schedule.due_days, PAYMENT_DUE)
  );
}

// Whether the profile may be saved as it stands: its counts and its template's amounts all
// read, and Save waits until they do.
export function profileReads(state: Pick<ProfileState, "schedule" | "form" | "lines">): boolean {
  return scheduleReads(state.schedule) && amountsRead(state.form, state.lines);
}

// What save_recurring reads: an empty interval is every period, an empty term is due at
// once, an empty end or limit is none, and no customer is 0. Counts that do not read are
// kept from the save by `profileReads`.
export function buildProfileInput(
  state: ProfileState,
): Required<ProfileInput> & { template: EditedDocument } {
  const { schedule } = state;
  const whole = (text: string, blank: number) => readWholeNumber(text) ?? blank;
  const template = buildDocumentInput(
    {
      ...state.form,
      kind: "invoice",
      customer_id: schedule.customer_id,
      issue_date: schedule.start_date,
    },
    state.lines,
  );
  return {
    ...schedule,
    customer_id: schedule.customer_id ?? 0,
    interval: whole(schedule.interval, 1),
    due_days: whole(schedule.due_days, 0),
    end_date: schedule.end_date === "" ? null : schedule.end_date,
    max_count: readWholeNumber(schedule.max_count),
    template,
  };
}
