import type { ParseResult } from "papaparse";
import type { BadgeColor } from "../../components/Badge";
import type { CustomerInput } from "../../core/commands";
import type { CountryPreset, Currency } from "../../core/types";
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
export const IMPORT_FIELDS = Object.keys(importColumnAliases) as ImportField[];

// Field to header text; an empty or missing entry is not imported.
export type ColumnMapping = Partial<Record<ImportField, string>>;
export type ParsedRow = Record<string, string | undefined>;
export type ImportRow = Partial<Record<ImportField, string>>;

export type ImportStatus = "new" | "duplicate" | "duplicate_in_file" | "invalid";

export interface PreviewRow {
  row: number;
  status: ImportStatus;
  message: string | null;
  existing_id: number | null;
}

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

const headerKey = (header: string) => header.trim().toLowerCase();

// Each field takes the first header, in file order, that one of its aliases names.
export function autoMapColumns(headers: readonly string[]): ColumnMapping {
  const mapping: ColumnMapping = {};
  for (const field of IMPORT_FIELDS) {
    const aliases: readonly string[] = importColumnAliases[field];
    const header = headers.find((candidate) => aliases.includes(headerKey(candidate)));
    if (header !== undefined) mapping[field] = header;
  }
  return mapping;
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
  await new Promise<void>((resolve) =>
    Papa.parse<ParsedRow>(text, {
      header: true,
      skipEmptyLines: "greedy",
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
