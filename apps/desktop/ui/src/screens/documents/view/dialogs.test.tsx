import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { registerCurrencyExponents } from "../../../lib/format";
import { boot, business, REF } from "../../../test/fixtures";
import { reply } from "../../../test/replies";
import { renderScreen, resetScreen } from "../../../test/screen";
import { ApplyCreditDialog } from "./ApplyCreditDialog";
import { creditChoice, creditTargets, type CreditNote } from "./credit";
import { paymentOpening, refillPayment, type PaymentRow } from "./payment";
import { PaymentDialog, type PaymentInvoice } from "./PaymentDialog";

beforeAll(() => registerCurrencyExponents(REF.currencies));
afterEach(resetScreen);

const invoice = (extra: Partial<PaymentInvoice> = {}): PaymentInvoice => ({
  id: 4,
  number: "INV-0004",
  currency: "USD",
  balance: 12345,
  ...extra,
});

// The line under the dialog's title, as it reads.
const description = (dialog: HTMLElement) =>
  document.getElementById(dialog.getAttribute("aria-describedby") ?? "")?.textContent;

const payment: PaymentRow = {
  id: 30,
  date: "2026-02-03",
  amount: 5000,
  method: "card",
  reference: "ch_1",
  notes: null,
};

describe("the payment dialog's opening amount", () => {
  it.each([
    [12345, "USD", "123.45"],
    [5, "USD", "0.05"],
    [0, "USD", "0.00"],
    [-2500, "USD", "0.00"],
    [1500, "JPY", "1500"],
    [-1, "JPY", "0"],
    [12345, "KWD", "12.345"],
  ])("of a balance of %i %s is %s", (balance, currency, amount) => {
    expect(paymentOpening(balance, currency, null)).toMatchObject({
      amount,
      method: "bank_transfer",
      reference: "",
      notes: "",
    });
  });

  it("of an edited payment is the payment", () => {
    expect(paymentOpening(0, "KWD", { ...payment, method: null })).toEqual({
      amount: "5.000",
      date: "2026-02-03",
      method: "",
      reference: "ch_1",
      notes: "",
    });
  });

  it("after a reload keeps only what the user changed", () => {
    const shown = { ...paymentOpening(10000, "USD", null), amount: "40.00", notes: "half" };
    const fresh = paymentOpening(7000, "USD", null);
    expect(refillPayment(shown, fresh, new Set(["amount"]))).toEqual({ ...fresh, amount: "40.00" });
    expect(refillPayment(shown, fresh, new Set())).toEqual(fresh);
  });
});

function PaymentHarness({ start, edited }: { start: PaymentInvoice; edited?: PaymentRow }) {
  const [open, setOpen] = useState(true);
  const [shown, setShown] = useState(start);
  return (
    <>
      <button onClick={() => setShown({ ...shown, balance: 2000 })}>reload</button>
      <span>{open ? "open" : "closed"}</span>
      <PaymentDialog open={open} onOpenChange={setOpen} invoice={shown} payment={edited} />
    </>
  );
}

const amountField = () => screen.getByRole("textbox", { name: "Amount (USD)" }) as HTMLInputElement;
const saveButton = () => screen.getByRole("button", { name: "Save" }) as HTMLButtonElement;

describe("PaymentDialog", () => {
  // French writes a space before the colon; the line once had the English one glued on.
  it("writes the balance due as the language writes a label before its value", async () => {
    renderScreen(<PaymentHarness start={invoice()} />, {
      bootstrap: () => boot([business(1, "Acme")], { active_business_id: 1, ui_language: "fr" }),
    });
    const dialog = await screen.findByRole("dialog", { name: "Enregistrer un paiement" });
    expect(description(dialog)).toMatch(/^INV-0004 · Solde dû\u202f: /);
  });

  it("records what was typed in the locale's way, in minor units", async () => {
    const bridge = renderScreen(<PaymentHarness start={invoice()} />, { add_payment: () => 1 });
    const dialog = await screen.findByRole("dialog", { name: "Record payment" });
    expect(description(dialog)).toBe("INV-0004 · Balance due: $123.45");
    await waitFor(() => expect(document.activeElement).toBe(amountField()));
    expect(amountField().value).toBe("123.45");
    fireEvent.change(amountField(), { target: { value: "0" } });
    expect(saveButton().disabled).toBe(true);
    fireEvent.change(amountField(), { target: { value: "" } });
    expect(saveButton().disabled).toBe(true);
    fireEvent.change(amountField(), { target: { value: "1.234,56" } });
    expect(saveButton().disabled).toBe(false);
    fireEvent.change(screen.getByRole("textbox", { name: "Reference" }), {
      target: { value: "T-1" },
    });
    fireEvent.click(saveButton());
    expect(await screen.findByText("Payment recorded")).toBeTruthy();
    expect(screen.getByText("closed")).toBeTruthy();
    expect(bridge.callsOf("add_payment")).toEqual([
      {
        business_id: 1,
        document_id: 4,
        input: {
          amount: 123456,
          date: expect.stringMatching(/^\d{4}-\d\d-\d\d$/),
          method: "bank_transfer",
          reference: "T-1",
          notes: "",
        },
      },
    ]);
  });

  it("holds no amount while the text does not read, whatever it was prefilled with", async () => {
    const bridge = renderScreen(<PaymentHarness start={invoice()} />, { add_payment: () => 1 });
    await screen.findByRole("dialog");
    expect(saveButton().disabled).toBe(false);
    fireEvent.change(amountField(), { target: { value: "abc" } });
    fireEvent.blur(amountField());
    expect(amountField().value).toBe("abc");
    expect(amountField().getAttribute("aria-invalid")).toBe("true");
    expect(saveButton().disabled).toBe(true);
    fireEvent.click(saveButton());
    expect(bridge.callsOf("add_payment")).toEqual([]);
  });

  it.each(["-5", "\u22125", "0"])(
    "says why a payment of %j cannot be saved, and saves none",
    async (typed) => {
      const bridge = renderScreen(<PaymentHarness start={invoice()} />, { add_payment: () => 1 });
      await screen.findByRole("dialog");
      fireEvent.change(amountField(), { target: { value: typed } });
      expect(screen.getByText("Amount must be greater than zero")).toBeTruthy();
      expect(amountField().getAttribute("aria-invalid")).toBe("true");
      expect(saveButton().disabled).toBe(true);
      fireEvent.click(saveButton());
      expect(bridge.callsOf("add_payment")).toEqual([]);
    },
  );

  it("shows the yen it will record before Save, never another figure", async () => {
    const bridge = renderScreen(
      <PaymentHarness start={invoice({ currency: "JPY", balance: 500 })} />,
      { add_payment: () => 1 },
    );
    await screen.findByRole("dialog");
    const field = screen.getByRole<HTMLInputElement>("textbox", { name: "Amount (JPY)" });
    fireEvent.change(field, { target: { value: "100.5" } });
    fireEvent.blur(field);
    expect(field.value).toBe("101");
    fireEvent.click(saveButton());
    await waitFor(() => expect(bridge.callsOf("add_payment")).toHaveLength(1));
    expect(bridge.callsOf("add_payment")[0].input).toMatchObject({ amount: 101 });
  });

  it("starts disabled on a balance of nothing", async () => {
    renderScreen(<PaymentHarness start={invoice({ balance: -300 })} />);
    await screen.findByRole("dialog");
    expect(amountField().value).toBe("0.00");
    expect(saveButton().disabled).toBe(true);
  });

  it("keeps a typed amount when the invoice is read again while it is open", async () => {
    renderScreen(<PaymentHarness start={invoice()} />);
    await screen.findByRole("dialog");
    fireEvent.change(amountField(), { target: { value: "40" } });
    fireEvent.click(screen.getByText("reload"));
    expect(amountField().value).toBe("40");
    expect(description(screen.getByRole("dialog"))).toBe("INV-0004 · Balance due: $20.00");
  });

  it("refills an untouched amount when the invoice is read again", async () => {
    renderScreen(<PaymentHarness start={invoice()} />);
    await screen.findByRole("dialog");
    fireEvent.change(screen.getByRole("textbox", { name: "Reference" }), {
      target: { value: "kept" },
    });
    fireEvent.click(screen.getByText("reload"));
    expect(amountField().value).toBe("20.00");
    expect((screen.getByRole("textbox", { name: "Reference" }) as HTMLInputElement).value).toBe(
      "kept",
    );
  });

  it("edits a payment against the balance it may use, and deletes it at once", async () => {
    const bridge = renderScreen(<PaymentHarness start={invoice()} edited={payment} />, {
      update_payment: () => null,
      delete_payment: () => null,
    });
    const dialog = await screen.findByRole("dialog", { name: "Edit payment" });
    expect(description(dialog)).toBe("INV-0004 · Balance due: $173.45");
    expect(amountField().value).toBe("50.00");
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(await screen.findByText("Payment deleted")).toBeTruthy();
    expect(bridge.callsOf("delete_payment")).toEqual([{ business_id: 1, id: 30 }]);
    expect(bridge.callsOf("update_payment")).toEqual([]);
  });

  it("stays open with what was typed when the back end refuses", async () => {
    renderScreen(<PaymentHarness start={invoice()} />, {
      add_payment: () => {
        throw "Payment is more than the balance due";
      },
    });
    await screen.findByRole("dialog");
    fireEvent.change(amountField(), { target: { value: "999" } });
    fireEvent.click(saveButton());
    expect(await screen.findByText("Payment is more than the balance due")).toBeTruthy();
    expect(screen.getByText("open")).toBeTruthy();
    expect(amountField().value).toBe("999");
  });
});

const credit: CreditNote = {
  id: 50,
  customer_id: 5,
  currency: "EUR",
  balance: 3000,
  credit_for_id: 12,
};

const row = (id: number, currency: string, balance: number) =>
  reply("list_documents", {
    rows: [{ id, kind: "invoice", number: `INV-${id}`, currency, balance }],
  }).rows[0];

describe("the credit's invoice and amount", () => {
  it.each([
    [
      "the invoice it was made for",
      credit,
      [row(11, "EUR", 9000), row(12, "EUR", 2000)],
      12,
      "20.00",
    ],
    [
      "the first when its own is not listed",
      credit,
      [row(11, "EUR", 9000), row(13, "EUR", 1000)],
      11,
      "30.00",
    ],
    [
      "the first when made for none",
      { ...credit, credit_for_id: null },
      [row(13, "EUR", 500)],
      13,
      "5.00",
    ],
  ])("is %s", (_, note, rows, invoiceId, amount) => {
    expect(creditChoice(note, rows)).toEqual({ invoiceId, amount });
  });

  it("comes only from invoices in the credit note's currency that owe something", () => {
    const rows = [row(11, "USD", 9000), row(12, "EUR", 2000), row(14, "EUR", -4000)];
    expect(creditTargets(credit, rows).map((target) => target.id)).toEqual([12]);
    expect(creditChoice(credit, creditTargets(credit, [row(11, "USD", 9000)]))).toBeNull();
  });
});

describe("ApplyCreditDialog", () => {
  function CreditHarness() {
    const [open, setOpen] = useState(true);
    return <ApplyCreditDialog open={open} onOpenChange={setOpen} creditNote={credit} />;
  }

  it("applies the suggested amount to the preselected invoice", async () => {
    const bridge = renderScreen(<CreditHarness />, {
      list_documents: () =>
        reply("list_documents", {
          rows: [row(11, "EUR", 9000), row(14, "USD", 100), row(12, "EUR", 2000)],
        }),
      apply_credit: () => null,
    });
    const dialog = await screen.findByRole("dialog", { name: "Apply credit to an invoice" });
    expect(within(dialog).getByText("Credit remaining: €30.00")).toBeTruthy();
    const select = (await screen.findByRole("combobox", { name: "Invoice" })) as HTMLSelectElement;
    expect([...select.options].map((option) => option.text)).toEqual([
      "INV-11 — €90.00",
      "INV-12 — €20.00",
    ]);
    expect(select.value).toBe("12");
    const amount = screen.getByRole("textbox", { name: "Amount (EUR)" }) as HTMLInputElement;
    expect(amount.value).toBe("20.00");
    // Another invoice keeps the amount in the field.
    fireEvent.change(select, { target: { value: "11" } });
    expect(amount.value).toBe("20.00");
    fireEvent.click(screen.getByRole("button", { name: "Apply credit" }));
    expect(await screen.findByText("Credit applied")).toBeTruthy();
    expect(bridge.callsOf("apply_credit")).toEqual([
      { business_id: 1, credit_note_id: 50, invoice_id: 11, amount: 2000 },
    ]);
    expect(bridge.callsOf("list_documents")[0]).toEqual({
      business_id: 1,
      filter: { kind: "invoice", customer_id: 5, status: "unpaid" },
    });
  });

  it("offers nothing to apply while the amount is empty or does not read", async () => {
    renderScreen(<CreditHarness />, {
      list_documents: () => reply("list_documents", { rows: [row(12, "EUR", 2000)] }),
    });
    const amount = (await screen.findByRole("textbox", {
      name: "Amount (EUR)",
    })) as HTMLInputElement;
    const apply = screen.getByRole("button", { name: "Apply credit" }) as HTMLButtonElement;
    expect(apply.disabled).toBe(false);
    for (const typed of ["", "abc"]) {
      fireEvent.change(amount, { target: { value: typed } });
      fireEvent.blur(amount);
      expect(amount.value).toBe(typed);
      expect(apply.disabled).toBe(true);
    }
  });

  it.each(["-5", "0"])("keeps Apply disabled for %j and says why", async (typed) => {
    const bridge = renderScreen(<CreditHarness />, {
      list_documents: () => reply("list_documents", { rows: [row(12, "EUR", 2000)] }),
    });
    const amount = await screen.findByRole<HTMLInputElement>("textbox", { name: "Amount (EUR)" });
    fireEvent.change(amount, { target: { value: typed } });
    expect(screen.getByText("Amount must be greater than zero")).toBeTruthy();
    const apply = screen.getByRole<HTMLButtonElement>("button", { name: "Apply credit" });
    expect(apply.disabled).toBe(true);
    fireEvent.click(apply);
    expect(bridge.callsOf("apply_credit")).toEqual([]);
  });

  it("says so when the customer owes nothing in the currency", async () => {
    renderScreen(<CreditHarness />, {
      list_documents: () => reply("list_documents", { rows: [row(11, "USD", 9000)] }),
    });
    expect(await screen.findByText("This customer has no unpaid invoices in EUR.")).toBeTruthy();
    expect(
      (screen.getByRole("button", { name: "Apply credit" }) as HTMLButtonElement).disabled,
    ).toBe(true);
  });
});
