// What the document view offers for a document, as one table of conditions: each header
// button and menu item with when it is shown, in the order they stand.

export interface OfferedDocument {
  kind: string;
  display_status: string;
  balance: number;
  paid_total: number;
  converted_to_id: number | null;
}

export type ViewButton =
  "edit" | "pdf" | "print" | "email" | "record_payment" | "convert" | "apply_credit" | "more";

export type ViewMenuItem =
  | "mark_sent"
  | "send_reminder"
  | "mark_accepted"
  | "mark_declined"
  | "create_credit_note"
  | "to_draft"
  | "duplicate"
  | "void"
  | "delete";

type Condition = (document: OfferedDocument) => boolean;

const notVoid: Condition = (d) => d.display_status !== "void";
const issued: Condition = (d) => d.display_status !== "draft" && d.display_status !== "void";

export const VIEW_BUTTONS: [ViewButton, Condition][] = [
  ["edit", notVoid],
  ["pdf", () => true],
  ["print", () => true],
  ["email", notVoid],
  ["record_payment", (d) => d.kind === "invoice" && d.balance > 0 && notVoid(d)],
  ["convert", (d) => d.kind === "quote" && !d.converted_to_id && notVoid(d)],
  ["apply_credit", (d) => d.kind === "credit_note" && d.balance > 0 && issued(d)],
  ["more", () => true],
];

export const VIEW_MENU: [ViewMenuItem, Condition][] = [
  ["mark_sent", (d) => d.display_status === "draft"],
  ["send_reminder", (d) => d.kind === "invoice" && d.display_status === "overdue"],
  [
    "mark_accepted",
    (d) => d.kind === "quote" && ["sent", "expired", "declined"].includes(d.display_status),
  ],
  [
    "mark_declined",
    (d) => d.kind === "quote" && ["sent", "expired", "accepted"].includes(d.display_status),
  ],
  ["create_credit_note", (d) => d.kind === "invoice" && issued(d)],
  ["to_draft", (d) => issued(d) && (d.kind !== "invoice" || d.paid_total === 0)],
  ["duplicate", () => true],
  ["void", issued],
  ["delete", (d) => d.display_status === "draft" || d.kind !== "invoice"],
];

export function offeredButtons(document: OfferedDocument): ViewButton[] {
  return VIEW_BUTTONS.filter(([, shown]) => shown(document)).map(([button]) => button);
}

export function offeredMenu(document: OfferedDocument): ViewMenuItem[] {
  return VIEW_MENU.filter(([, shown]) => shown(document)).map(([item]) => item);
}
