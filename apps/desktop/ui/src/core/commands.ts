// Written by the build from the dispatcher's command table (tv-cmd --describe).
// Do not edit: rename or change a command in its table and rebuild.

export interface SmtpConfig { host: string; port: number; security: string; username: string; from_name: string; from_email: string; reply_to: string | null; bcc_self: boolean; }
export interface SmtpAnswer { config: SmtpConfig | null; has_password: boolean; }

export interface CommandArgs {
  add_payment: { business_id: number; document_id: number; input: unknown };
  apply_credit: { business_id: number; credit_note_id: number; invoice_id: number; amount: number };
  apply_tax_preset: { business_id: number; country: string };
  archive_business: { business_id: number };
  archive_customer: { business_id: number; id: number; archived: boolean };
  archive_item: { business_id: number; id: number; archived: boolean };
  archive_tax: { business_id: number; id: number };
  backup_now: { folder?: string | null };
  bootstrap: Record<string, never>;
  calc_document: { business_id: number; input: unknown };
  compose_document_email: { business_id: number; id: number; reminder?: boolean | null };
  compose_statement_email: { business_id: number; args: unknown };
  convert_quote: { business_id: number; id: number };
  create_business: { input: unknown; apply_preset: boolean };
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
  duplicate_document: { business_id: number; id: number };
  email_log: { business_id: number };
  get_backup_config: Record<string, never>;
  get_business: { business_id: number };
  get_customer: { business_id: number; id: number };
  get_document: { business_id: number; id: number };
  get_recurring: { business_id: number; id: number };
  get_settings: { business_id: number };
  get_smtp: { business_id: number };
  import_customers_commit: { business_id: number; rows: unknown };
  import_customers_preview: { business_id: number; rows: unknown };
  list_customers: { business_id: number; search?: string | null; archived?: boolean | null };
  list_documents: { business_id: number; filter: unknown };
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
  preview_statement: { business_id: number; args: unknown };
  preview_theme: { business_id: number; config: unknown; kind?: string | null; language?: string | null };
  read_file_data_url: { rel_path: string };
  read_text_file: { path: string };
  reference_data: Record<string, never>;
  remove_credit_application: { business_id: number; id: number };
  report: { business_id: number; kind: string; from: string; to: string };
  restore_backup: { path: string };
  reveal_path: { path: string };
  run_recurring_now: Record<string, never>;
  save_backup_config: { config: unknown };
  save_customer: { business_id: number; id?: number | null; input: unknown };
  save_document: { business_id: number; id?: number | null; input: unknown };
  save_document_pdf: { business_id: number; id: number; path: string };
  save_expense: { business_id: number; id?: number | null; input: unknown; receipt_source?: string | null };
  save_expense_category: { business_id: number; id?: number | null; name: string };
  save_item: { business_id: number; id?: number | null; input: unknown };
  save_recurring: { business_id: number; id?: number | null; input: unknown };
  save_smtp: { business_id: number; config: SmtpConfig; password?: string | null };
  save_statement_pdf: { business_id: number; args: unknown; path: string };
  save_tax: { business_id: number; id?: number | null; input: unknown };
  send_document_email: { business_id: number; id: number; args: unknown };
  send_statement_email: { business_id: number; args: unknown; email: unknown };
  set_app_setting: { key: string; value: unknown };
  set_business_logo: { business_id: number; source_path?: string | null };
  set_document_status: { business_id: number; id: number; status: string };
  set_recurring_active: { business_id: number; id: number; active: boolean };
  set_setting: { business_id: number; key: string; value: unknown };
  statement_data: { business_id: number; args: unknown };
  suggested_pdf_name: { business_id: number; id: number };
  suggested_statement_name: { business_id: number; args: unknown };
  test_smtp: { business_id: number; config: SmtpConfig; password?: string | null; send_to?: string | null };
  update_business: { business_id: number; input: unknown };
  update_payment: { business_id: number; id: number; input: unknown };
  write_text_file: { path: string; contents: string };
}

export interface CommandReplies {
  get_smtp: SmtpAnswer;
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
  "duplicate_document",
  "email_log",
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
