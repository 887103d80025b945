import { afterEach, describe, expect, it } from "vitest";
import { DICTIONARIES, LANGUAGES, detectLanguage, i18n, switchLanguage } from "./index";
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
  // colon, and the forms' own refusals of what the back end cannot read (`common.whole_days`,
  // `documents.need_issue_date`, `smtp.port_range`, `backup.keep_range`).
  it("hold the catalogue: 632 keys in 37 groups", () => {
    expect(english.size).toBe(632);
    expect(Object.keys(DICTIONARIES.en)).toHaveLength(37);
  });

  it.each(LANGUAGES.map((language) => language.code))(
    "%s has the English keys, placeholders and tokens, and no empty text",
    (code) => {
      const texts = dictionaryTexts(DICTIONARIES[code]);
      expect([...texts.keys()].sort()).toEqual([...english.keys()].sort());
      for (const [key, text] of texts) {
        const source = english.get(key)!;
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
    expect(i18n.t("import.done", "Imported {{n}} customers ({{s}} skipped)", { n: 3 })).toBe(
      "Imported 3 customers ({{s}} skipped)",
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
