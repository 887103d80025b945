import { afterEach, describe, expect, it } from "vitest";
import { DICTIONARIES, LANGUAGES, counted, detectLanguage, i18n, switchLanguage } from "./index";
import { setFormatLocale } from "../lib/format";
import { dictionaryTexts } from "./dictionary";

const placeholders = (text: string) =>
  [...text.matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((match) => match[1]).sort();
// Single-brace tokens document the back end's own patterns and must survive translation.
const tokens = (text: string) =>
  [...text.matchAll(/(?<!\{)\{[\w#]+\}(?!\})/g)].map((m) => m[0]).sort();

const english = dictionaryTexts(DICTIONARIES.en);

describe("the dictionaries", () => {
  // The catalogue's 623 keys, the accessible labels of icon-only controls (`common.close`,
  // `common.loading`, `common.more`, `common.choose_date`), a label before its value
  // (`common.label_value`), which French writes with a narrow no-break space before the
  // colon, and the forms' own refusals of what the back end cannot read
  // (`common.enter_number`, `common.whole_range`, `common.amount_positive`,
  // `common.amount_too_large`, `documents.discount_negative`, `documents.need_issue_date`,
  // `smtp.port_range`). Eleven count texts hold a singular and a plural form each. The back
  // end's fixed texts are looked up by their preset id or text: the providers' help
  // (`smtp.help_*`), `smtp.other_server` and `reports.uncategorised`. The import's word on
  // the columns it leaves out (`import.unmapped`) is a count text; the toast region's name
  // (`common.notifications`) is the page's own.
  it("hold the catalogue: 660 keys in 37 groups", () => {
    expect(english.size).toBe(660);
    expect(Object.keys(DICTIONARIES.en)).toHaveLength(37);
  });

  it.each(LANGUAGES.map((language) => language.code))(
    "%s has the English keys, placeholders and tokens, and no empty text",
    (code) => {
      const texts = dictionaryTexts(DICTIONARIES[code]);
      // Spanish, Portuguese and French have a third count form for millions, as in English's other.
      const many = [...texts.keys()].filter((key) => key.endsWith("_many"));
      expect(
        many.every((key) => english.has(key.replace(/_many$/, "_other"))),
        code,
      ).toBe(true);
      expect([...texts.keys()].filter((key) => !many.includes(key)).sort()).toEqual(
        [...english.keys()].sort(),
      );
      for (const [key, text] of texts) {
        const source = english.get(key.replace(/_many$/, "_other"))!;
        expect(text.trim(), key).not.toBe("");
        expect(placeholders(text), key).toEqual(placeholders(source));
        expect(tokens(text), key).toEqual(tokens(source));
        expect(text.includes("Tallyvane"), key).toBe(source.includes("Tallyvane"));
      }
    },
  );

  it("lists the languages under their own names, in order", () => {
    expect(LANGUAGES.map((language) => `${language.code} ${language.name}`)).toEqual([
      "en English",
      "es Español",
      "pt Português",
      "fr Français",
      "de Deutsch",
    ]);
  });
});

// The confirmations of the screens: their confirm label and the key of their cancel label.
const CONFIRMATIONS: [what: string, confirm: string, cancel: string][] = [
  ["voiding a document", "documents.void", "common.cancel"],
  ["deleting a document, a customer or a recurring invoice", "common.delete", "common.cancel"],
  ["archiving a business", "common.archive", "common.cancel"],
  ["restoring a backup", "backup.restore_confirm", "common.cancel"],
];

describe("the confirmations", () => {
  const cases = LANGUAGES.flatMap(({ code }) =>
    CONFIRMATIONS.map(([what, confirm, cancel]) => ({ code, what, confirm, cancel })),
  );
  it.each(cases)(
    "in $code, for $what, offer two answers that cannot be taken for each other",
    ({ code, confirm, cancel }) => {
      const texts = dictionaryTexts(DICTIONARIES[code]);
      const yes = texts.get(confirm)!.toLowerCase();
      const no = texts.get(cancel)!.toLowerCase();
      expect(yes.startsWith(no) || no.startsWith(yes), `${yes} / ${no}`).toBe(false);
    },
  );
});

// French once offered "Invalider" beside the status "Annulé": the action, its toast, the
// status and the history entry use one word.
describe("a void document", () => {
  it.each(LANGUAGES.map((language) => language.code))("is named with one word in %s", (code) => {
    const texts = dictionaryTexts(DICTIONARIES[code]);
    const stem = texts.get("documents.void")!.toLowerCase().slice(0, 4);
    for (const key of ["documents.voided", "status.void", "activity.status_void"])
      expect(texts.get(key)!.toLowerCase(), key).toMatch(new RegExp(`^${stem}`));
  });
});

// "Invalidé" and "Anulado" stood among "Payée", "Paga" and "Pagada": an invoice's statuses
// agree with it in one gender, as its stamp does.
describe("the void status", () => {
  it.each(["fr", "pt", "es"])("agrees with an invoice's other statuses in %s", (code) => {
    const texts = dictionaryTexts(DICTIONARIES[code as keyof typeof DICTIONARIES]);
    const ending = (key: string) => texts.get(key)!.slice(-1);
    expect(ending("status.void")).toBe(ending("status.paid"));
    expect(ending("status.void")).toBe(ending("status.unpaid"));
  });
});

// Refusals said "Introduza …" among Brazilian texts.
describe("the Portuguese texts", () => {
  it("are Brazil's, without the European forms", () => {
    const european =
      /(?<!\p{L})(introduz\p{L}*|ficheiros?|ecrã|utilizador\p{L}*|registos?|telemóvel|contactos?)(?!\p{L})/iu;
    const wrong = [...dictionaryTexts(DICTIONARIES.pt)].filter(([, text]) => european.test(text));
    expect(wrong).toEqual([]);
  });
});

describe("the French texts", () => {
  // A plain space there lets the line break before the mark; none at all is English typography.
  it("hold a narrow no-break space before ? : ; ! and %, and inside guillemets", () => {
    const wrong = [...dictionaryTexts(DICTIONARIES.fr)].filter(
      ([, text]) =>
        /[^\u202f(][?;!%»]|«[^\u202f]|[ \u00a0]:/.test(text) || /[^\s\u202f]:\s/.test(text),
    );
    expect(wrong).toEqual([]);
  });
});

describe("detectLanguage", () => {
  it.each([
    ["pt-BR", "pt"],
    ["it-IT", "en"],
    ["DE", "de"],
    ["fr-CA", "fr"],
    ["", "en"],
    [undefined, "en"],
  ])("gives %s as %s", (reported, code) => {
    expect(detectLanguage(reported)).toBe(code);
  });
});

describe("lookup", () => {
  afterEach(() => switchLanguage("en"));

  it("finds the current language's text and falls back to English, then to the default", async () => {
    await switchLanguage("de");
    expect(i18n.t("nav.invoices", "Invoices")).toBe("Rechnungen");
    await switchLanguage("it");
    expect(i18n.t("nav.invoices", "Invoices")).toBe("Invoices");
    expect(i18n.t("method.wire", "wire")).toBe("wire");
  });

  it("treats an empty text as missing", async () => {
    i18n.addResource("de", "translation", "nav.quotes", "");
    await switchLanguage("de");
    expect(i18n.t("nav.quotes", "Quotes")).toBe("Quotes");
  });

  it("fills placeholders unescaped and leaves missing ones as written", () => {
    expect(i18n.t("updates.available", "Tallyvane {{v}} is available", { v: "1.2.0" })).toBe(
      "Tallyvane 1.2.0 is available",
    );
    expect(i18n.t("email.sent", "Email sent to {{to}}", { to: "<b>a&b</b>" })).toBe(
      "Email sent to <b>a&b</b>",
    );
    expect(i18n.t("import.done", "Imported {{n}} customers ({{s}})", counted(3))).toBe(
      "Imported 3 customers ({{s}})",
    );
  });

  it("ignores spaces inside the braces of a placeholder", () => {
    i18n.addResource("en", "translation", "probe.spaced", "Hello {{ name }}");
    expect(i18n.t("probe.spaced", "", { name: "Ada" })).toBe("Hello Ada");
  });

  it("leaves the back end's single-brace placeholders alone", () => {
    const hint = i18n.t("numbering.email_hint", "", { customer_name: "Ada" });
    expect(hint).toContain("{customer_name}");
    expect(hint).not.toContain("Ada");
  });
});

describe("count texts", () => {
  afterEach(async () => {
    setFormatLocale("en-US");
    await switchLanguage("en");
  });

  // One, zero, a few and a million of each language, with its business's grouping.
  it.each([
    [
      "en",
      "en-US",
      ["1 invoice", "0 invoices", "2 invoices", "14,890 invoices", "1,000,000 invoices"],
    ],
    [
      "es",
      "es-ES",
      ["1 factura", "0 facturas", "2 facturas", "14.890 facturas", "1.000.000 facturas"],
    ],
    ["pt", "pt-BR", ["1 fatura", "0 fatura", "2 faturas", "14.890 faturas", "1.000.000 faturas"]],
    [
      "fr",
      "fr-FR",
      [
        "1 facture",
        "0 facture",
        "2 factures",
        "14\u202f890 factures",
        "1\u202f000\u202f000 factures",
      ],
    ],
    [
      "de",
      "de-DE",
      ["1 Rechnung", "0 Rechnungen", "2 Rechnungen", "14.890 Rechnungen", "1.000.000 Rechnungen"],
    ],
  ])("in %s (%s) take the singular or the plural", async (code, locale, expected) => {
    await switchLanguage(code);
    setFormatLocale(locale);
    const shown = [1, 0, 2, 14890, 1000000].map((n) =>
      i18n.t("dashboard.overdue_count", "{{n}} invoices", counted(n)),
    );
    expect(shown).toEqual(expected.map((text) => text.replace(/\\u202f/g, "\u202f")));
  });

  // The import's result holds two counts, each with its own form.
  it.each([
    ["en", ["Imported 1 customer (1 skipped)", "Imported 2 customers (2 skipped)"]],
    ["es", ["1 cliente importado (1 omitido)", "2 clientes importados (2 omitidos)"]],
    ["pt", ["1 cliente importado (1 ignorado)", "2 clientes importados (2 ignorados)"]],
    ["fr", ["1 client importé (1 ignoré)", "2 clients importés (2 ignorés)"]],
    ["de", ["1 Kunde importiert (1 übersprungen)", "2 Kunden importiert (2 übersprungen)"]],
  ])("in %s give the imported and the skipped their own forms", async (code, expected) => {
    await switchLanguage(code);
    const shown = [1, 2].map((n) =>
      i18n.t(
        "import.done",
        "Imported {{n}} customers ({{s}})",
        counted(n, { s: i18n.t("import.skipped", "{{n}} skipped", counted(n)) }),
      ),
    );
    expect(shown).toEqual(expected);
  });

  it("name each count in the singular and in the plural in every language", () => {
    for (const { code } of LANGUAGES) {
      const texts = dictionaryTexts(DICTIONARIES[code]);
      const counts = [...english.keys()].filter((key) => key.endsWith("_one"));
      expect(counts).toHaveLength(11);
      for (const key of counts) {
        expect(texts.get(key), `${code} ${key}`).toBeDefined();
        expect(texts.get(key.replace(/_one$/, "_other")), `${code} ${key}`).toBeDefined();
      }
    }
    const one = i18n.t("import.commit", "Import {{n}} customers", counted(1));
    expect(one).toBe("Import 1 customer");
    expect(i18n.t("import.preview", "Preview {{n}} rows", counted(1))).toBe("Preview 1 row");
  });
});
