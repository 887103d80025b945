import type { TFunction } from "i18next";
import type { DocumentView } from "../../../core/commands";
import type { DocumentDefaults } from "../../../core/replyShapes";
import type { OrNull } from "../../../core/types";
import { addDays } from "../../../lib/dates";
import type { ListedCustomer } from "../../customers/customer";
import type { DocumentKind } from "../documentList";
import {
  linesFromDocument,
  newLine,
  type DocumentForm,
  type EditorLine,
  type StoredLine,
} from "./lines";

// A document as get_document gives it, as far as the editor and the view read it; a
// missing number, language or price mode is unset, and its lines are read as stored.
export interface StoredDocument extends OrNull<
  Pick<
    DocumentView,
    | "id"
    | "kind"
    | "customer_id"
    | "number"
    | "status"
    | "display_status"
    | "issue_date"
    | "due_date"
    | "valid_until"
    | "reference"
    | "currency"
    | "language"
    | "price_mode"
    | "tax_exempt"
    | "reverse_charge"
    | "discount_kind"
    | "discount_value"
    | "notes"
    | "terms"
    | "footer"
    | "theme"
    | "credit_for_id"
  >,
  "number" | "language" | "price_mode"
> {
  lines: StoredLine[];
}

export function documentKind(text: string | null | undefined): DocumentKind {
  return text === "quote" || text === "credit_note" ? text : "invoice";
}

const DAY_MS = 86_400_000;

// The whole days from one date to another.
export function daysBetween(from: string, to: string): number {
  return Math.round((Date.parse(to) - Date.parse(from)) / DAY_MS);
}

export interface OpeningState {
  form: DocumentForm;
  lines: EditorLine[];
  defaultTaxIds: string[];
  termDays: number | null;
  dueDateTouched: boolean;
}

export function newDocumentState(
  kind: DocumentKind,
  customerId: number | null,
  defaults: DocumentDefaults,
  businessCurrency: string | null | undefined,
): OpeningState {
  const defaultTaxIds = [...(defaults.default_tax_ids ?? [])];
  return {
    form: {
      kind,
      customer_id: customerId,
      number: defaults.number ?? "",
      issue_date: defaults.issue_date,
      due_date: defaults.due_date ?? "",
      valid_until: defaults.valid_until ?? "",
      reference: "",
      currency: defaults.currency || businessCurrency || "USD",
      language: defaults.language || "en",
      price_mode: defaults.price_mode || "exclusive",
      tax_exempt: Boolean(defaults.tax_exempt),
      reverse_charge: false,
      discount: null,
      notes: defaults.notes ?? "",
      terms: defaults.terms ?? "",
      // The business's default footer applies when the document has none of its own.
      footer: "",
      theme: "",
      credit_for_id: null,
    },
    lines: [newLine(defaultTaxIds)],
    defaultTaxIds,
    termDays: defaults.due_date ? daysBetween(defaults.issue_date, defaults.due_date) : null,
    dueDateTouched: false,
  };
}

export function storedDocumentState(document: StoredDocument): OpeningState {
  const lines = linesFromDocument(document.lines ?? []);
  return {
    form: {
      kind: document.kind,
      customer_id: document.customer_id,
      number: document.number ?? "",
      issue_date: document.issue_date,
      due_date: document.due_date ?? "",
      valid_until: document.valid_until ?? "",
      reference: document.reference ?? "",
      currency: document.currency,
      language: document.language ?? "",
      price_mode: document.price_mode ?? "",
      tax_exempt: document.tax_exempt === 1,
      reverse_charge: document.reverse_charge === 1,
      discount: document.discount_kind
        ? {
            kind: document.discount_kind === "amount" ? "amount" : "percent",
            value: document.discount_value ?? "",
          }
        : null,
      notes: document.notes ?? "",
      terms: document.terms ?? "",
      footer: document.footer ?? "",
      theme: document.theme ?? "",
      credit_for_id: document.credit_for_id ?? null,
    },
    lines: lines.length > 0 ? lines : [newLine()],
    defaultTaxIds: [],
    termDays: null,
    dueDateTouched: true,
  };
}

export interface TermsState {
  form: DocumentForm;
  termDays: number | null;
  dueDateTouched: boolean;
}

// Choosing a customer takes its currency, language and tax exemption; a new document also
// takes its payment terms, which move an untouched invoice due date.
export function chooseCustomer(
  state: TermsState,
  customer: ListedCustomer,
  isNew: boolean,
  businessTermDays: number | null | undefined,
): TermsState {
  const form: DocumentForm = {
    ...state.form,
    customer_id: customer.id,
    currency: customer.currency || state.form.currency,
    language: customer.language || state.form.language,
    tax_exempt: Number(customer.tax_exempt) === 1,
  };
  if (!isNew) return { ...state, form };
  const termDays = customer.payment_terms_days ?? businessTermDays ?? 30;
  if (form.kind === "invoice" && !state.dueDateTouched && form.issue_date !== "")
    form.due_date = addDays(form.issue_date, termDays);
  return { ...state, form, termDays };
}

export function changeIssueDate(state: TermsState, issueDate: string): TermsState {
  const form = { ...state.form, issue_date: issueDate };
  if (
    issueDate !== "" &&
    form.kind === "invoice" &&
    !state.dueDateTouched &&
    state.termDays !== null
  )
    form.due_date = addDays(issueDate, state.termDays);
  return { ...state, form };
}

export function typeDueDate(state: TermsState, dueDate: string): TermsState {
  return { ...state, form: { ...state.form, due_date: dueDate }, dueDateTouched: true };
}

// The Terms shortcut sets the due date once; it leaves the customer's term as it was.
export function applyTermShortcut(state: TermsState, days: number): TermsState {
  const form =
    state.form.issue_date === ""
      ? state.form
      : { ...state.form, due_date: addDays(state.form.issue_date, days) };
  return { ...state, form, dueDateTouched: true };
}

// A kind's label inside a title: in lower case, but German writes its nouns capitalised.
export function inSentence(label: string, language: string): string {
  return language.startsWith("de") ? label : label.toLocaleLowerCase(language);
}

export const PAYMENT_TERM_CHOICES = [0, 7, 14, 15, 30, 45, 60, 90] as const;

export function paymentTermLabel(t: TFunction, days: number): string {
  return days === 0
    ? t("documents.on_receipt", "On receipt")
    : t("documents.net", "Net {{n}}", { n: days });
}

export interface SaveButton {
  status: "draft" | "sent" | null;
  primary: boolean;
  label: string;
}

// A new document and a draft are saved as a draft or as sent; any other keeps its status.
export function saveButtons(
  t: TFunction,
  kind: DocumentKind,
  storedStatus: string | null,
): SaveButton[] {
  if (storedStatus !== null && storedStatus !== "draft")
    return [{ status: null, primary: true, label: t("common.save", "Save") }];
  return [
    { status: "draft", primary: false, label: t("documents.save_draft", "Save draft") },
    {
      status: "sent",
      primary: true,
      label:
        kind === "credit_note"
          ? t("documents.save_finalise", "Save & finalise")
          : t("documents.save_sent", "Save & mark as sent"),
    },
  ];
}
