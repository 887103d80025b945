import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { toCsv } from "../../lib/csv";
import type { CustomerInput } from "../../core/commands";
import { namedColumns } from "../../core/exportCsv";
import type { PreviewRow } from "../../core/replyShapes";
import { REF } from "../../test/fixtures";
import { CUSTOMER_EXPORT_COLUMNS } from "./customer";
import { renderScreen, resetScreen } from "../../test/screen";
import { CustomerImportDialog, previewSummary } from "./CustomerImportDialog";
import {
  autoMapColumns,
  fileName,
  IMPORT_FIELDS,
  importColumnAliases,
  normaliseImportRow,
  OWN_HEADERS,
  parseCsv,
  unmappedHeaders,
} from "./importRows";
import { DICTIONARIES, LANGUAGES } from "../../i18n";
import { dictionaryTexts } from "../../i18n/dictionary";

afterEach(resetScreen);

describe("importColumnAliases", () => {
  it("names 14 fields with 100 aliases, none of them twice", () => {
    const aliases = Object.values(importColumnAliases).flat();
    expect(IMPORT_FIELDS).toHaveLength(14);
    expect(aliases).toHaveLength(100);
    expect(new Set(aliases).size).toBe(100);
    for (const alias of aliases) expect(alias).toBe(alias.trim().toLowerCase());
  });
});

// Our own export's headers once mapped 7 of its 16 columns by hand or not at all: the tax ids,
// billing addresses and countries of a file imported into another business were dropped
// without a word.
describe("the headers the program writes and shows", () => {
  const exported = CUSTOMER_EXPORT_COLUMNS.join(",") + "\r\n";

  it("map our export's header line, every member the import takes, to its member", async () => {
    const { headers } = await parseCsv(exported);
    const mapping = autoMapColumns(headers);
    expect(mapping).toEqual(Object.fromEntries(IMPORT_FIELDS.map((field) => [field, field])));
    expect(unmappedHeaders(headers, mapping)).toEqual(["language", "payment_terms_days"]);
  });

  const labels = LANGUAGES.flatMap(({ code }) => {
    const texts = dictionaryTexts(DICTIONARIES[code]);
    return IMPORT_FIELDS.map((field) => ({
      code,
      field,
      label: texts.get(`import.field.${field}`)!,
    }));
  });
  it.each(labels)("map the $code label $label to $field", ({ field, label }) => {
    expect(autoMapColumns([label])).toEqual({ [field]: label });
  });

  it.each([
    [
      ["TAX_ID", " Billing_Postal_Code "],
      { tax_id: "TAX_ID", billing_postal_code: " Billing_Postal_Code " },
    ],
    [
      ["USt-IdNr.", "Sitio web", "Observações"],
      { tax_id: "USt-IdNr.", website: "Sitio web", notes: "Observações" },
    ],
    [["Name_1"], {}],
  ])("map %j", (headers, mapping) => {
    expect(autoMapColumns(headers)).toEqual(mapping);
  });

  it("name no field twice, and leave the aliases to their fields", () => {
    const aliases = new Set<string>(Object.values(importColumnAliases).flat());
    const own = Object.values(OWN_HEADERS).flat();
    expect(new Set(own).size).toBe(own.length);
    expect(own.filter((name) => aliases.has(name))).toEqual([]);
    for (const field of IMPORT_FIELDS)
      expect([...importColumnAliases[field], ...OWN_HEADERS[field]], field).toContain(
        field.replace(/_/g, " "),
      );
  });

  it.each([
    [
      ["name", "language", " ", "payment_terms_days"],
      { name: "name" },
      ["language", "payment_terms_days"],
    ],
    [["Nombre", "Color"], { name: "Nombre", notes: "" }, ["Color"]],
    [["A", "B"], { name: "A", company: "A" }, ["B"]],
  ])("of %j, with %j mapped, leave out %j", (headers, mapping, left) => {
    expect(unmappedHeaders(headers, mapping)).toEqual(left);
  });
});

describe("autoMapColumns", () => {
  it.each([
    [
      ["Nombre", "Correo", "Ciudad", "País"],
      { name: "Nombre", email: "Correo", billing_city: "Ciudad", billing_country: "País" },
    ],
    // The header's own text, blanks included, is what the mapping keeps.
    [
      [" E-Mail ", "Kunde", "PLZ"],
      { email: " E-Mail ", name: "Kunde", billing_postal_code: "PLZ" },
    ],
    // The first fitting header in file order wins; unknown headers map to nothing.
    [["Client", "Name", "Favourite colour"], { name: "Client" }],
    [["Name", "Name_1"], { name: "Name" }],
    [[], {}],
  ])("maps %j", (headers, mapping) => {
    expect(autoMapColumns(headers)).toEqual(mapping);
  });
});

describe("normaliseImportRow", () => {
  const mapping = {
    name: "N",
    company: "C",
    email: "E",
    currency: "Cur",
    billing_country: "Land",
  };
  it.each([
    [
      { N: "  Ada  ", E: " ada@x.io " },
      { name: "Ada", email: "ada@x.io" },
    ],
    [
      { N: "", C: "Acme Ltd" },
      { name: "Acme Ltd", company: "Acme Ltd" },
    ],
    [{ C: "Acme Ltd" }, { name: "Acme Ltd", company: "Acme Ltd" }],
    [
      { N: "", C: "" },
      { name: "", company: "" },
    ],
    [{ N: "A", Cur: "eur" }, { currency: "EUR" }],
    [{ N: "A", Cur: "Euro" }, { currency: "EUR" }],
    [{ N: "A", Cur: "" }, { currency: "" }],
    [{ N: "A", Land: "de" }, { billing_country: "DE" }],
    [{ N: "A", Land: "DE" }, { billing_country: "DE" }],
    [{ N: "A", Land: "Germany" }, { billing_country: "DE" }],
    [{ N: "A", Land: "germany" }, { billing_country: "DE" }],
    [{ N: "A", Land: "Deutschland" }, { billing_country: "Deutschland" }],
    [{ N: "A", Land: "other" }, { billing_country: "OTHER" }],
  ])("reads %j", (row, expected) => {
    expect(normaliseImportRow(row, mapping, REF)).toMatchObject(expected);
  });

  // The first preset that matches by code or by name gives the code, whichever it is.
  it.each([
    ["uk", "GB"],
    ["UA", "UA"],
    ["ukraine", "UA"],
  ])("reads the country %s as %s", (value, code) => {
    const reference = {
      currencies: [],
      presets: [
        { code: "GB", name: "UK" },
        { code: "UK", name: "Ukraine (old code)" },
        { code: "UA", name: "Ukraine" },
      ],
    };
    const record = normaliseImportRow({ Land: value }, { billing_country: "Land" }, reference);
    expect(record.billing_country).toBe(code);
  });

  it("drops a currency the program does not know and leaves unmapped fields out", () => {
    const record = normaliseImportRow({ N: "A", Cur: "XYZ", Phone: "1" }, mapping, REF);
    expect(record).toEqual({ name: "A", company: "", email: "", billing_country: "" });
    expect(normaliseImportRow({ N: "A" }, { name: "N", phone: "" }, REF)).toEqual({ name: "A" });
  });
});

describe("parseCsv", () => {
  it.each([
    ["a semicolon file", "Nombre;Correo\r\nAna;ana@x.es\r\n", ["Nombre", "Correo"], 1],
    ["a tab file with a byte order mark", "\ufeffName\tEmail\nAda\ta@x\n", ["Name", "Email"], 1],
    ["blank lines skipped", "Name,City\n\nAda,Leeds\n  \n,\nBo,Hull\n", ["Name", "City"], 2],
    ["only a header", "Name,Email\n", ["Name", "Email"], 0],
    // A spreadsheet's first line may name the delimiter; it is no header.
    ["a delimiter named first", "sep=;\r\nName;Notes\r\nAda;a,b\r\n", ["Name", "Notes"], 1],
    ["a delimiter named in capitals", "\ufeffSEP=|\nName|City\nAda|Leeds\n", ["Name", "City"], 1],
    ["a name that only starts so", "sep=;x\nAda\n", ["sep=;x"], 1],
  ])("reads %s", async (_, text, headers, count) => {
    const parsed = await parseCsv(text);
    expect(parsed.headers).toEqual(headers);
    expect(parsed.rows).toHaveLength(count);
  });

  it("keeps the delimiter a first line names, whatever the rows hold", async () => {
    const parsed = await parseCsv("sep=,\nName,Notes\nAda;Bo,x;y;z\n");
    expect(parsed.rows).toEqual([{ Name: "Ada;Bo", Notes: "x;y;z" }]);
  });

  it("numbers a repeated header and keeps quoted line breaks in one value", async () => {
    const parsed = await parseCsv('Name,Name,Notes\nAda,Second,"two\nlines"\nBo\n');
    expect(parsed.headers).toEqual(["Name", "Name_1", "Notes"]);
    expect(parsed.rows[0]).toMatchObject({ Name: "Ada", Name_1: "Second", Notes: "two\nlines" });
    expect(parsed.rows[1].Notes).toBeUndefined();
  });

  // Read a chunk at a time, a file gives what the parser gives for the whole text, also
  // where a quoted value with line breaks and quotes spans two chunks.
  it.each([
    [",", 64],
    [",", 257],
    [";", 100],
    ["\t", 1000],
  ])("reads a file separated by %j in chunks of %i as one text", async (comma, chunk) => {
    const { default: Papa } = await import("papaparse");
    const lines = [["\ufeffName", "Name", "Notes", "City"].join(comma)];
    for (let n = 0; n < 300; n++) {
      const fields =
        n % 7 === 0
          ? [`Ada ${n}`, "", `"said ""hi""${comma}\nthen left\r\n"`, "Leeds"]
          : n % 11 === 0
            ? ["  ", "  ", " ", ""]
            : [`Bo ${n}`, "B", "plain", "Hull"];
      lines.push(fields.join(comma));
    }
    const text = lines.join("\n") + "\n";
    const whole = Papa.parse(text, { header: true, skipEmptyLines: "greedy" });
    const parsed = await parseCsv(text, chunk);
    expect(parsed.headers).toEqual(["Name", "Name_1", "Notes", "City"]);
    expect(parsed.rows).toHaveLength(300 - 24);
    expect(parsed.rows).toEqual(whole.data);
    expect(parsed.rows[0].Notes).toBe(`said "hi"${comma}\nthen left\r\n`);
  });

  it.each([
    ["/home/me/list.csv", "list.csv"],
    ["C:\\Users\\me\\list.csv", "list.csv"],
    ["list.csv", "list.csv"],
  ])("names %s %s", (path, name) => {
    expect(fileName(path)).toBe(name);
  });
});

// Exporting customers and importing the file into another business once gave
// "'+44 20 7946 0000" and "'-Dash Co": the export's guard against formulas came back.
describe("a customer export imported back", () => {
  it("gives every imported field as it was written", async () => {
    const customers = [
      {
        name: "Seán O’Brien",
        company: "-Dash Co",
        email: "sean@example.ie",
        phone: "+44 20 7946 0000",
        website: "@obrien",
        tax_id: "=IE1234567T",
        billing_line1: '12 "Main" Street, Unit 4',
        billing_line2: "Floor 2\nBack door",
        billing_city: "Cork",
        billing_region: "-",
        billing_postal_code: "-12",
        billing_country: "GB",
        currency: "EUR",
        language: "en",
        payment_terms_days: 30,
        notes: "'=already quoted', then +1",
      },
      {
        name: "Café €uro SARL",
        company: null,
        email: null,
        phone: "+1 555 0100",
        website: null,
        tax_id: "''+1",
        billing_line1: null,
        billing_line2: null,
        billing_city: "Zürich",
        billing_region: null,
        billing_postal_code: null,
        billing_country: null,
        currency: "USD",
        language: "de",
        payment_terms_days: null,
        notes: null,
      },
    ];
    const text = toCsv(customers, namedColumns(CUSTOMER_EXPORT_COLUMNS));
    const parsed = await parseCsv(text);
    // Mapped by the headers alone, as the dialog maps them.
    const mapping = autoMapColumns(parsed.headers);
    expect(parsed.rows.map((row) => normaliseImportRow(row, mapping, REF))).toEqual(
      customers.map((customer) =>
        Object.fromEntries(IMPORT_FIELDS.map((field) => [field, customer[field] ?? ""])),
      ),
    );
  });

  // Imported into a second business and exported from there, the file is the file that was
  // exported: the import keeps every field it takes, and the language and terms it leaves
  // to the defaults are the defaults.
  it("exports again as it was exported", async () => {
    const customers = [
      {
        name: "Brigitte Wagenknecht",
        company: "Wagenknecht Maschinenbau GmbH",
        email: "b.wagenknecht@example.de",
        phone: "+49 30 1234567",
        website: "wagenknecht.example",
        tax_id: "DE123456789",
        billing_line1: "Hauptstraße 1",
        billing_line2: "Hinterhaus, 2. OG",
        billing_city: "Göttingen",
        billing_region: "Niedersachsen",
        billing_postal_code: "37073",
        billing_country: "DE",
        currency: "EUR",
        language: "en",
        payment_terms_days: null,
        notes: 'Ruft "vormittags" an\nzweite Zeile',
      },
      {
        name: "Ada",
        company: null,
        email: null,
        phone: null,
        website: null,
        tax_id: null,
        billing_line1: null,
        billing_line2: null,
        billing_city: null,
        billing_region: null,
        billing_postal_code: null,
        billing_country: null,
        currency: "USD",
        language: "en",
        payment_terms_days: null,
        notes: null,
      },
    ];
    const columns = namedColumns(CUSTOMER_EXPORT_COLUMNS);
    const first = toCsv(customers, columns);
    const parsed = await parseCsv(first);
    const imported = parsed.rows.map((row) =>
      normaliseImportRow(row, autoMapColumns(parsed.headers), REF),
    );
    // Stored as the back end stores an import: an empty text as nothing, language and terms
    // the new customer's defaults.
    const stored = imported.map((record) => ({
      ...Object.fromEntries(Object.entries(record).map(([key, value]) => [key, value || null])),
      language: "en",
      payment_terms_days: null,
    }));
    expect(toCsv(stored, columns)).toBe(first);
  });
});

describe("previewSummary", () => {
  it("counts each status in the order it first occurs", () => {
    const rows = ["duplicate", "new", "invalid", "new", "duplicate"].map(
      (status, row): PreviewRow => ({
        row,
        status: status as PreviewRow["status"],
        message: null,
        existing_id: null,
      }),
    );
    expect(previewSummary(rows)).toEqual([
      ["duplicate", 2],
      ["new", 2],
      ["invalid", 1],
    ]);
  });
});

function Harness() {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button onClick={() => setOpen(true)}>reopen</button>
      <CustomerImportDialog open={open} onOpenChange={setOpen} />
    </>
  );
}

// Each file's text by its path; a file without one cannot be read.
function startImport(
  files: Record<string, string | undefined>,
  preview?: (rows: CustomerInput[]) => PreviewRow[],
) {
  const answers = Object.keys(files);
  return renderScreen(<Harness />, {
    "plugin:dialog|open": () => answers.shift() ?? null,
    read_text_file: (args) => {
      const text = files[args.path];
      if (text === undefined) throw "File error: No such file or directory";
      return text;
    },
    import_customers_preview: (args) =>
      preview
        ? preview(args.rows)
        : args.rows.map((_, row) => ({
            row,
            status: "new",
            message: null,
            existing_id: null,
          })),
    import_customers_commit: (args) => ({ imported: args.rows.length, skipped: 0 }),
  });
}

const primary = () =>
  within(screen.getByRole("dialog")).queryByRole("button", { name: /^(Preview|Import) / });

describe("CustomerImportDialog", () => {
  it("offers no primary button before a file, nor for a header without rows", async () => {
    startImport({ "/tmp/empty.csv": "Name,Email\r\n" });
    fireEvent.click(await screen.findByRole("button", { name: "Choose CSV file" }));
    expect(await screen.findByText("empty.csv · 0 rows")).toBeTruthy();
    expect(screen.getByText("Match your columns")).toBeTruthy();
    expect(primary()).toBeNull();
  });

  it("enables the preview only while a name or company is mapped", async () => {
    startImport({ "/tmp/list.csv": "Firma;Stadt\nAcme;Berlin\n" });
    fireEvent.click(await screen.findByRole("button", { name: "Choose CSV file" }));
    await screen.findByText("list.csv · 1 row");
    expect(primary()).toHaveProperty("disabled", false);
    fireEvent.change(screen.getByRole("combobox", { name: "Company" }), { target: { value: "" } });
    expect(primary()).toHaveProperty("disabled", true);
    fireEvent.change(screen.getByRole("combobox", { name: "Name" }), {
      target: { value: "Stadt" },
    });
    expect(primary()).toHaveProperty("disabled", false);
  });

  it("numbers preview rows from 2, shows why a row is invalid and imports the new ones", async () => {
    const bridge = startImport(
      { "/data/in.csv": "Name,Email,City\nAda,ada@x.io,Leeds\n\nBo,bad mail,Hull\nCy,,York\n" },
      (rows) =>
        rows.map((_, row) => ({
          row,
          status: row === 1 ? "invalid" : "new",
          message: row === 1 ? "Invalid email address: bad mail" : "Should not show",
          existing_id: null,
        })),
    );
    fireEvent.click(await screen.findByRole("button", { name: "Choose CSV file" }));
    fireEvent.click(await screen.findByRole("button", { name: "Preview 3 rows" }));
    const table = await screen.findByRole("table");
    const cells = within(table)
      .getAllByRole("row")
      .slice(1)
      .map((row) => row.textContent);
    expect(cells).toEqual([
      "2Adaada@x.ioLeedsWill be added",
      "3Bobad mailHullInvalid — skippedInvalid email address: bad mail",
      "4CyYorkWill be added",
    ]);
    expect(screen.getByTestId("import-summary").textContent).toBe(
      "Will be added: 2Invalid — skipped: 1",
    );
    expect(bridge.callsOf("import_customers_preview")[0].rows).toEqual([
      { name: "Ada", email: "ada@x.io", billing_city: "Leeds" },
      { name: "Bo", email: "bad mail", billing_city: "Hull" },
      { name: "Cy", email: "", billing_city: "York" },
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Import 2 customers" }));
    expect(await screen.findByText("Imported 3 customers (0 skipped)")).toBeTruthy();
    expect(bridge.callsOf("import_customers_commit")[0].rows).toEqual(
      bridge.callsOf("import_customers_preview")[0].rows,
    );
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("names the columns it leaves out, as our own export's language and terms", async () => {
    const header = CUSTOMER_EXPORT_COLUMNS.join(",");
    startImport({
      "/mine.csv": `${header}\r\nAda,,ada@x.io,,,,,,,,,,EUR,de,30,\r\n`,
      "/other.csv": "Name\nBo\n",
    });
    fireEvent.click(await screen.findByRole("button", { name: "Choose CSV file" }));
    fireEvent.click(await screen.findByRole("button", { name: "Preview 1 row" }));
    expect((await screen.findByTestId("import-unmapped")).textContent).toBe(
      "2 columns will not be imported: language, payment_terms_days",
    );
    fireEvent.click(screen.getByRole("button", { name: "Choose another file" }));
    await screen.findByText("other.csv · 1 row");
    expect(screen.queryByTestId("import-unmapped")).toBeNull();
  });

  it("groups the digits of the summary's counts as the plural texts do", async () => {
    // jsdom lays nothing out: the long preview's rows are given a line's height.
    const height = vi
      .spyOn(HTMLElement.prototype, "offsetHeight", "get")
      .mockImplementation(function (this: HTMLElement) {
        return this.tagName === "TR" ? 41 : 0;
      });
    onTestFinished(() => height.mockRestore());
    startImport({ "/a.csv": "Name\nAda\n" }, () =>
      Array.from({ length: 1235 }, (_, row) => ({
        row,
        status: row === 0 ? "invalid" : "new",
        message: null,
        existing_id: null,
      })),
    );
    fireEvent.click(await screen.findByRole("button", { name: "Choose CSV file" }));
    fireEvent.click(await screen.findByRole("button", { name: "Preview 1 row" }));
    expect(await screen.findByRole("button", { name: "Import 1,234 customers" })).toBeTruthy();
    expect(screen.getByTestId("import-summary").textContent).toBe(
      "Invalid — skipped: 1Will be added: 1,234",
    );
  });

  it("disables the import when no row is new, and goes back to the mapping for another file", async () => {
    startImport({ "/a.csv": "Name\nAda\n", "/b.csv": "Nome\nBia\nCaio\n" }, (rows) =>
      rows.map((_, row) => ({ row, status: "duplicate", message: null, existing_id: 4 })),
    );
    fireEvent.click(await screen.findByRole("button", { name: "Choose CSV file" }));
    fireEvent.click(await screen.findByRole("button", { name: "Preview 1 row" }));
    expect(await screen.findByRole("button", { name: "Import 0 customers" })).toHaveProperty(
      "disabled",
      true,
    );
    fireEvent.click(screen.getByRole("button", { name: "Choose another file" }));
    expect(await screen.findByRole("button", { name: "Preview 2 rows" })).toBeTruthy();
    expect(screen.getByText("Match your columns")).toBeTruthy();
  });

  it("keeps what it had when a file cannot be read, and starts empty when opened again", async () => {
    startImport({ "/a.csv": "Name\nAda\n", "/gone.csv": undefined });
    fireEvent.click(await screen.findByRole("button", { name: "Choose CSV file" }));
    await screen.findByText("a.csv · 1 row");
    fireEvent.click(screen.getByRole("button", { name: "Choose another file" }));
    expect(await screen.findByText("File error: No such file or directory")).toBeTruthy();
    expect(screen.getByText("a.csv · 1 row")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    fireEvent.click(screen.getByText("reopen"));
    expect(await screen.findByRole("button", { name: "Choose CSV file" })).toBeTruthy();
    expect(screen.queryByText(/rows$/)).toBeNull();
  });
});
