import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useApp } from "../../core/AppProvider";
import { business, customerRow } from "../../test/fixtures";
import { renderScreen, resetScreen } from "../../test/screen";
import { customerInput, openingValues, type Customer } from "./customer";
import { CustomerForm } from "./CustomerForm";

afterEach(resetScreen);

// The customer as get_customer gives it, with what the form also takes in its place.
const row = (extra: Partial<Customer> = {}): Customer => ({
  ...customerRow(7, "Ada Lovelace"),
  ...extra,
});

describe("the customer form's opening values", () => {
  it.each([
    [
      "en-US, US and USD",
      business(1, "B"),
      { currency: "USD", billing_country: "US", language: "en" },
    ],
    [
      "pt-BR, BR and BRL",
      business(1, "B", { locale: "pt-BR", country: "BR", currency: "BRL" }),
      { currency: "BRL", billing_country: "BR", language: "pt" },
    ],
    // Two letters that are no document language are still the starting value.
    [
      "a locale of no document language",
      business(1, "B", { locale: "nl-NL", country: null }),
      { currency: "USD", billing_country: "", language: "nl" },
    ],
    [
      "an empty locale and currency",
      business(1, "B", { locale: "", currency: "" }),
      { currency: "USD", language: "en" },
    ],
    ["no business", null, { currency: "USD", billing_country: "", language: "en" }],
  ])("of a new customer for %s", (_, owner, expected) => {
    const { values, sameAsBilling } = openingValues(null, owner);
    expect(values).toMatchObject({ ...expected, name: "", payment_terms_days: null });
    expect(values.tax_exempt).toBe(false);
    expect(sameAsBilling).toBe(true);
  });

  it.each([
    [{ tax_exempt: 1 }, { tax_exempt: true }, true],
    [{ tax_exempt: true }, { tax_exempt: true }, true],
    [{ tax_exempt: 0 }, { tax_exempt: false }, true],
    [{ company: null, notes: null }, { company: "", notes: "" }, true],
    [{ payment_terms_days: null }, { payment_terms_days: null }, true],
    [{ payment_terms_days: 14 }, { payment_terms_days: 14 }, true],
    [{ shipping_line1: "1 Dock Rd" }, { shipping_line1: "1 Dock Rd" }, false],
    // Other shipping members but no first line: the same as billing.
    [{ shipping_city: "Leeds" }, { shipping_city: "Leeds" }, true],
  ])("of a row holding %j", (extra, expected, same) => {
    const { values, sameAsBilling } = openingValues(row(extra), business(1, "B"));
    expect(values).toMatchObject(expected);
    expect(values.id).toBe(7);
    expect(sameAsBilling).toBe(same);
  });
});

describe("the input Save sends", () => {
  it.each([
    [{ payment_terms_days: null }, false, { payment_terms_days: null }],
    [{ payment_terms_days: "" }, false, { payment_terms_days: null }],
    [{ payment_terms_days: "21" }, false, { payment_terms_days: 21 }],
    [{ payment_terms_days: "\u221220" }, false, { payment_terms_days: -20 }],
    [
      { shipping_line1: "1 Dock Rd", shipping_city: "Hull", shipping_country: "GB" },
      true,
      { shipping_line1: "", shipping_city: "", shipping_country: "" },
    ],
    [{ shipping_line1: "1 Dock Rd" }, false, { shipping_line1: "1 Dock Rd" }],
  ])("from %j with same-as-billing %s", (changes, same, expected) => {
    const { values } = openingValues(row(), business(1, "B"));
    const input = customerInput({ ...values, ...changes }, same);
    expect(input).toMatchObject(expected);
    // Members the form does not show travel along; the back end ignores them.
    expect(input).toMatchObject({ id: 7, figures: customerRow(7, "").figures });
  });
});

function FormHarness({
  customer,
  onSaved,
}: {
  customer: Customer | null;
  onSaved?: (id: number) => void;
}) {
  const [open, setOpen] = useState(true);
  const [shown, setShown] = useState(customer);
  const { businessId } = useApp();
  return (
    <>
      <button onClick={() => setOpen(true)}>reopen</button>
      <button onClick={() => setShown(shown && { ...shown, name: "Refreshed" })}>refresh</button>
      <button onClick={() => setShown(shown && { ...shown, id: 8, name: "Grace Hopper" })}>
        other
      </button>
      <span>business {businessId}</span>
      <CustomerForm open={open} onOpenChange={setOpen} customer={shown} onSaved={onSaved} />
    </>
  );
}

const nameField = () => screen.getByRole("textbox", { name: "Name" }) as HTMLInputElement;

describe("CustomerForm", () => {
  it("adds a new customer, telling its id only after the lists were discarded", async () => {
    let lists = 0;
    const seen: number[] = [];
    const bridge = renderScreen(
      <FormHarness customer={null} onSaved={(id) => seen.push(lists, id)} />,
      {
        save_customer: () => 41,
        list_customers: () => {
          lists++;
          return [];
        },
      },
    );
    expect(await screen.findByRole("dialog", { name: "New customer" })).toBeTruthy();
    await waitFor(() => expect(document.activeElement).toBe(nameField()));
    fireEvent.change(nameField(), { target: { value: "  Zed Ltd " } });
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Billing preferences" }));
    expect(screen.getByText("Leave empty to use your default (30 days)")).toBeTruthy();
    fireEvent.change(screen.getByRole("textbox", { name: "Payment terms (days)" }), {
      target: { value: "14" },
    });
    fireEvent.click(screen.getByRole("checkbox", { name: /Tax exempt/ }));
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("Customer added")).toBeTruthy();
    expect(seen).toEqual([0, 41]);
    const [call] = bridge.callsOf("save_customer");
    expect(call).toMatchObject({ business_id: 1, id: null });
    expect(call.input).toMatchObject({
      name: "  Zed Ltd ",
      currency: "USD",
      language: "en",
      billing_country: "US",
      payment_terms_days: 14,
      tax_exempt: true,
      shipping_line1: "",
    });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("refuses an empty name without sending anything", async () => {
    const bridge = renderScreen(<FormHarness customer={null} />, { save_customer: () => 1 });
    await screen.findByRole("dialog");
    fireEvent.change(nameField(), { target: { value: "   " } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("Customer name is required")).toBeTruthy();
    expect(bridge.callsOf("save_customer")).toHaveLength(0);
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("refuses payment terms that are not a whole number of days, saying so at the field", async () => {
    const bridge = renderScreen(<FormHarness customer={row()} />, { save_customer: () => 1 });
    await screen.findByRole("dialog", { name: "Edit customer" });
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Billing preferences" }));
    const terms = screen.getByRole<HTMLInputElement>("textbox", { name: "Payment terms (days)" });
    const save = screen.getByRole<HTMLButtonElement>("button", { name: "Save" });
    fireEvent.change(terms, { target: { value: "7,5" } });
    expect(terms.value).toBe("7,5");
    expect(screen.getByText("Enter a whole number from 0 to 3650")).toBeTruthy();
    expect(terms.getAttribute("aria-invalid")).toBe("true");
    expect(save.disabled).toBe(true);
    fireEvent.click(save);
    expect(bridge.callsOf("save_customer")).toHaveLength(0);
    fireEvent.change(terms, { target: { value: "10" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(bridge.callsOf("save_customer")).toHaveLength(1));
    expect(bridge.callsOf("save_customer")[0].input).toMatchObject({ payment_terms_days: 10 });
  });

  it("keeps its values and shows the back end's text when the save fails", async () => {
    renderScreen(<FormHarness customer={row()} />, {
      save_customer: () => {
        throw "Invalid email address: ada@";
      },
    });
    await screen.findByRole("dialog", { name: "Edit customer" });
    fireEvent.change(screen.getByRole("textbox", { name: "Email" }), {
      target: { value: "ada@" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("Invalid email address: ada@")).toBeTruthy();
    expect((screen.getByRole("textbox", { name: "Email" }) as HTMLInputElement).value).toBe("ada@");
  });

  it("refills for another customer but never for a fresh copy of the same one", async () => {
    const bridge = renderScreen(<FormHarness customer={row()} />, {
      save_customer: (args) => args.id ?? 1,
    });
    await screen.findByRole("dialog");
    expect(nameField().value).toBe("Ada Lovelace");
    fireEvent.change(nameField(), { target: { value: "Ada typing" } });
    act(() => screen.getByText("refresh", { selector: "button" }).click());
    expect(nameField().value).toBe("Ada typing");
    act(() => screen.getByText("other", { selector: "button" }).click());
    expect(nameField().value).toBe("Grace Hopper");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("Customer saved")).toBeTruthy();
    expect(bridge.callsOf("save_customer")[0]).toMatchObject({ id: 8 });
  });

  it("clears the shipping address it hides, and shows it again when unticked", async () => {
    const bridge = renderScreen(
      <FormHarness customer={row({ shipping_city: "Hull", billing_city: "Leeds" })} />,
      { save_customer: () => 7 },
    );
    await screen.findByRole("dialog");
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Address" }));
    const same = screen.getByRole("checkbox", { name: "Shipping address is the same as billing" });
    expect((same as HTMLInputElement).checked).toBe(true);
    expect(screen.getAllByRole("textbox", { name: "City" })).toHaveLength(1);
    fireEvent.click(same);
    expect(screen.getAllByRole("textbox", { name: "City" })).toHaveLength(2);
    fireEvent.click(same);
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await screen.findByText("Customer saved");
    expect(bridge.callsOf("save_customer")[0].input).toMatchObject({
      billing_city: "Leeds",
      shipping_city: "",
    });
  });

  it("opens again on the Details tab with the row's values after a cancel", async () => {
    const onSaved = vi.fn();
    renderScreen(<FormHarness customer={row()} onSaved={onSaved} />);
    await screen.findByRole("dialog");
    fireEvent.change(nameField(), { target: { value: "Changed" } });
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Address" }));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    fireEvent.click(screen.getByText("reopen"));
    await screen.findByRole("dialog");
    expect(nameField().value).toBe("Ada Lovelace");
    expect(screen.getByRole("tab", { name: "Details", selected: true })).toBeTruthy();
    expect(onSaved).not.toHaveBeenCalled();
  });
});
