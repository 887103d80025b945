import { screen, waitFor } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { registerCurrencyExponents } from "../lib/format";
import { fakeCommands } from "../test/fakeBridge";
import { listedRow, REF } from "../test/fixtures";
import { reply } from "../test/replies";
import { renderScreen, resetScreen } from "../test/screen";
import { CustomerForm } from "./customers/CustomerForm";
import { PaymentDialog } from "./documents/view/PaymentDialog";
import { DocumentEditor } from "./documents/editor/DocumentEditor";
import { ExpenseDialog } from "./expenses/ExpenseDialog";
import { ItemForm } from "./items/ItemForm";
import { RecurringEditor } from "./recurring/RecurringEditor";
import { BusinessTab } from "./settings/BusinessTab";
import { EmailSettingsTab } from "./settings/EmailSettingsTab";
import { NumberingTab } from "./settings/NumberingTab";
import { TaxRateDialog, NEW_TAX } from "./settings/TaxRateDialog";

beforeAll(() => registerCurrencyExponents(REF.currencies));
afterEach(resetScreen);

const nothing = () => undefined;
const DEFAULTS = {
  currency: "USD",
  default_tax_ids: [],
  due_date: "2026-03-31",
  footer: "",
  issue_date: "2026-03-01",
  language: "en",
  notes: "",
  number: "INV-0001",
  price_mode: "exclusive",
  tax_exempt: false,
  terms: "",
  valid_until: null,
};
const SMTP = {
  config: {
    host: "",
    port: 587,
    security: "starttls",
    username: "",
    from_name: "",
    from_email: "",
    reply_to: "",
    bcc_self: false,
  },
  has_password: false,
};

// Each form with a Save, as its screen shows it, and that Save's label.
const FORMS: [string, () => ReactElement, string][] = [
  [
    "the payment dialog",
    () => (
      <PaymentDialog
        open
        onOpenChange={nothing}
        invoice={{ id: 4, number: "INV-0004", currency: "USD", balance: 100 }}
      />
    ),
    "Save",
  ],
  [
    "the expense dialog",
    () => (
      <ExpenseDialog open onOpenChange={nothing} expense={null} categories={[]} customers={[]} />
    ),
    "Save",
  ],
  ["the item dialog", () => <ItemForm open onOpenChange={nothing} />, "Save"],
  ["the customer dialog", () => <CustomerForm open onOpenChange={nothing} />, "Save"],
  ["the tax rate dialog", () => <TaxRateDialog start={NEW_TAX} onClose={nothing} />, "Save"],
  ["the business tab", () => <BusinessTab />, "Save changes"],
  ["the numbering tab", () => <NumberingTab />, "Save changes"],
  ["the e-mail tab", () => <EmailSettingsTab />, "Save changes"],
  [
    "the document editor",
    () => <DocumentEditor query={new URLSearchParams("kind=invoice&customer=5")} />,
    // The plain save: Enter never marks a document sent.
    "Save draft",
  ],
  ["the recurring editor", () => <RecurringEditor />, "Save"],
];

const CALC = reply("calc_document");

const COMMANDS = fakeCommands({
  list_taxes: () => [],
  list_items: () => [],
  list_customers: () => [listedRow(5, "Ada Lovelace")],
  document_defaults: () => DEFAULTS,
  calc_document: () => CALC,
  get_settings: () => ({}),
  get_smtp: () => SMTP,
  // The e-mail tab lists the mail sent; a stored profile's runs come with the profile.
  email_log: () => [],
});

// Enter in a text field presses the first submit button of the field's form: the browser
// does so for the page, jsdom does not, so the test reads which button that is.
function enterPresses(field: HTMLInputElement | HTMLSelectElement): HTMLButtonElement | null {
  return field.form?.querySelector<HTMLButtonElement>("button[type=submit]") ?? null;
}

describe.each(FORMS)("in %s", (_, form, saveLabel) => {
  it(`Enter in any field presses "${saveLabel}"`, async () => {
    renderScreen(form(), COMMANDS);
    const save = await screen.findByRole("button", { name: saveLabel });
    await waitFor(() => expect(document.querySelectorAll("input").length).toBeGreaterThan(1));
    const fields = [
      ...document.querySelectorAll<HTMLInputElement | HTMLSelectElement>(
        "input:not([type=file]):not([type=hidden]), select",
      ),
    ].filter((field) => !field.closest("[data-radix-popper-content-wrapper]"));
    const missed = fields
      .filter((field) => enterPresses(field) !== save)
      .map((field) => field.getAttribute("aria-label") ?? field.id ?? field.name);
    expect(missed).toEqual([]);
  });
});
