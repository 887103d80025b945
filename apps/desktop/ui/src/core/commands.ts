// Written by the build from the dispatcher's command table (tv-cmd --describe).
// Do not edit: rename or change a command in its table and rebuild.

export interface BackupConfig { enabled: boolean; folder: string; frequency: string; keep: number; last_run_at: string | null; last_path: string | null; last_error: string | null; }
export interface BusinessInput { name?: string; legal_name?: string | null; email?: string | null; phone?: string | null; website?: string | null; address_line1?: string | null; address_line2?: string | null; city?: string | null; region?: string | null; postal_code?: string | null; country?: string | null; tax_id_label?: string | null; tax_id?: string | null; extra_ids?: unknown[]; currency?: string; locale?: string; date_format?: string | null; payment_terms_days?: number | null; quote_validity_days?: number | null; price_mode?: string | null; tax_rounding?: string | null; logo_path?: string | null; payment_details?: string | null; default_notes?: string | null; default_terms?: string | null; default_footer?: string | null; }
export interface CustomerInput { name?: string; company?: string | null; email?: string | null; cc_emails?: string | null; phone?: string | null; website?: string | null; tax_id?: string | null; billing_line1?: string | null; billing_line2?: string | null; billing_city?: string | null; billing_region?: string | null; billing_postal_code?: string | null; billing_country?: string | null; shipping_line1?: string | null; shipping_line2?: string | null; shipping_city?: string | null; shipping_region?: string | null; shipping_postal_code?: string | null; shipping_country?: string | null; currency?: string | null; language?: string | null; notes?: string | null; payment_terms_days?: number | null; tax_exempt?: boolean; }
export interface Discount { kind: "percent" | "amount"; value: string; }
export interface DocumentInput { kind?: string; customer_id?: number; number?: string | null; reference?: string | null; issue_date?: string; due_date?: string | null; valid_until?: string | null; currency?: string; language?: string | null; price_mode?: "exclusive" | "inclusive" | null; tax_rounding?: "per_line" | "per_document" | null; tax_exempt?: boolean; reverse_charge?: boolean; discount?: Discount | null; lines?: LineDoc[]; notes?: string | null; terms?: string | null; footer?: string | null; theme?: string | null; status?: string | null; credit_for_id?: number | null; recurring_profile_id?: number | null; }
export interface EmailArgs { to: string; cc?: string | null; subject: string; body: string; }
export interface ExpenseInput { date?: string; category_id?: number | null; vendor?: string | null; description?: string | null; amount?: number; tax_amount?: number; currency?: string; payment_method?: string | null; reference?: string | null; customer_id?: number | null; receipt_path?: string | null; notes?: string | null; }
export interface ItemInput { name?: string; description?: string | null; sku?: string | null; unit?: string | null; unit_price?: string; tax_ids?: string[]; }
export interface LineDoc { item_id?: number | null; name?: string; description?: string | null; quantity?: string; unit?: string | null; unit_price?: string; tax_ids?: string[]; discount?: Discount | null; }
export interface ListFilter { kind?: string | null; search?: string | null; status?: string | null; from?: string | null; to?: string | null; customer_id?: number | null; limit?: number | null; }
export interface PaymentInput { date?: string; amount?: number; method?: string | null; reference?: string | null; notes?: string | null; }
export interface ProfileInput { customer_id?: number; name?: string; frequency?: string; interval?: number; start_date?: string; end_date?: string | null; max_count?: number | null; due_days?: number; auto_send?: boolean; mark_sent?: boolean; active?: boolean; template?: DocumentInput; }
export interface SmtpAnswer { config: SmtpConfig | null; has_password: boolean; }
export interface SmtpConfig { host: string; port: number; security: string; username: string; from_name: string; from_email: string; reply_to: string | null; bcc_self: boolean; }
export interface StatementArgs { customer_id: number; from: string; to: string; currency?: string | null; language?: string | null; }
export interface TaxInput { name?: string; rate?: string; compound?: boolean; is_default?: boolean; }
export interface ThemeConfig { theme: string; primary: string; accent: string; text_color: string; font: string; heading_font: string; size: number; paper: string; margin: string; logo_height: number; show_logo: boolean; show_shipping: boolean; show_item_description: boolean; tax_column: string; show_unit: boolean; show_payment_details: boolean; show_status_stamp: boolean; show_page_numbers: boolean; show_amount_due_meta: boolean; labels: Record<string, string>; }

export type ActivityEntry = Pick<ActivityLogRow, "action" | "detail" | "at">;
export interface ActivityLogRow { id: number; business_id: number; entity: string; entity_id: number | null; action: string; detail: string | null; at: string; }
export interface AgingRow { customer_id: number; customer_name: string; currency: string; current: number; d1_30: number; d31_60: number; d61_90: number; d90_plus: number; total: number; }
export interface AppMetaRow { key: string | null; value: string; }
export interface BackupFile { name: string; path: string; size: number; }
export interface BackupSettings { backups: BackupFile[]; config: BackupConfig; }
export interface Boot { app_settings: Record<string, unknown>; businesses: BusinessRow[]; data_dir: string; platform: string; startup_notice: string | null; version: string; }
export interface BusinessRow { id: number; name: string; legal_name: string | null; email: string | null; phone: string | null; website: string | null; address_line1: string | null; address_line2: string | null; city: string | null; region: string | null; postal_code: string | null; country: string | null; tax_id_label: string | null; tax_id: string | null; extra_ids: unknown[]; currency: string; locale: string; date_format: string; payment_terms_days: number; quote_validity_days: number; price_mode: string; tax_rounding: string; logo_path: string | null; payment_details: string | null; default_notes: string | null; default_terms: string | null; default_footer: string | null; created_at: string; archived_at: string | null; }
export interface CreditApplicationRow { id: number; credit_note_id: number; invoice_id: number; amount: number; date: string; created_at: string; }
export interface CreditRow extends CreditApplicationRow { credit_note_number: string; invoice_number: string; }
export interface CustomerBalance { balance: number | null; currency: string; }
export interface CustomerDetail extends CustomerTotals { documents: CustomerDocumentRow[]; payments: CustomerPaymentRow[]; }
export type CustomerDocumentRow = Pick<DocumentListRow, "id" | "kind" | "number" | "status" | "issue_date" | "due_date" | "valid_until" | "currency" | "total" | "paid_total" | "credited_total" | "display_status" | "balance">;
export interface CustomerFigures { balance: number; currency: string; total_invoiced: number; total_paid: number; }
export interface CustomerListRow extends Pick<CustomerRow, "id" | "name" | "company" | "email" | "phone" | "currency" | "language" | "payment_terms_days" | "tax_exempt" | "archived_at"> { balances: CustomerBalance[]; invoice_count: number; }
export type CustomerPaymentRow = Pick<PaymentListRow, "id" | "document_id" | "date" | "method" | "reference" | "amount" | "invoice_number" | "currency">;
export interface CustomerRow { id: number; business_id: number; name: string; company: string | null; email: string | null; cc_emails: string | null; phone: string | null; website: string | null; tax_id: string | null; billing_line1: string | null; billing_line2: string | null; billing_city: string | null; billing_region: string | null; billing_postal_code: string | null; billing_country: string | null; shipping_line1: string | null; shipping_line2: string | null; shipping_city: string | null; shipping_region: string | null; shipping_postal_code: string | null; shipping_country: string | null; currency: string; language: string; payment_terms_days: number | null; tax_exempt: number; notes: string | null; created_at: string; updated_at: string; archived_at: string | null; }
export interface CustomerTotals extends CustomerRow { figures: CustomerFigures[]; }
export interface DocumentLineRow { id: number; document_id: number; position: number; item_id: number | null; name: string; description: string | null; quantity: string; unit: string | null; unit_price: string; discount_kind: string | null; discount_value: string | null; tax_ids: string[]; amount: number; tax_total: number; total: number; }
export interface DocumentList { rows: DocumentListRow[]; truncated: boolean; }
export interface DocumentListRow extends Pick<DocumentRow, "id" | "kind" | "number" | "status" | "customer_id" | "issue_date" | "due_date" | "valid_until" | "reference" | "currency" | "subtotal" | "tax_total" | "total" | "paid_total" | "credited_total" | "converted_to_id" | "converted_from_id" | "recurring_profile_id" | "sent_at" | "created_at"> { customer_name: string; customer_company: string | null; customer_email: string | null; display_status: string; balance: number; overdue_days: number; }
export interface DocumentRow { id: number; business_id: number; kind: string; number: string; status: string; customer_id: number; issue_date: string; due_date: string | null; valid_until: string | null; reference: string | null; currency: string; price_mode: string; tax_rounding: string; tax_exempt: number; reverse_charge: number; discount_kind: string | null; discount_value: string | null; notes: string | null; terms: string | null; footer: string | null; theme: string | null; language: string; taxes_json: unknown; breakdown_json: unknown; subtotal: number; discount_total: number; tax_total: number; total: number; paid_total: number; credited_total: number; converted_from_id: number | null; converted_to_id: number | null; credit_for_id: number | null; recurring_profile_id: number | null; sent_at: string | null; created_at: string; updated_at: string; }
export interface DocumentView extends DocumentRow { lines: DocumentLineRow[]; payments: PaymentRow[]; credits: CreditRow[]; customer: CustomerTotals | null; converted_from?: LinkedDocument | null; converted_to?: LinkedDocument | null; credit_for?: LinkedDocument | null; activity: ActivityEntry[]; display_status: string; balance: number; overdue_days: number; }
export interface EmailLogListRow extends EmailLogRow { document_number: string | null; customer_name: string | null; }
export interface EmailLogRow { id: number; business_id: number; document_id: number | null; customer_id: number | null; kind: string; to_addr: string; subject: string; status: string; error: string | null; sent_at: string; }
export interface ExpenseCategoryRow { id: number; business_id: number; name: string; }
export interface ExpenseListRow extends ExpenseRow { category_name: string | null; customer_name: string | null; }
export interface ExpenseRow { id: number; business_id: number; date: string; category_id: number | null; vendor: string | null; description: string | null; amount: number; tax_amount: number; currency: string; payment_method: string | null; reference: string | null; customer_id: number | null; receipt_path: string | null; notes: string | null; created_at: string; }
export interface ExpensesByCategoryRow { category: string; currency: string; count: number; amount: number; tax: number; }
export interface ItemRow { id: number; business_id: number; name: string; description: string | null; sku: string | null; unit: string | null; unit_price: string; tax_ids: string[]; created_at: string; archived_at: string | null; }
export type LinkedDocument = Pick<DocumentRow, "id" | "kind" | "number">;
export interface NumberSequenceRow { business_id: number; kind: string; next_value: number; }
export interface PaymentListRow extends PaymentRow { invoice_number: string; currency: string; customer_name: string; customer_id: number; }
export interface PaymentRow { id: number; business_id: number; document_id: number; date: string; amount: number; method: string | null; reference: string | null; notes: string | null; created_at: string; }
export interface ProfileListRow extends RecurringProfileRow { customer_name: string; generated_count: number; next_date?: string | null; }
export interface ProfileView extends RecurringProfileRow { customer_name: string; next_date?: string | null; runs: RunRow[]; }
export interface ProfitLossRow { currency: string; income: number; expenses: number; profit: number; }
export interface RecurringProfileRow { id: number; business_id: number; customer_id: number; name: string; frequency: string; interval: number; start_date: string; end_date: string | null; max_count: number | null; next_index: number; due_days: number; auto_send: number; mark_sent: number; active: number; template: unknown; last_run_at: string | null; created_at: string; }
export interface RecurringRunRow { id: number; profile_id: number; occurrence_index: number; occurrence_date: string; document_id: number | null; emailed: number; error: string | null; created_at: string; }
export interface ReportReplies { tax_summary: TaxSummary; profit_loss: ProfitLossRow[]; aging: AgingRow[]; sales_by_customer: SalesByCustomerRow[]; sales_by_item: SalesByItemRow[]; expenses_by_category: ExpensesByCategoryRow[]; payments: PaymentListRow[]; }
export interface RunRow extends RecurringRunRow { number: string | null; }
export interface SalesByCustomerRow { customer_id: number; customer_name: string; currency: string; invoices: number; net: number; tax: number; total: number; paid: number; }
export interface SalesByItemRow { name: string; currency: string; quantity: string; amount: number; lines: number; }
export interface SettingRow { business_id: number; key: string; value: string; }
export interface TaxRateRow { id: number; business_id: number; name: string; rate: string; compound: number; is_default: number; sort: number; archived_at: string | null; }
export interface TaxSummary { from: string; rows: TaxSummaryRow[]; to: string; totals: TaxSummaryTotal[]; }
export interface TaxSummaryRow { currency: string; name: string; rate: string; tax: number; taxable: number; }
export interface TaxSummaryTotal { currency: string; documents: number; gross: number; net: number; tax: number; }

export interface CommandArgs {
  add_payment: { business_id: number; document_id: number; input: PaymentInput };
  apply_credit: { business_id: number; credit_note_id: number; invoice_id: number; amount: number };
  apply_tax_preset: { business_id: number; country: string };
  archive_business: { business_id: number };
  archive_customer: { business_id: number; id: number; archived: boolean };
  archive_item: { business_id: number; id: number; archived: boolean };
  archive_tax: { business_id: number; id: number };
  backup_now: { folder?: string | null };
  bootstrap: Record<string, never>;
  calc_document: { business_id: number; input: DocumentInput };
  compose_document_email: { business_id: number; id: number; reminder?: boolean | null };
  compose_statement_email: { business_id: number; args: StatementArgs };
  convert_quote: { business_id: number; id: number };
  create_business: { input: BusinessInput; apply_preset: boolean };
  create_credit_note: { business_id: number; invoice_id: number };
  dashboard: { business_id: number; currency?: string | null };
  delete_customer: { business_id: number; id: number };
  delete_document: { business_id: number; id: number };
  delete_expense: { business_id: number; id: number };
  delete_expense_category: { business_id: number; id: number };
  delete_payment: { business_id: number; id: number };
  delete_recurring: { business_id: number; id: number };
  dev_report: { id: number; value: string };
  document_defaults: { business_id: number; kind: string; customer_id?: number | null };
  draw_business_logo: { business_id: number; width: number; height: number };
  duplicate_document: { business_id: number; id: number };
  email_log: { business_id: number };
  export_customers: { business_id: number };
  get_backup_config: Record<string, never>;
  get_business: { business_id: number };
  get_customer: { business_id: number; id: number };
  get_document: { business_id: number; id: number };
  get_recurring: { business_id: number; id: number };
  get_settings: { business_id: number };
  get_smtp: { business_id: number };
  import_customers_commit: { business_id: number; rows: CustomerInput[] };
  import_customers_preview: { business_id: number; rows: CustomerInput[] };
  list_customers: { business_id: number; search?: string | null; archived?: boolean | null };
  list_documents: { business_id: number; filter: ListFilter };
  list_expense_categories: { business_id: number };
  list_expenses: { business_id: number; from?: string | null; to?: string | null; category_id?: number | null; search?: string | null };
  list_items: { business_id: number; search?: string | null; include_archived?: boolean | null };
  list_payments: { business_id: number; from?: string | null; to?: string | null; customer_id?: number | null };
  list_recurring: { business_id: number };
  list_taxes: { business_id: number; include_archived?: boolean | null };
  open_data_folder: Record<string, never>;
  open_document_pdf: { business_id: number; id: number };
  open_receipt: { rel_path: string };
  open_url: { url: string };
  preview_document: { business_id: number; id: number };
  preview_number: { pattern: string };
  preview_statement: { business_id: number; args: StatementArgs };
  preview_theme: { business_id: number; config: ThemeConfig; kind?: string | null; language?: string | null };
  read_file_data_url: { rel_path: string };
  read_text_file: { path: string };
  reference_data: Record<string, never>;
  remove_credit_application: { business_id: number; id: number };
  report: { business_id: number; kind: string; from: string; to: string };
  restore_backup: { path: string };
  reveal_path: { path: string };
  run_recurring_now: Record<string, never>;
  save_backup_config: { config: BackupConfig };
  save_customer: { business_id: number; id?: number | null; input: CustomerInput };
  save_document: { business_id: number; id?: number | null; input: DocumentInput };
  save_document_pdf: { business_id: number; id: number; path: string };
  save_expense: { business_id: number; id?: number | null; input: ExpenseInput; receipt_source?: string | null };
  save_expense_category: { business_id: number; id?: number | null; name: string };
  save_item: { business_id: number; id?: number | null; input: ItemInput };
  save_recurring: { business_id: number; id?: number | null; input: ProfileInput };
  save_smtp: { business_id: number; config: SmtpConfig; password?: string | null };
  save_statement_pdf: { business_id: number; args: StatementArgs; path: string };
  save_tax: { business_id: number; id?: number | null; input: TaxInput };
  send_document_email: { business_id: number; id: number; args: EmailArgs };
  send_statement_email: { business_id: number; args: StatementArgs; email: EmailArgs };
  set_app_setting: { key: string; value: unknown };
  set_business_logo: { business_id: number; source_path?: string | null };
  set_document_status: { business_id: number; id: number; status: string };
  set_recurring_active: { business_id: number; id: number; active: boolean };
  set_setting: { business_id: number; key: string; value: unknown };
  statement_data: { business_id: number; args: StatementArgs };
  suggested_pdf_name: { business_id: number; id: number };
  suggested_statement_name: { business_id: number; args: StatementArgs };
  test_smtp: { business_id: number; config: SmtpConfig; password?: string | null; send_to?: string | null };
  update_business: { business_id: number; input: BusinessInput };
  update_payment: { business_id: number; id: number; input: PaymentInput };
  write_text_file: { path: string; contents: string };
}

export interface CommandReplies {
  add_payment: number;
  apply_credit: null;
  apply_tax_preset: number;
  archive_business: null;
  archive_customer: null;
  archive_item: null;
  archive_tax: null;
  backup_now: string;
  bootstrap: Boot;
  convert_quote: number;
  create_business: number;
  create_credit_note: number;
  delete_customer: null;
  delete_document: null;
  delete_expense: null;
  delete_expense_category: null;
  delete_payment: null;
  delete_recurring: null;
  dev_report: null;
  draw_business_logo: string | null;
  duplicate_document: number;
  email_log: EmailLogListRow[];
  export_customers: CustomerRow[];
  get_backup_config: BackupSettings;
  get_business: BusinessRow;
  get_customer: CustomerDetail;
  get_document: DocumentView;
  get_recurring: ProfileView;
  get_smtp: SmtpAnswer;
  list_customers: CustomerListRow[];
  list_documents: DocumentList;
  list_expense_categories: ExpenseCategoryRow[];
  list_expenses: ExpenseListRow[];
  list_items: ItemRow[];
  list_payments: PaymentListRow[];
  list_recurring: ProfileListRow[];
  list_taxes: TaxRateRow[];
  open_data_folder: null;
  open_document_pdf: string;
  open_receipt: null;
  open_url: null;
  preview_number: string;
  read_file_data_url: string | null;
  read_text_file: string;
  remove_credit_application: null;
  report: ReportReplies[keyof ReportReplies];
  restore_backup: string;
  reveal_path: null;
  run_recurring_now: number;
  save_backup_config: null;
  save_customer: number;
  save_document: number;
  save_document_pdf: null;
  save_expense: number;
  save_expense_category: number;
  save_item: number;
  save_recurring: number;
  save_statement_pdf: null;
  save_tax: number;
  send_document_email: null;
  send_statement_email: null;
  set_app_setting: null;
  set_business_logo: string | null;
  set_document_status: null;
  set_recurring_active: null;
  set_setting: null;
  suggested_pdf_name: string;
  suggested_statement_name: string;
  test_smtp: null;
  update_business: null;
  update_payment: null;
  write_text_file: null;
}

export type CommandName = keyof CommandArgs;

export const COMMAND_NAMES: readonly CommandName[] = [
  "add_payment",
  "apply_credit",
  "apply_tax_preset",
  "archive_business",
  "archive_customer",
  "archive_item",
  "archive_tax",
  "backup_now",
  "bootstrap",
  "calc_document",
  "compose_document_email",
  "compose_statement_email",
  "convert_quote",
  "create_business",
  "create_credit_note",
  "dashboard",
  "delete_customer",
  "delete_document",
  "delete_expense",
  "delete_expense_category",
  "delete_payment",
  "delete_recurring",
  "dev_report",
  "document_defaults",
  "draw_business_logo",
  "duplicate_document",
  "email_log",
  "export_customers",
  "get_backup_config",
  "get_business",
  "get_customer",
  "get_document",
  "get_recurring",
  "get_settings",
  "get_smtp",
  "import_customers_commit",
  "import_customers_preview",
  "list_customers",
  "list_documents",
  "list_expense_categories",
  "list_expenses",
  "list_items",
  "list_payments",
  "list_recurring",
  "list_taxes",
  "open_data_folder",
  "open_document_pdf",
  "open_receipt",
  "open_url",
  "preview_document",
  "preview_number",
  "preview_statement",
  "preview_theme",
  "read_file_data_url",
  "read_text_file",
  "reference_data",
  "remove_credit_application",
  "report",
  "restore_backup",
  "reveal_path",
  "run_recurring_now",
  "save_backup_config",
  "save_customer",
  "save_document",
  "save_document_pdf",
  "save_expense",
  "save_expense_category",
  "save_item",
  "save_recurring",
  "save_smtp",
  "save_statement_pdf",
  "save_tax",
  "send_document_email",
  "send_statement_email",
  "set_app_setting",
  "set_business_logo",
  "set_document_status",
  "set_recurring_active",
  "set_setting",
  "statement_data",
  "suggested_pdf_name",
  "suggested_statement_name",
  "test_smtp",
  "update_business",
  "update_payment",
  "write_text_file",
];
