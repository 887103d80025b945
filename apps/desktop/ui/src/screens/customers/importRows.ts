import type { ParseResult } from "papaparse";
import type { BadgeColor } from "../../components/Badge";
import type { CustomerInput } from "../../core/commands";
import type { ImportStatus } from "../../core/replyShapes";
import type { CountryPreset, Currency } from "../../core/types";
import { DICTIONARIES } from "../../i18n";
import { dictionaryTexts } from "../../i18n/dictionary";
import { unguardCell } from "../../lib/csv";

// The customer fields a CSV file can fill, in the order of the mapping controls, each with
// the header names (trimmed, lower case) that select it. No alias names two fields.
export const importColumnAliases = {
  name: [
    "name",
    "customer",
    "customer name",
    "contact",
    "contact name",
    "full name",
    "client",
    "client name",
    "display name",
    "nombre",
    "nome",
    "nom",
    "kunde",
  ],
  company: [
    "company",
    "company name",
    "organisation",
    "organization",
    "business",
    "empresa",
    "société",
    "firma",
  ],
  email: ["email", "e-mail", "email address", "mail", "correo", "courriel"],
  phone: [
    "phone",
    "telephone",
    "tel",
    "mobile",
    "phone number",
    "teléfono",
    "telefone",
    "téléphone",
    "telefon",
  ],
  website: ["website", "web", "url", "site"],
  tax_id: [
    "tax id",
    "vat",
    "vat number",
    "gst",
    "abn",
    "tax number",
    "ein",
    "nif",
    "cnpj",
    "rfc",
    "ust-idnr",
  ],
  billing_line1: [
    "address",
    "address 1",
    "address line 1",
    "street",
    "billing address",
    "billing street",
    "dirección",
    "endereço",
    "adresse",
  ],
  billing_line2: ["address 2", "address line 2", "billing address 2"],
  billing_city: ["city", "town", "billing city", "ciudad", "cidade", "ville", "stadt"],
  billing_region: ["state", "region", "province", "county", "billing state", "estado", "provincia"],
  billing_postal_code: [
    "zip",
    "zip code",
    "postcode",
    "postal code",
    "post code",
    "billing zip",
    "código postal",
    "cep",
    "plz",
  ],
  billing_country: ["country", "billing country", "país", "pays", "land"],
  currency: ["currency", "moneda", "moeda", "devise", "währung"],
  notes: ["notes", "note", "comments", "notas"],
} as const satisfies Partial<Record<keyof CustomerInput, readonly string[]>>;

export type ImportField = keyof typeof importColumnAliases;

// The German form of a VAT number's name, as spreadsheets head it.
const EXTRA_HEADERS: Partial<Record<ImportField, readonly string[]>> = {
  tax_id: ["ust-idnr."],
};
export const IMPORT_FIELDS = Object.keys(importColumnAliases) as ImportField[];

// Field to header text; an empty or missing entry is not imported.
export type ColumnMapping = Partial<Record<ImportField, string>>;
export type ParsedRow = Record<string, string | undefined>;
export type ImportRow = Partial<Record<ImportField, string>>;

export const IMPORT_STATUS_BADGES: Record<
  ImportStatus,
  { key: string; label: string; color: BadgeColor }
> = {
  new: { key: "import.new", label: "Will be added", color: "green" },
  duplicate: { key: "import.duplicate", label: "Already exists — skipped", color: "gray" },
  duplicate_in_file: {
    key: "import.duplicate_in_file",
    label: "Duplicate row — skipped",
    color: "amber",
  },
  invalid: { key: "import.invalid", label: "Invalid — skipped", color: "red" },
};

// A header as it is compared: trimmed, lower case, an underscore read as a blank ("tax_id"
// is "tax id").
const headerKey = (header: string) => header.trim().toLowerCase().replace(/_/g, " ");

// The headers the program itself writes or shows, beside the aliases: each field's own name,
// as our export heads its column ("billing_postal_code"), and the dialog's label for it in
// every language ("Postleitzahl", "N° de TVA"). A name that is already another field's
// alias stays that field's.
export const OWN_HEADERS: Record<ImportField, readonly string[]> = (() => {
  const taken = new Set(Object.values(importColumnAliases).flat().map(headerKey));
  const own = {} as Record<ImportField, string[]>;
  const dictionaries = Object.values(DICTIONARIES).map(dictionaryTexts);
  for (const field of IMPORT_FIELDS) {
    const labels = dictionaries.flatMap((texts) => texts.get(`import.field.${field}`) ?? []);
    own[field] = [];
    for (const name of [field, ...labels, ...(EXTRA_HEADERS[field] ?? [])].map(headerKey)) {
      if (!taken.has(name)) own[field].push(name);
      taken.add(name);
    }
  }
  return own;
})();

// Each field takes the first header, in file order, that one of its aliases or own headers
// names.
export function autoMapColumns(headers: readonly string[]): ColumnMapping {
  const mapping: ColumnMapping = {};
  for (const field of IMPORT_FIELDS) {
    const names = new Set([...importColumnAliases[field], ...OWN_HEADERS[field]]);
    const header = headers.find((candidate) => names.has(headerKey(candidate)));
    if (header !== undefined) mapping[field] = header;
  }
  return mapping;
}

// The file's columns that no field takes, in file order; a column without a header name
// (a trailing delimiter) is none. Our own export's language and payment terms are among
// them: the import gives new customers the defaults.
export function unmappedHeaders(headers: readonly string[], mapping: ColumnMapping): string[] {
  const mapped = new Set(Object.values(mapping).filter(Boolean));
  return headers.filter((header) => header.trim() !== "" && !mapped.has(header));
}

export interface ImportReference {
  currencies: readonly Pick<Currency, "code">[];
  presets: readonly Pick<CountryPreset, "code" | "name">[];
}

// One parsed row as the CustomerInput the back end classifies: the mapped fields only,
// trimmed and without the apostrophe a CSV export puts before a formula; the company
// stands in for a missing name; a currency the program does not know is left to the
// business's; a country named or coded as a preset becomes its code.
export function normaliseImportRow(
  row: ParsedRow,
  mapping: ColumnMapping,
  reference: ImportReference,
): ImportRow {
  const record: ImportRow = {};
  for (const field of IMPORT_FIELDS) {
    const header = mapping[field];
    if (header) record[field] = unguardCell(String(row[header] ?? "").trim()).trim();
  }
  if (!record.name && record.company) record.name = record.company;
  const known = referenceIndex(reference);
  if (record.currency) {
    const code = record.currency.toUpperCase().slice(0, 3);
    if (known.currencies.has(code)) record.currency = code;
    else delete record.currency;
  }
  if (record.billing_country) {
    const value = record.billing_country;
    // The first preset whose code or name matches, whichever comes first.
    const byCode = known.presetByCode.get(value.toUpperCase());
    const byName = known.presetByName.get(value.toLowerCase());
    const preset =
      byCode === undefined || (byName !== undefined && byName < byCode) ? byName : byCode;
    if (preset !== undefined) record.billing_country = reference.presets[preset].code;
  }
  return record;
}

interface ReferenceIndex {
  currencies: Set<string>;
  // The position of the first preset of each code, and of each name in lower case.
  presetByCode: Map<string, number>;
  presetByName: Map<string, number>;
}

// Built once per reference: a file of a million rows looked each country up among the
// presets row by row.
const referenceIndexes = new WeakMap<ImportReference, ReferenceIndex>();

function referenceIndex(reference: ImportReference): ReferenceIndex {
  let index = referenceIndexes.get(reference);
  if (!index) {
    index = {
      currencies: new Set(reference.currencies.map((currency) => currency.code)),
      presetByCode: new Map(),
      presetByName: new Map(),
    };
    for (const [position, preset] of reference.presets.entries()) {
      if (!index.presetByCode.has(preset.code)) index.presetByCode.set(preset.code, position);
      const name = preset.name.toLowerCase();
      if (!index.presetByName.has(name)) index.presetByName.set(name, position);
    }
    referenceIndexes.set(reference, index);
  }
  return index;
}

export interface ParsedFile {
  headers: string[];
  rows: ParsedRow[];
}

const SEPARATOR_LINE = /^\ufeff?sep=([^\r\n])(\r\n|\n|\r|$)/i;

// Characters of the text the parser takes at a time.
const CSV_CHUNK = 4 * 1024 * 1024;

// The parser's own rules decide the delimiter, quotes, line endings and repeated header
// names; blank rows are dropped. Its list of problems is not shown: what it read is used.
// The parser is set up on the first import, not when the page starts. It reads the text a
// chunk at a time (the delimiter and line ending come from the first, as they would from
// the whole), so a file of a million rows is never held a second time as lists of fields.
export async function parseCsv(text: string, chunkSize = CSV_CHUNK): Promise<ParsedFile> {
  const { default: Papa } = await import("papaparse");
  const rows: ParsedRow[] = [];
  let headers: string[] = [];
  // A spreadsheet may name its delimiter on a first line of its own ("sep=;"), before the
  // header row: that line sets it and is no header.
  const named = SEPARATOR_LINE.exec(text);
  await new Promise<void>((resolve) =>
    Papa.parse<ParsedRow>(named ? text.slice(named[0].length) : text, {
      header: true,
      skipEmptyLines: "greedy",
      ...(named && { delimiter: named[1] }),
      chunkSize,
      chunk: (result: ParseResult<ParsedRow>) => {
        headers = result.meta.fields ?? headers;
        for (const row of result.data) rows.push(row);
      },
      complete: () => resolve(),
    }),
  );
  return { headers, rows };
}

// The part of a path after its last slash or backslash.
export function fileName(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}
