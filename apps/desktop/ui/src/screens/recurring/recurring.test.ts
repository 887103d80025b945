import type { TFunction } from "i18next";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { i18n } from "../../i18n";
import { business, listedRow } from "../../test/fixtures";
import type { ListedCustomer } from "../customers/customer";
import { newLine } from "../documents/editor/lines";
import {
  buildProfileInput,
  chooseProfileCustomer,
  frequencyLabel,
  newProfileState,
  storedProfileState,
  type ProfileRow,
} from "./recurring";

const t = i18n.t.bind(i18n) as TFunction;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(2026, 2, 9, 8));
});
afterEach(() => vi.useRealTimers());

describe("frequencyLabel", () => {
  it.each([
    ["monthly", 1, "Monthly"],
    ["weekly", 3, "Every 3 × weekly"],
    ["quarterly", 2, "Every 2 × quarterly"],
    ["weekly", 1500, "Every 1,500 × weekly"],
    ["yearly", 1, "Yearly"],
    ["fortnightly", 1, "fortnightly"],
  ])("reads %s every %i as %s", (frequency, interval, text) => {
    expect(frequencyLabel(t, frequency, interval)).toBe(text);
  });

  it("writes the frequency in the interface language, in lower case inside a sentence", async () => {
    await i18n.changeLanguage("de");
    try {
      expect(frequencyLabel(t, "monthly", 2)).toBe(
        t("recurring.every_n", { n: 2, f: t("recurring.monthly").toLowerCase() }),
      );
      expect(frequencyLabel(t, "monthly", 2)).not.toMatch(/Monthly|monthly/);
    } finally {
      await i18n.changeLanguage("en");
    }
  });
});

const PROFILE: ProfileRow = {
  id: 3,
  customer_id: 5,
  customer_name: "Ada",
  name: "Retainer",
  frequency: "weekly",
  interval: 2,
  start_date: "2026-01-05",
  end_date: null,
  max_count: null,
  due_days: 14,
  auto_send: 1,
  mark_sent: 0,
  active: 0,
  template: {
    currency: "EUR",
    tax_exempt: true,
    discount: { kind: "percent", value: "5" },
    notes: "Thanks",
    footer: "kept",
    theme: "classic",
    lines: [{ name: "Support", quantity: null, unit_price: null, tax_ids: ["2"] }],
  },
  next_date: "2026-03-16",
};

describe("the profile in the editor", () => {
  it("opens a stored profile with its schedule, its template and its defaults for what is missing", () => {
    const state = storedProfileState(PROFILE, "USD");
    expect(state.schedule).toEqual({
      name: "Retainer",
      customer_id: 5,
      frequency: "weekly",
      interval: "2",
      start_date: "2026-01-05",
      end_date: "",
      max_count: "",
      due_days: "14",
      auto_send: true,
      mark_sent: false,
      active: false,
    });
    expect(state.form).toMatchObject({
      kind: "invoice",
      customer_id: 5,
      issue_date: "2026-03-09",
      reference: "",
      currency: "EUR",
      language: "en",
      price_mode: "exclusive",
      tax_exempt: true,
      reverse_charge: false,
      discount: { kind: "percent", value: "5" },
      footer: "kept",
      theme: "classic",
    });
    expect(state.lines).toMatchObject([{ name: "Support", quantity: "1", unit_price: "0" }]);
    expect(storedProfileState({ ...PROFILE, template: null }, "").form.currency).toBe("USD");
  });

  it("starts a new profile monthly from today, sent, with the business's terms and taxes", () => {
    const state = newProfileState(
      business(1, "Acme", {
        payment_terms_days: 21,
        price_mode: "inclusive",
        default_notes: "Notes",
        currency: "GBP",
      }),
      ["4"],
    );
    expect(state.schedule).toMatchObject({
      frequency: "monthly",
      interval: "1",
      start_date: "2026-03-09",
      due_days: "21",
      mark_sent: true,
      auto_send: false,
      active: true,
    });
    expect(state.form).toMatchObject({
      currency: "GBP",
      price_mode: "inclusive",
      notes: "Notes",
      terms: "",
    });
    expect(state.lines.map((line) => line.tax_ids)).toEqual([["4"]]);
    expect(newProfileState(null, []).schedule.due_days).toBe("30");
  });

  it("takes the customer's term only when it has one, and its currency, language and exemption", () => {
    const state = newProfileState(business(1, "Acme"), []);
    const withTerm = chooseProfileCustomer(
      state,
      listedRow(8, "Bo", {
        payment_terms_days: 7,
        currency: "EUR",
        language: "de",
        tax_exempt: 1,
      }) as ListedCustomer,
    );
    expect(withTerm.schedule).toMatchObject({ customer_id: 8, due_days: "7" });
    expect(withTerm.form).toMatchObject({
      customer_id: 8,
      currency: "EUR",
      language: "de",
      tax_exempt: true,
    });
    const without = chooseProfileCustomer(withTerm, listedRow(9, "Cy") as ListedCustomer);
    expect(without.schedule.due_days).toBe("7");
    expect(without.form.tax_exempt).toBe(false);
  });
});

describe("the ProfileInput", () => {
  const base = () => {
    const state = newProfileState(business(1, "Acme"), []);
    state.schedule.customer_id = 5;
    state.schedule.start_date = "2026-04-01";
    state.lines = [
      { ...newLine(), name: "Hosting", unit_price: "20" },
      { ...newLine(), name: " ", unit_price: "0" },
    ];
    return state;
  };

  it.each([
    ["", "", "", "", { interval: 1, due_days: 0, max_count: null, end_date: null }],
    [
      "2",
      "5",
      "12",
      "2026-12-31",
      { interval: 2, due_days: 5, max_count: 12, end_date: "2026-12-31" },
    ],
    ["3", "0", "1", "", { interval: 3, due_days: 0, max_count: 1, end_date: null }],
  ])(
    "reads interval %j, due %j, limit %j and end %j",
    (interval, due_days, max_count, end_date, expected) => {
      const state = base();
      Object.assign(state.schedule, { interval, due_days, max_count, end_date });
      expect(buildProfileInput(state)).toMatchObject(expected);
    },
  );

  it("sends the template as an invoice of the schedule's customer, issued on the start date", () => {
    const state = base();
    state.form.discount = { kind: "amount", value: "0" };
    const input = buildProfileInput(state);
    expect(input).toMatchObject({
      name: "",
      customer_id: 5,
      frequency: "monthly",
      auto_send: false,
      mark_sent: true,
      active: true,
    });
    expect(input.template).toMatchObject({
      kind: "invoice",
      customer_id: 5,
      issue_date: "2026-04-01",
      number: null,
      due_date: null,
      discount: null,
      theme: null,
    });
    // The blank line is dropped.
    expect(input.template.lines.map((line) => line.name)).toEqual(["Hosting"]);
  });
});
