import type { TFunction } from "i18next";
import { beforeAll, describe, expect, it } from "vitest";
import { i18n } from "../../../i18n";
import { activityLabel } from "./activity";
import { offeredButtons, offeredMenu, type OfferedDocument } from "./offer";

const doc = (kind: string, display_status: string, extra: Partial<OfferedDocument> = {}) => ({
  kind,
  display_status,
  balance: kind === "quote" ? 0 : 1000,
  paid_total: 0,
  converted_to_id: null,
  ...extra,
});

const ALWAYS = ["pdf", "print", "more"];

// [kind, status, extra, header buttons besides PDF, Print and More, menu items besides Duplicate]
const OFFERS: [string, string, Partial<OfferedDocument>, string[], string[]][] = [
  ["invoice", "draft", {}, ["edit", "email", "record_payment"], ["mark_sent", "delete"]],
  ["invoice", "draft", { balance: 0 }, ["edit", "email"], ["mark_sent", "delete"]],
  [
    "invoice",
    "sent",
    {},
    ["edit", "email", "record_payment"],
    ["create_credit_note", "to_draft", "void"],
  ],
  [
    "invoice",
    "partial",
    { paid_total: 400 },
    ["edit", "email", "record_payment"],
    ["create_credit_note", "void"],
  ],
  // Paid by credit notes only: no payment stands in the way of going back to draft.
  [
    "invoice",
    "paid",
    { balance: 0 },
    ["edit", "email"],
    ["create_credit_note", "to_draft", "void"],
  ],
  [
    "invoice",
    "paid",
    { balance: 0, paid_total: 1000 },
    ["edit", "email"],
    ["create_credit_note", "void"],
  ],
  [
    "invoice",
    "overdue",
    {},
    ["edit", "email", "record_payment"],
    ["send_reminder", "create_credit_note", "to_draft", "void"],
  ],
  ["invoice", "void", {}, [], []],
  ["quote", "draft", {}, ["edit", "email", "convert"], ["mark_sent", "delete"]],
  [
    "quote",
    "sent",
    {},
    ["edit", "email", "convert"],
    ["mark_accepted", "mark_declined", "to_draft", "void", "delete"],
  ],
  [
    "quote",
    "expired",
    {},
    ["edit", "email", "convert"],
    ["mark_accepted", "mark_declined", "to_draft", "void", "delete"],
  ],
  [
    "quote",
    "accepted",
    {},
    ["edit", "email", "convert"],
    ["mark_declined", "to_draft", "void", "delete"],
  ],
  [
    "quote",
    "declined",
    {},
    ["edit", "email", "convert"],
    ["mark_accepted", "to_draft", "void", "delete"],
  ],
  ["quote", "converted", { converted_to_id: 9 }, ["edit", "email"], ["to_draft", "void", "delete"]],
  ["quote", "void", {}, [], ["delete"]],
  ["credit_note", "draft", {}, ["edit", "email"], ["mark_sent", "delete"]],
  ["credit_note", "open", {}, ["edit", "email", "apply_credit"], ["to_draft", "void", "delete"]],
  // Part of the credit used: displayed as partial, still offered.
  [
    "credit_note",
    "partial",
    { balance: 300 },
    ["edit", "email", "apply_credit"],
    ["to_draft", "void", "delete"],
  ],
  ["credit_note", "applied", { balance: 0 }, ["edit", "email"], ["to_draft", "void", "delete"]],
  ["credit_note", "void", {}, [], ["delete"]],
];

describe("what the document view offers", () => {
  it.each(OFFERS)("a %s that reads %s (%j)", (kind, status, extra, buttons, menu) => {
    const document = doc(kind, status, extra);
    const offered = offeredButtons(document);
    expect(offered.filter((button) => !ALWAYS.includes(button)).sort()).toEqual(
      [...buttons].sort(),
    );
    for (const button of ALWAYS) expect(offered).toContain(button);
    expect(offeredMenu(document).filter((item) => item !== "duplicate")).toEqual(menu);
    expect(offeredMenu(document)).toContain("duplicate");
  });

  it("puts the buttons and the menu in their order", () => {
    expect(offeredButtons(doc("invoice", "sent"))).toEqual([
      "edit",
      "pdf",
      "print",
      "email",
      "record_payment",
      "more",
    ]);
    expect(offeredMenu(doc("quote", "sent"))).toEqual([
      "mark_accepted",
      "mark_declined",
      "to_draft",
      "duplicate",
      "void",
      "delete",
    ]);
  });
});

describe("activity labels", () => {
  let t: TFunction;
  beforeAll(async () => {
    await i18n.changeLanguage("en");
    t = i18n.t.bind(i18n) as TFunction;
  });

  it.each([
    [{ action: "created", detail: null }, "Created"],
    [{ action: "status:sent", detail: null }, "Marked as sent"],
    [{ action: "status:void", detail: null }, "Voided"],
    [{ action: "payment_recorded", detail: "12" }, "Payment recorded"],
    [
      { action: "emailed", detail: "ada@example.com, bob@example.com" },
      "Emailed · ada@example.com, bob@example.com",
    ],
    [{ action: "emailed", detail: null }, "Emailed"],
    [{ action: "archived_by_robot", detail: null }, "archived_by_robot"],
  ])("of %j read %s", (entry, label) => {
    expect(activityLabel(t, entry)).toBe(label);
  });
});
