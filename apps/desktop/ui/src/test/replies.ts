import type { CallName, CallReply } from "../core/bridge";
import type {
  BackupConfig,
  BusinessRow,
  CustomerRow,
  CustomerTotals,
  DocumentListRow,
  DocumentRow,
  PaymentListRow,
  RecurringProfileRow,
  SmtpConfig,
} from "../core/commands";

// What a test names of a reply: any of its members, each list's rows by the members they
// name, and a record inside it by its own.
export type Sketch<T> = T extends readonly (infer Row)[]
  ? Row extends object
    ? Sketch<Row>[]
    : T
  : T extends object
    ? { [P in keyof T]?: Sketch<T[P]> }
    : T;

// A list's rows are each made from `row`; unless a test names rows, the list holds those
// the back end always gives (`always`), each made the same way.
class Rows<Row> {
  constructor(
    readonly row: Template<Row>,
    readonly always: Sketch<Row>[] = [],
  ) {}
}

// A record the back end may answer as null: null unless a test names its members.
class OrNull<Whole> {
  constructor(readonly record: Template<Whole>) {}
}

// A whole reply of plausible members, with its lists and nullable records marked.
type Template<T> = unknown extends T
  ? T
  : null extends T
    ? NonNullable<T> extends readonly unknown[]
      ? T
      : NonNullable<T> extends object
        ? OrNull<NonNullable<T>> | null
        : T
    : T extends readonly (infer Row)[]
      ? Row extends object
        ? Rows<Row>
        : T
      : T extends object
        ? { [P in keyof T]: Template<T[P]> }
        : T;

// Each takes its type from where it stands in the table, not from the members written.
const rows = <Row>(row: NoInfer<Template<Row>>, ...always: NoInfer<Sketch<Row>>[]) =>
  new Rows<Row>(row, always);
const orNull = <Whole>(record: NoInfer<Template<Whole>>) => new OrNull<Whole>(record);

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function fill(template: unknown, sketch: unknown): unknown {
  if (template instanceof Rows)
    return ((sketch ?? template.always) as unknown[]).map((row) => fill(template.row, row));
  if (template instanceof OrNull)
    return sketch === undefined || sketch === null ? null : fill(template.record, sketch);
  if (isRecord(template) && (sketch === undefined || isRecord(sketch))) {
    const whole: Record<string, unknown> = {};
    for (const key of new Set([...Object.keys(template), ...Object.keys(sketch ?? {})]))
      whole[key] = fill(template[key], sketch?.[key]);
    return whole;
  }
  return sketch === undefined ? structuredClone(template) : sketch;
}

function pick<Row, Key extends keyof Row>(row: Row, keys: readonly Key[]): Pick<Row, Key> {
  const picked = {} as Pick<Row, Key>;
  for (const key of keys) picked[key] = row[key];
  return picked;
}

const CREATED = "2026-01-01 00:00:00";

const BUSINESS: BusinessRow = {
  id: 1,
  name: "Acme Studio",
  legal_name: null,
  email: null,
  phone: null,
  website: null,
  address_line1: null,
  address_line2: null,
  city: null,
  region: null,
  postal_code: null,
  country: "US",
  tax_id_label: null,
  tax_id: null,
  extra_ids: [],
  currency: "USD",
  locale: "en-US",
  date_format: "MMM D, YYYY",
  payment_terms_days: 30,
  quote_validity_days: 30,
  price_mode: "exclusive",
  tax_rounding: "per_line",
  logo_path: null,
  payment_details: null,
  default_notes: null,
  default_terms: null,
  default_footer: null,
  created_at: CREATED,
  archived_at: null,
};

const CUSTOMER: CustomerRow = {
  id: 5,
  business_id: 1,
  name: "Ada Lovelace",
  company: null,
  email: null,
  cc_emails: null,
  phone: null,
  website: null,
  tax_id: null,
  billing_line1: null,
  billing_line2: null,
  billing_city: null,
  billing_region: null,
  billing_postal_code: null,
  billing_country: null,
  shipping_line1: null,
  shipping_line2: null,
  shipping_city: null,
  shipping_region: null,
  shipping_postal_code: null,
  shipping_country: null,
  currency: "USD",
  language: "en",
  payment_terms_days: null,
  tax_exempt: 0,
  notes: null,
  created_at: CREATED,
  updated_at: CREATED,
  archived_at: null,
};

// Its own currency's figures are always there.
const CUSTOMER_TOTALS: Template<CustomerTotals> = {
  ...CUSTOMER,
  figures: rows({ balance: 0, currency: CUSTOMER.currency, total_invoiced: 0, total_paid: 0 }, {}),
};

// A sent invoice of 10.00 without tax, nothing paid.
const DOCUMENT: DocumentRow = {
  id: 9,
  business_id: 1,
  kind: "invoice",
  number: "INV-0009",
  status: "sent",
  customer_id: 5,
  issue_date: "2026-02-01",
  due_date: "2026-03-03",
  valid_until: null,
  reference: null,
  currency: "USD",
  price_mode: "exclusive",
  tax_rounding: "per_line",
  tax_exempt: 0,
  reverse_charge: 0,
  discount_kind: null,
  discount_value: null,
  notes: null,
  terms: null,
  footer: null,
  theme: null,
  language: "en",
  taxes_json: [],
  breakdown_json: [],
  subtotal: 1000,
  discount_total: 0,
  tax_total: 0,
  total: 1000,
  paid_total: 0,
  credited_total: 0,
  converted_from_id: null,
  converted_to_id: null,
  credit_for_id: null,
  recurring_profile_id: null,
  sent_at: "2026-02-01 09:00:00",
  created_at: CREATED,
  updated_at: CREATED,
};

const LISTED_DOCUMENT: DocumentListRow = {
  ...pick(DOCUMENT, [
    "id",
    "kind",
    "number",
    "status",
    "customer_id",
    "issue_date",
    "due_date",
    "valid_until",
    "reference",
    "currency",
    "subtotal",
    "tax_total",
    "total",
    "paid_total",
    "credited_total",
    "converted_to_id",
    "converted_from_id",
    "recurring_profile_id",
    "sent_at",
    "created_at",
  ]),
  customer_name: "Ada Lovelace",
  customer_company: null,
  customer_email: null,
  display_status: "sent",
  balance: 1000,
  overdue_days: 0,
};

const PAYMENT: PaymentListRow = {
  id: 1,
  business_id: 1,
  document_id: 9,
  date: "2026-02-10",
  amount: 1000,
  method: null,
  reference: null,
  notes: null,
  created_at: CREATED,
  invoice_number: "INV-0009",
  currency: "USD",
  customer_name: "Ada Lovelace",
  customer_id: 5,
};

const PROFILE: RecurringProfileRow = {
  id: 3,
  business_id: 1,
  customer_id: 5,
  name: "Retainer",
  frequency: "monthly",
  interval: 1,
  start_date: "2026-01-05",
  end_date: null,
  max_count: null,
  next_index: 0,
  due_days: 14,
  auto_send: 0,
  mark_sent: 1,
  active: 1,
  template: { lines: [] },
  last_run_at: null,
  created_at: CREATED,
};

const SMTP: SmtpConfig = {
  host: "mail.acme.test",
  port: 587,
  security: "starttls",
  username: "",
  from_name: "Acme Studio",
  from_email: "hello@acme.test",
  reply_to: null,
  bcc_self: false,
};

const BACKUP: BackupConfig = {
  enabled: false,
  folder: "",
  frequency: "daily",
  keep: 14,
  last_run_at: null,
  last_path: null,
  last_error: null,
};

// Each reply as a fresh business's back end would give it, the lists empty.
const TEMPLATES = {
  bootstrap: {
    app_settings: {},
    businesses: rows(BUSINESS),
    data_dir: "/data",
    platform: "linux",
    startup_notice: null,
    version: "1.0.1",
  },
  get_business: BUSINESS,
  get_customer: {
    ...CUSTOMER_TOTALS,
    documents: rows(
      pick(LISTED_DOCUMENT, [
        "id",
        "kind",
        "number",
        "status",
        "issue_date",
        "due_date",
        "valid_until",
        "currency",
        "total",
        "paid_total",
        "credited_total",
        "display_status",
        "balance",
      ]),
    ),
    payments: rows(
      pick(PAYMENT, [
        "id",
        "document_id",
        "date",
        "method",
        "reference",
        "amount",
        "invoice_number",
        "currency",
      ]),
    ),
  },
  list_customers: rows({
    ...pick(CUSTOMER, [
      "id",
      "name",
      "company",
      "email",
      "phone",
      "currency",
      "language",
      "payment_terms_days",
      "tax_exempt",
      "archived_at",
    ]),
    // Its own currency's balance is always there.
    balances: rows({ balance: 0, currency: CUSTOMER.currency }, {}),
    invoice_count: 0,
  }),
  export_customers: rows(CUSTOMER),
  get_document: {
    ...DOCUMENT,
    lines: rows({
      id: 1,
      document_id: 9,
      position: 0,
      item_id: null,
      name: "Work",
      description: null,
      quantity: "1",
      unit: null,
      unit_price: "10",
      discount_kind: null,
      discount_value: null,
      tax_ids: [],
      amount: 1000,
      tax_total: 0,
      total: 1000,
    }),
    payments: rows(
      pick(PAYMENT, [
        "id",
        "business_id",
        "document_id",
        "date",
        "amount",
        "method",
        "reference",
        "notes",
        "created_at",
      ]),
    ),
    credits: rows({
      id: 1,
      credit_note_id: 12,
      invoice_id: 9,
      amount: 500,
      date: "2026-02-15",
      created_at: CREATED,
      credit_note_number: "CN-0001",
      invoice_number: "INV-0009",
    }),
    customer: orNull(CUSTOMER_TOTALS),
    activity: rows({ action: "created", detail: null, at: CREATED }),
    display_status: "sent",
    balance: 1000,
    overdue_days: 0,
  },
  list_documents: { rows: rows(LISTED_DOCUMENT), truncated: false },
  // The totals of a document of no lines.
  calc_document: {
    currency: "USD",
    exponent: 2,
    tax_inclusive: false,
    lines: rows({
      gross: 0,
      line_discount: 0,
      amount: 0,
      doc_discount: 0,
      taxable: 0,
      taxes: rows({ tax_id: 1, amount: 0 }),
      tax_total: 0,
      total: 0,
    }),
    subtotal: 0,
    line_discount_total: 0,
    discount: 0,
    taxable_total: 0,
    tax_total: 0,
    total: 0,
    tax_breakdown: rows({
      tax_id: 1,
      name: "Sales Tax",
      rate: "8",
      compound: false,
      base: 0,
      amount: 0,
    }),
  },
  list_items: rows({
    id: 1,
    business_id: 1,
    name: "Work",
    description: null,
    sku: null,
    unit: null,
    unit_price: "0",
    tax_ids: [],
    created_at: CREATED,
    archived_at: null,
  }),
  list_taxes: rows({
    id: 1,
    business_id: 1,
    name: "Sales Tax",
    rate: "8",
    compound: 0,
    is_default: 0,
    sort: 0,
    archived_at: null,
  }),
  list_payments: rows(PAYMENT),
  list_expenses: rows({
    id: 1,
    business_id: 1,
    date: "2026-02-01",
    category_id: null,
    vendor: null,
    description: null,
    amount: 0,
    tax_amount: 0,
    currency: "USD",
    payment_method: null,
    reference: null,
    customer_id: null,
    receipt_path: null,
    notes: null,
    created_at: CREATED,
    category_name: null,
    customer_name: null,
  }),
  list_expense_categories: rows({ id: 1, business_id: 1, name: "Travel" }),
  list_recurring: rows({ ...PROFILE, customer_name: "Ada Lovelace", generated_count: 0 }),
  get_recurring: {
    ...PROFILE,
    customer_name: "Ada Lovelace",
    runs: rows({
      id: 1,
      profile_id: 3,
      occurrence_index: 0,
      occurrence_date: "2026-01-05",
      document_id: null,
      emailed: 0,
      error: null,
      created_at: CREATED,
      number: null,
    }),
  },
  email_log: rows({
    id: 1,
    business_id: 1,
    document_id: null,
    customer_id: null,
    kind: "invoice",
    to_addr: "ada@example.com",
    subject: "Invoice INV-0009",
    status: "sent",
    error: null,
    sent_at: CREATED,
    document_number: null,
    customer_name: null,
  }),
  get_smtp: { config: orNull(SMTP), has_password: false },
  get_backup_config: {
    backups: rows({
      name: "tallyvane-backup.zip",
      path: "/backups/tallyvane-backup.zip",
      size: 2048,
    }),
    config: BACKUP,
  },
} satisfies { [K in CallName]?: Template<CallReply<K>> };

export type SketchedCall = keyof typeof TEMPLATES;

// The whole reply of `name` from the members a test names, the rest plausible: the test
// means only those, and the page reads every other as the back end gives it.
export function reply<K extends SketchedCall>(
  name: K,
  sketch?: Sketch<CallReply<K>>,
): CallReply<K> {
  return fill(TEMPLATES[name], sketch) as CallReply<K>;
}
