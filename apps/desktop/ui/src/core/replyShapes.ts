// The shapes of the JSON replies that the command map leaves open and the screens read, as
// far as they read them. They live here, below the screens, since the core names each
// command's reply too.

// The reply of calc_document, amounts in minor units of the document's currency.
export interface LineTotals {
  gross: number;
  line_discount: number;
  amount: number;
  doc_discount: number;
  taxable: number;
  taxes: { tax_id: number; amount: number }[];
  tax_total: number;
  total: number;
}

export interface TaxBreakdownEntry {
  tax_id: number;
  name: string;
  rate: string;
  compound: boolean;
  base: number;
  amount: number;
}

export interface DocumentTotals {
  currency: string;
  exponent: number;
  tax_inclusive: boolean;
  lines: LineTotals[];
  subtotal: number;
  line_discount_total: number;
  discount: number;
  taxable_total: number;
  tax_total: number;
  total: number;
  tax_breakdown: TaxBreakdownEntry[];
}

// The reply of document_defaults; the editor takes neither its footer nor its rounding.
export interface DocumentDefaults {
  currency?: string | null;
  default_tax_ids?: string[] | null;
  due_date?: string | null;
  footer?: string | null;
  issue_date: string;
  language?: string | null;
  notes?: string | null;
  number?: string | null;
  price_mode?: string | null;
  tax_exempt?: boolean | number | null;
  tax_rounding?: string | null;
  terms?: string | null;
  valid_until?: string | null;
}

// A composed e-mail, of a document or a statement.
export interface EmailDraft {
  to: string;
  cc: string;
  subject: string;
  body: string;
  attachment: string;
}

export interface StatementFigures {
  currency: string;
  statement: {
    opening_balance: number;
    total_debits: number;
    total_credits: number;
    closing_balance: number;
  };
}

// The `dashboard` reply, as far as the screen reads it; amounts in minor units.
export interface MonthFigures {
  month: string;
  invoiced: number;
  received: number;
  expenses: number;
}

export interface DashboardRow {
  id: number;
  kind: string;
  number: string;
  customer_name: string;
  issue_date: string;
  total: number;
  currency: string;
  display_status: string;
}

export interface OverdueRow {
  id: number;
  number: string;
  customer_name: string;
  currency: string;
  balance: number;
  overdue_days: number;
}

export interface DashboardData {
  currency: string;
  currencies: string[];
  outstanding: number;
  overdue: number;
  overdue_count: number;
  received_month: number;
  received_year: number;
  invoiced_month: number;
  expenses_month: number;
  monthly: MonthFigures[];
  top_customers: { id: number; name: string; total: number }[];
  recent: DashboardRow[];
  overdue_list: OverdueRow[];
  recurring_upcoming: {
    id: number;
    name: string;
    customer_name: string | null;
    next_date: string | null;
  }[];
}

// What the customer import's preview says of each row of the file.
export type ImportStatus = "new" | "duplicate" | "duplicate_in_file" | "invalid";

export interface PreviewRow {
  row: number;
  status: ImportStatus;
  message: string | null;
  existing_id: number | null;
}
