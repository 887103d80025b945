import type { TFunction } from "i18next";
import { describe, expect, it } from "vitest";
import type { CustomerListRow } from "../../../core/commands";
import type { DocumentDefaults } from "../../../core/replyShapes";
import { storedDocument } from "../../../test/documents";
import { listedRow } from "../../../test/fixtures";
import type { DocumentKind } from "../documentList";
import type { ListedCustomer } from "../../customers/customer";
import {
  applyTermShortcut,
  changeIssueDate,
  chooseCustomer,
  inSentence,
  newDocumentState,
  saveButtons,
  storedDocumentState,
  typeDueDate,
  type TermsState,
} from "./documentForm";

// Gives the English text, filled, as the dictionary would.
const t = ((_key: string, text: string, values?: Record<string, unknown>) =>
  text.replace(/\{\{(\w+)\}\}/g, (_, name) =>
    String(values?.[name] ?? ""),
  )) as unknown as TFunction;

const DEFAULTS: DocumentDefaults = {
  currency: "EUR",
  default_tax_ids: ["2"],
  due_date: "2026-03-15",
  issue_date: "2026-03-01",
  language: "de",
  notes: "Danke",
  number: "INV-0042",
  price_mode: "inclusive",
  tax_exempt: false,
  terms: "Net 14",
  valid_until: null,
};

const customer = (extra: Partial<CustomerListRow> = {}): ListedCustomer =>
  listedRow(8, "Grace", extra);

describe("the editor's opening form", () => {
  it("of a new document takes the defaults, not their footer or rounding", () => {
    const state = newDocumentState("invoice", 5, { ...DEFAULTS }, "GBP");
    expect(state.form).toEqual({
      kind: "invoice",
      customer_id: 5,
      number: "INV-0042",
      issue_date: "2026-03-01",
      due_date: "2026-03-15",
      valid_until: "",
      reference: "",
      currency: "EUR",
      language: "de",
      price_mode: "inclusive",
      tax_exempt: false,
      reverse_charge: false,
      discount: null,
      notes: "Danke",
      terms: "Net 14",
      footer: "",
      theme: "",
      credit_for_id: null,
    });
    expect(state.lines).toHaveLength(1);
    expect(state.lines[0].tax_ids).toEqual(["2"]);
    expect(state.defaultTaxIds).toEqual(["2"]);
    expect(state.termDays).toBe(14);
    expect(state.dueDateTouched).toBe(false);
  });

  it.each([
    ["no due date", { due_date: null }, { due_date: "" }, null],
    [
      "a quote's validity",
      { due_date: null, valid_until: "2026-03-31" },
      { valid_until: "2026-03-31" },
      null,
    ],
    ["no currency", { currency: null }, { currency: "GBP" }, 14],
    [
      "no language, number or price mode",
      { language: null, number: null, price_mode: null },
      { language: "en", number: "", price_mode: "exclusive" },
      14,
    ],
    ["tax exemption as 1", { tax_exempt: 1 }, { tax_exempt: true }, 14],
    // Across a change to summer time the difference is not whole days.
    ["a term across a clock change", { issue_date: "2026-03-20", due_date: "2026-04-19" }, {}, 30],
  ] as const)("of a new document with %s", (_, change, expected, termDays) => {
    const state = newDocumentState("invoice", null, { ...DEFAULTS, ...change }, "GBP");
    expect(state.form).toMatchObject(expected);
    expect(state.termDays).toBe(termDays);
  });

  it("of a new document without any currency is in USD", () => {
    expect(newDocumentState("quote", null, { ...DEFAULTS, currency: "" }, null).form.currency).toBe(
      "USD",
    );
  });

  it.each([
    ["flags stored as numbers", {}, { tax_exempt: false, reverse_charge: true }],
    [
      "a document discount",
      { discount_kind: "amount", discount_value: "25" },
      { discount: { kind: "amount", value: "25" } },
    ],
    ["no discount", {}, { discount: null }],
    [
      "nulls as empty texts",
      { due_date: null },
      { due_date: "", reference: "", notes: "", footer: "" },
    ],
    ["its own design", {}, { theme: "modern", terms: "Pay soon" }],
    ["the invoice it corrects", { kind: "credit_note", credit_for_id: 9 }, { credit_for_id: 9 }],
  ] as const)("of a saved document reads %s", (_, change, expected) => {
    const state = storedDocumentState(
      storedDocument({ reverse_charge: 1, theme: "modern", terms: "Pay soon", ...change }),
    );
    expect(state.form).toMatchObject(expected);
    expect(state.dueDateTouched).toBe(true);
    expect(state.termDays).toBeNull();
    expect(state.defaultTaxIds).toEqual([]);
  });

  it("of a saved document without lines opens on one empty line", () => {
    const state = storedDocumentState(storedDocument({ lines: [] }));
    expect(state.lines).toHaveLength(1);
    expect(state.lines[0]).toMatchObject({ name: "", tax_ids: [] });
    expect(storedDocumentState(storedDocument()).lines[0]).toMatchObject({
      name: "Work",
      tax_ids: ["1"],
    });
  });
});

describe("due dates", () => {
  const opened = (change: Partial<DocumentDefaults> = {}, kind: DocumentKind = "invoice") => {
    const state = newDocumentState(kind, null, { ...DEFAULTS, ...change }, "USD");
    return { form: state.form, termDays: state.termDays, dueDateTouched: false } as TermsState;
  };

  it.each([
    ["a customer's own term", { payment_terms_days: 7 }, 45, 7, "2026-03-08"],
    ["a customer's term of 0 days", { payment_terms_days: 0 }, 45, 0, "2026-03-01"],
    ["the business's term", { payment_terms_days: null }, 45, 45, "2026-04-15"],
    ["30 days without either", { payment_terms_days: null }, null, 30, "2026-03-31"],
  ])("a new invoice's customer brings %s", (_, extra, businessDays, termDays, due) => {
    const state = chooseCustomer(opened(), customer(extra), true, businessDays);
    expect(state.termDays).toBe(termDays);
    expect(state.form.due_date).toBe(due);
  });

  it("a customer sets currency, language and exemption, and only a new document's term", () => {
    const who = customer({ currency: "JPY", language: "pt", tax_exempt: 1, payment_terms_days: 7 });
    const fresh = chooseCustomer(opened(), who, true, 30);
    expect(fresh.form).toMatchObject({
      customer_id: 8,
      currency: "JPY",
      language: "pt",
      tax_exempt: true,
    });
    const saved = { ...opened(), dueDateTouched: true };
    const edited = chooseCustomer(saved, who, false, 30);
    expect(edited.form.due_date).toBe("2026-03-15");
    expect(edited.termDays).toBe(14);
    // Empty texts leave what the form held; an exemption of 0 clears it.
    const plain = chooseCustomer(
      fresh,
      customer({ currency: "", language: "", tax_exempt: 0 }),
      true,
      30,
    );
    expect(plain.form).toMatchObject({ currency: "JPY", language: "pt", tax_exempt: false });
  });

  it("a quote keeps its dates when a customer is chosen", () => {
    const state = chooseCustomer(
      opened({ due_date: null }, "quote"),
      customer({ payment_terms_days: 7 }),
      true,
      30,
    );
    expect(state.form.due_date).toBe("");
    expect(state.termDays).toBe(7);
  });

  it("the issue date moves an untouched due date by the term, and no longer once it is set by hand", () => {
    let state = changeIssueDate(opened(), "2026-05-10");
    expect(state.form.due_date).toBe("2026-05-24");
    state = changeIssueDate(state, "");
    expect(state.form).toMatchObject({ issue_date: "", due_date: "2026-05-24" });
    state = typeDueDate(state, "2026-06-01");
    state = changeIssueDate(state, "2026-07-01");
    expect(state.form.due_date).toBe("2026-06-01");
    state = chooseCustomer(state, customer({ payment_terms_days: 7 }), true, 30);
    expect(state.form.due_date).toBe("2026-06-01");
  });

  it("the issue date leaves the due date alone without a term", () => {
    const state = changeIssueDate(opened({ due_date: null }), "2026-05-10");
    expect(state.form.due_date).toBe("");
  });

  it.each([
    [0, "2026-03-01"],
    [15, "2026-03-16"],
    [90, "2026-05-30"],
  ])("the Terms shortcut of %i days sets %s and keeps the term", (days, due) => {
    const state = applyTermShortcut(opened(), days);
    expect(state.form.due_date).toBe(due);
    expect(state.dueDateTouched).toBe(true);
    expect(state.termDays).toBe(14);
    expect(changeIssueDate(state, "2026-09-01").form.due_date).toBe(due);
  });

  it("the Terms shortcut without an issue date only stops the date moving", () => {
    const state = applyTermShortcut(
      { ...opened(), form: { ...opened().form, issue_date: "" } },
      30,
    );
    expect(state.form.due_date).toBe("2026-03-15");
    expect(state.dueDateTouched).toBe(true);
  });
});

describe("the save modes", () => {
  it.each([
    [
      "a new invoice",
      "invoice",
      null,
      [
        ["draft", "Save draft"],
        ["sent", "Save & mark as sent"],
      ],
    ],
    [
      "a new quote",
      "quote",
      null,
      [
        ["draft", "Save draft"],
        ["sent", "Save & mark as sent"],
      ],
    ],
    [
      "a new credit note",
      "credit_note",
      null,
      [
        ["draft", "Save draft"],
        ["sent", "Save & finalise"],
      ],
    ],
    [
      "a draft credit note",
      "credit_note",
      "draft",
      [
        ["draft", "Save draft"],
        ["sent", "Save & finalise"],
      ],
    ],
    ["a sent invoice", "invoice", "sent", [[null, "Save"]]],
    ["an accepted quote", "quote", "accepted", [[null, "Save"]]],
    ["a converted quote", "quote", "converted", [[null, "Save"]]],
  ] as const)("of %s", (_, kind, status, expected) => {
    const buttons = saveButtons(t, kind, status);
    expect(buttons.map((button) => [button.status, button.label])).toEqual(expected);
    expect(buttons.filter((button) => button.primary)).toHaveLength(1);
    expect(buttons[buttons.length - 1].primary).toBe(true);
  });
});

describe("a kind inside a title", () => {
  it.each([
    ["Credit note", "en", "credit note"],
    ["Nota de crédito", "es", "nota de crédito"],
    ["Facture", "fr", "facture"],
    ["Rechnung", "de", "Rechnung"],
    ["Gutschrift", "de-AT", "Gutschrift"],
  ])("%s in %s reads %s", (label, language, expected) => {
    expect(inSentence(label, language)).toBe(expected);
  });
});
