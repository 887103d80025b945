import type {
  CreditRow,
  CustomerTotals,
  LinkedDocument,
  DocumentView as ViewReply,
} from "../../../core/commands";
import type { StoredDocument } from "../editor/documentForm";
import type { ActivityEntry } from "./activity";
import type { PaymentRow } from "./payment";

type Link = Pick<LinkedDocument, "id" | "number">;

export type CreditApplication = Pick<
  CreditRow,
  | "id"
  | "credit_note_id"
  | "invoice_id"
  | "credit_note_number"
  | "invoice_number"
  | "amount"
  | "date"
>;

// get_document's reply, as the view reads it.
export interface ViewedDocument
  extends
    StoredDocument,
    Pick<
      ViewReply,
      "total" | "paid_total" | "credited_total" | "balance" | "converted_to_id" | "updated_at"
    > {
  customer: Pick<CustomerTotals, "name"> | null;
  converted_from?: Link | null;
  converted_to?: Link | null;
  credit_for?: Link | null;
  payments: PaymentRow[];
  credits: CreditApplication[];
  activity: ActivityEntry[];
}
