import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { registerCurrencyExponents } from "../lib/format";
import { fakeCommands } from "../test/fakeBridge";
import { listedRow, REF } from "../test/fixtures";
import { storedDocument } from "../test/documents";
import { storedItem } from "../test/items";
import { RETAINER } from "../test/recurring";
import { reply } from "../test/replies";
import { renderScreen, resetScreen } from "../test/screen";
import { PaymentDialog } from "./documents/view/PaymentDialog";
import { DocumentEditor } from "./documents/editor/DocumentEditor";
import { ExpenseDialog } from "./expenses/ExpenseDialog";
import { ItemForm } from "./items/ItemForm";
import { RecurringEditor } from "./recurring/RecurringEditor";
import { TaxRateDialog } from "./settings/TaxRateDialog";

beforeAll(() => registerCurrencyExponents(REF.currencies));
afterEach(resetScreen);

const nothing = () => undefined;
const CALC = reply("calc_document", { subtotal: 1000, taxable_total: 1000, total: 1000 });
const COMMANDS = fakeCommands({
  list_taxes: () => [],
  list_items: () => [],
  list_customers: () => [listedRow(5, "Ada Lovelace")],
  calc_document: () => CALC,
  // A draft with a discount on its line and on the whole: every amount field is in view.
  get_document: () =>
    storedDocument({
      status: "draft",
      display_status: "draft",
      discount_kind: "percent",
      discount_value: "5",
      lines: [
        {
          name: "Work",
          quantity: "2",
          unit_price: "10",
          discount_kind: "percent",
          discount_value: "10",
          tax_ids: [],
        },
      ],
    }),
  // The retainer with a discount on its line.
  get_recurring: () =>
    reply("get_recurring", {
      ...RETAINER,
      template: {
        currency: "USD",
        lines: [
          {
            name: "Support",
            quantity: "1",
            unit_price: "120",
            discount: { kind: "amount", value: "5" },
            tax_ids: [],
          },
        ],
      },
    }),
});

const ENTER_A_NUMBER = "Enter a number";

// An amount field of a form: where it stands, what makes the rest of the form savable,
// and every button that saves it.
interface AmountField {
  form: () => ReactElement;
  field: () => HTMLInputElement;
  prepare?: () => void;
  saves: string[];
}

const labelled = (name: string) => () => screen.getByRole<HTMLInputElement>("textbox", { name });
const inRow = (name: string) => () =>
  within(screen.getAllByTestId("line-row")[0]).getByRole<HTMLInputElement>("textbox", { name });
const inTotals = (name: string) => () =>
  within(screen.getByTestId("totals-panel")).getByRole<HTMLInputElement>("textbox", { name });
const type = (field: HTMLInputElement, value: string) =>
  fireEvent.change(field, { target: { value } });

const editor = () => <DocumentEditor id={9} />;
const EDITOR_SAVES = ["Save draft", "Save & mark as sent"];
const recurring = () => <RecurringEditor id={3} />;

const FIELDS: Record<string, AmountField> = {
  "the editor's Qty": { form: editor, field: inRow("Qty"), saves: EDITOR_SAVES },
  "the editor's Price": { form: editor, field: inRow("Price"), saves: EDITOR_SAVES },
  "the editor's line Discount": { form: editor, field: inRow("Discount"), saves: EDITOR_SAVES },
  "the editor's document Discount": {
    form: editor,
    field: inTotals("Discount"),
    saves: EDITOR_SAVES,
  },
  "the recurring template's Qty": { form: recurring, field: inRow("Qty"), saves: ["Save"] },
  "the recurring template's Price": { form: recurring, field: inRow("Price"), saves: ["Save"] },
  "the recurring template's Discount": {
    form: recurring,
    field: inRow("Discount"),
    saves: ["Save"],
  },
  "a new item's price": {
    form: () => <ItemForm open onOpenChange={nothing} />,
    field: labelled("Unit price (USD)"),
    prepare: () => type(labelled("Name")(), "Tea"),
    saves: ["Save"],
  },
  // Saved as typed, it wiped the item's price.
  "an edited item's price": {
    form: () => (
      <ItemForm open onOpenChange={nothing} item={storedItem(4, "Tea", { unit_price: "12.50" })} />
    ),
    field: labelled("Unit price (USD)"),
    saves: ["Save"],
  },
  "an expense's tax": {
    form: () => (
      <ExpenseDialog open onOpenChange={nothing} expense={null} categories={[]} customers={[]} />
    ),
    field: labelled("Tax included"),
    prepare: () => type(labelled("Total amount (incl. tax)")(), "12.00"),
    saves: ["Save"],
  },
  "an expense's total": {
    form: () => (
      <ExpenseDialog open onOpenChange={nothing} expense={null} categories={[]} customers={[]} />
    ),
    field: labelled("Total amount (incl. tax)"),
    saves: ["Save"],
  },
  "a payment's amount": {
    form: () => (
      <PaymentDialog
        open
        onOpenChange={nothing}
        invoice={{ id: 4, number: "INV-0004", currency: "USD", balance: 10000 }}
      />
    ),
    field: labelled("Amount (USD)"),
    saves: ["Save"],
  },
  "a tax rate": {
    form: () => (
      <TaxRateDialog
        start={{ name: "VAT", rate: "20", compound: false, is_default: false }}
        onClose={nothing}
      />
    ),
    field: labelled("Rate (%)"),
    saves: ["Save"],
  },
};

// Text that does not read, as people type it beside a number, and what reads.
const UNREADABLE = ["abc", "12abc", "1e2", "5kg", "3h", "2x", "10pcs"];
const READABLE = "2";

async function open(field: AmountField) {
  renderScreen(field.form(), COMMANDS);
  for (const name of field.saves) await screen.findByRole("button", { name });
  await waitFor(() => expect(field.field()).toBeTruthy());
  field.prepare?.();
}

const saves = (field: AmountField) =>
  field.saves.map((name) => screen.getByRole<HTMLButtonElement>("button", { name }));

// One form rendered per field, every text typed in turn: a whole screen costs most of a case.
describe.each(Object.entries(FIELDS))("%s", (_, field) => {
  it(`is red with its sentence, and no Save runs, given ${UNREADABLE.join(", ")}`, async () => {
    await open(field);
    type(field.field(), READABLE);
    await waitFor(() => expect(saves(field).map((save) => save.disabled)).not.toContain(true));
    for (const text of UNREADABLE) {
      type(field.field(), text);
      // The field keeps what was typed in view, never another number.
      expect(field.field().value, text).toBe(text);
      expect(field.field().getAttribute("aria-invalid"), text).toBe("true");
      expect(screen.queryByText(ENTER_A_NUMBER), text).not.toBeNull();
      expect(
        saves(field).map((save) => save.disabled),
        text,
      ).toEqual(field.saves.map(() => true));
      // Enter presses the form's submit button, which is one of them.
      const submit = field.field().form?.querySelector<HTMLButtonElement>("button[type=submit]");
      if (submit) expect(submit.disabled, text).toBe(true);

      type(field.field(), READABLE);
      expect(screen.queryByText(ENTER_A_NUMBER), text).toBeNull();
      expect(
        saves(field).map((save) => save.disabled),
        text,
      ).not.toContain(true);
    }
  });
});

describe("an amount the form cannot save says why in words", () => {
  it.each([
    ["an expense's total", "-5", "Amount must be greater than zero"],
    ["a payment's amount", "0", "Amount must be greater than zero"],
    ["a payment's amount", "90071992547409.92", "Amount is too large"],
    ["an expense's total", "90071992547409.92", "Amount is too large"],
    ["a new item's price", "90071992547409.92", "Amount is too large"],
    ["the editor's line Discount", "-5", "Discount cannot be negative"],
  ])("%s given %j: %j", async (name, text, sentence) => {
    const field = FIELDS[name];
    await open(field);
    type(field.field(), text);
    expect(screen.getByText(sentence)).toBeTruthy();
    expect(saves(field).map((save) => save.disabled)).toEqual(field.saves.map(() => true));
  });

  it("the largest amount a form saves is 2^53 - 1 minor units", async () => {
    await open(FIELDS["a payment's amount"]);
    type(FIELDS["a payment's amount"].field(), "90071992547409.91");
    expect(screen.queryByText("Amount is too large")).toBeNull();
    expect(saves(FIELDS["a payment's amount"])[0].disabled).toBe(false);
  });
});
