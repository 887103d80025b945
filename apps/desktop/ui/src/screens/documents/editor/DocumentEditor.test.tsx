import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import type { CallReply } from "../../../core/bridge";
import type { FakeCommands, Faked } from "../../../test/fakeBridge";
import { afterEach, describe, expect, it } from "vitest";
import { commandKey, invalidateAllQueries, queryClient } from "../../../core/queries";
import { customerRow, listedRow } from "../../../test/fixtures";
import { storedDocument } from "../../../test/documents";
import { reply, type Sketch } from "../../../test/replies";
import { renderScreen, resetScreen } from "../../../test/screen";
import { DocumentEditor } from "./DocumentEditor";

afterEach(resetScreen);

const DEFAULTS = {
  currency: "USD",
  default_tax_ids: ["1"],
  due_date: "2026-03-31",
  footer: "Our footer",
  issue_date: "2026-03-01",
  language: "en",
  notes: "Thank you",
  number: "INV-0001",
  price_mode: "exclusive",
  tax_exempt: false,
  terms: "",
  valid_until: null,
};

const CALC = reply("calc_document");

// A draft with notes of its own.
const draft = (extra: Sketch<CallReply<"get_document">> = {}) =>
  storedDocument({
    status: "draft",
    display_status: "draft",
    notes: "Draft notes",
    lines: [{ name: "Work", quantity: "1", unit_price: "10", tax_ids: [] }],
    ...extra,
  });

const commands = <C extends FakeCommands>(extra: Faked<C> = {} as Faked<C>) => ({
  document_defaults: () => DEFAULTS,
  list_taxes: () =>
    reply("list_taxes", [{ id: 1, name: "VAT", rate: "20", compound: 0, is_default: 1 }]),
  list_customers: () => [listedRow(5, "Ada Lovelace", { company: "Engines" })],
  list_items: () => [],
  calc_document: () => CALC,
  save_document: () => 77,
  ...extra,
});

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("DocumentEditor", () => {
  it("opens a new invoice for the customer of the query and saves it as a draft", async () => {
    const bridge = renderScreen(
      <DocumentEditor query={new URLSearchParams("kind=invoice&customer=5")} />,
      commands(),
      { hash: "#/documents/new?kind=invoice&customer=5" },
    );
    expect(await screen.findByRole("heading", { name: "New invoice" })).toBeTruthy();
    expect(bridge.callsOf("document_defaults")).toEqual([
      { business_id: 1, kind: "invoice", customer_id: 5 },
    ]);
    expect(await screen.findByText("Ada Lovelace")).toBeTruthy();
    expect(screen.getByText("Auto-numbered")).toBeTruthy();
    // One empty line with the default tax; nothing to save yet.
    expect(within(screen.getByTestId("line-row")).getByText("VAT")).toBeTruthy();
    expect(button("Save draft").disabled).toBe(true);
    fireEvent.change(screen.getByRole("combobox", { name: "Item" }), {
      target: { value: "Consulting" },
    });
    expect(button("Save draft").disabled).toBe(false);
    fireEvent.click(button("Save draft"));
    expect(await screen.findByText("Invoice saved")).toBeTruthy();
    expect(window.location.hash).toBe("#/documents/77");
    const [save] = bridge.callsOf("save_document");
    expect(save).toMatchObject({ business_id: 1, id: null });
    expect(save.input).toMatchObject({
      kind: "invoice",
      customer_id: 5,
      number: "INV-0001",
      due_date: "2026-03-31",
      valid_until: null,
      notes: "Thank you",
      footer: "",
      status: "draft",
      lines: [{ name: "Consulting", quantity: "1", unit_price: "0", tax_ids: ["1"] }],
    });
  });

  it("shows a credit note's reference in the first row and finalises it", async () => {
    const bridge = renderScreen(
      <DocumentEditor query={new URLSearchParams("kind=credit_note")} />,
      commands({ document_defaults: () => ({ ...DEFAULTS, due_date: null }) }),
    );
    expect(await screen.findByRole("heading", { name: "New credit note" })).toBeTruthy();
    expect(screen.getByRole("textbox", { name: "Reference" })).toBeTruthy();
    expect(screen.queryByLabelText("Due date")).toBeNull();
    expect(screen.queryByLabelText("Valid until")).toBeNull();
    expect(button("Save & finalise")).toBeTruthy();
    // A priced line without a name counts; a customer is still missing.
    fireEvent.change(screen.getByRole("textbox", { name: "Price" }), { target: { value: "25" } });
    expect(button("Save & finalise").disabled).toBe(true);
    expect(bridge.callsOf("save_document")).toEqual([]);
  });

  it("fills an existing document's form only from a current answer, and never again", async () => {
    const args = { business_id: 1, id: 9 };
    // What the cache held before the invoice was paid: a draft.
    queryClient.setQueryData(commandKey("get_document", args), draft());
    await queryClient.invalidateQueries();
    let answer: (document: CallReply<"get_document">) => void = () => {};
    const bridge = renderScreen(
      <DocumentEditor id={9} />,
      commands({
        get_document: () => new Promise<CallReply<"get_document">>((resolve) => (answer = resolve)),
      }),
    );
    await waitFor(() => expect(bridge.callsOf("get_document")).toHaveLength(1));
    expect(screen.getByRole("status", { name: "Loading" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Save draft" })).toBeNull();
    act(() => answer(draft({ status: "sent", display_status: "paid", notes: "Paid notes" })));
    expect(await screen.findByRole("heading", { name: "Edit invoice INV-0009" })).toBeTruthy();
    const notes = screen.getByRole("textbox", { name: "Notes to customer" }) as HTMLTextAreaElement;
    expect(notes.value).toBe("Paid notes");
    expect(screen.queryByRole("button", { name: "Save draft" })).toBeNull();
    expect(screen.queryByText("Auto-numbered")).toBeNull();

    fireEvent.change(notes, { target: { value: "Typed here" } });
    const refetched = invalidateAllQueries();
    act(() => answer(draft({ status: "sent", notes: "Changed elsewhere" })));
    await act(() => refetched);
    expect(notes.value).toBe("Typed here");

    fireEvent.click(button("Save"));
    await screen.findByText("Invoice saved");
    const [save] = bridge.callsOf("save_document");
    expect(save).toMatchObject({ id: 9, input: { status: null, notes: "Typed here" } });
    expect(window.location.hash).toBe("#/documents/77");
  });

  // Saved as 0, or without its discount, it made an invoice for nothing that could be sent.
  it("saves nothing while an amount does not read, then what it reads", async () => {
    const bridge = renderScreen(
      <DocumentEditor id={9} />,
      commands({
        get_document: () =>
          draft({
            discount_kind: "amount",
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
      }),
    );
    // The document's discount row comes with the first totals.
    await waitFor(() =>
      expect(screen.getAllByRole("textbox", { name: "Discount" })).toHaveLength(2),
    );
    for (const name of ["Qty", "Price", "Discount"])
      for (const field of screen.getAllByRole("textbox", { name })) {
        fireEvent.change(field, { target: { value: "abc" } });
        fireEvent.blur(field);
        expect((field as HTMLInputElement).value).toBe("abc");
        expect(field.getAttribute("aria-invalid")).toBe("true");
      }
    // The line and the document keep their discount rows, each field with its sentence.
    expect(screen.getAllByRole("textbox", { name: "Discount" })).toHaveLength(2);
    expect(screen.getAllByText("Enter a number")).toHaveLength(4);
    for (const name of ["Save draft", "Save & mark as sent"]) {
      expect(button(name).disabled).toBe(true);
      fireEvent.click(button(name));
    }
    expect(bridge.callsOf("save_document")).toEqual([]);
    for (const [name, typed] of [
      ["Qty", "3"],
      ["Price", "12.5"],
      ["Discount", "4"],
    ])
      for (const field of screen.getAllByRole("textbox", { name }))
        fireEvent.change(field, { target: { value: typed } });
    expect(screen.queryByText("Enter a number")).toBeNull();
    fireEvent.click(button("Save draft"));
    await screen.findByText("Invoice saved");
    expect(bridge.callsOf("save_document")[0].input).toMatchObject({
      discount: { kind: "amount", value: "4" },
      lines: [
        {
          name: "Work",
          quantity: "3",
          unit_price: "12.5",
          discount: { kind: "percent", value: "4" },
        },
      ],
    });
  });

  it("asks for the issue date rather than saving without one", async () => {
    const bridge = renderScreen(
      <DocumentEditor id={9} />,
      commands({ get_document: () => draft() }),
    );
    const issued = await screen.findByLabelText<HTMLInputElement>("Issue date");
    fireEvent.change(issued, { target: { value: "" } });
    fireEvent.click(button("Save draft"));
    expect(await screen.findByText("Enter the issue date")).toBeTruthy();
    expect(bridge.callsOf("save_document")).toEqual([]);
  });

  it("shows its own archived customer, marked, and saves for it", async () => {
    const grace = customerRow(6, "Grace Hopper", { archived_at: "2026-01-05 10:00:00" });
    const bridge = renderScreen(
      <DocumentEditor id={9} />,
      commands({
        get_document: () => draft({ customer_id: 6 }),
        get_customer: (args) => {
          if (args.id !== 6) throw "not found";
          return grace;
        },
      }),
    );
    const picker = await screen.findByTestId("customer-picker");
    await waitFor(() => expect(picker.textContent).toBe("Grace Hopper · Archived"));
    fireEvent.click(picker);
    const entry = await screen.findByRole("option", { name: /Grace Hopper/ });
    expect(entry.textContent).toBe("Grace HopperArchived");
    expect(screen.getByRole("option", { name: /Ada Lovelace/ })).toBeTruthy();
    fireEvent.keyDown(entry, { key: "Escape" });
    fireEvent.click(button("Save draft"));
    await screen.findByText("Invoice saved");
    expect(bridge.callsOf("save_document")[0].input).toMatchObject({ customer_id: 6 });
  });

  it("saves nothing for a customer it cannot show", async () => {
    const bridge = renderScreen(
      <DocumentEditor query={new URLSearchParams("kind=invoice&customer=8")} />,
      commands({
        get_customer: () => {
          throw "not found";
        },
      }),
    );
    await screen.findByRole("heading", { name: "New invoice" });
    fireEvent.change(screen.getByRole("combobox", { name: "Item" }), {
      target: { value: "Consulting" },
    });
    await waitFor(() =>
      expect(bridge.callsOf("get_customer")).toEqual([{ business_id: 1, id: 8 }]),
    );
    expect(screen.getByTestId("customer-picker").textContent).toBe("Choose a customer…");
    expect(button("Save draft").disabled).toBe(true);
    expect(bridge.callsOf("save_document")).toEqual([]);
  });

  it("says why the totals could not be worked out instead of showing old ones", async () => {
    let refuse = false;
    renderScreen(
      <DocumentEditor id={9} />,
      commands({
        get_document: () => draft(),
        calc_document: () => {
          if (refuse) throw "Amount is too large";
          return { ...CALC, subtotal: 1000, total: 1000 };
        },
      }),
    );
    await waitFor(() => expect(screen.getByTestId("editor-total").textContent).toBe("Total$10.00"));
    refuse = true;
    fireEvent.change(screen.getByRole("textbox", { name: "Price" }), {
      target: { value: "100000000000000000" },
    });
    expect((await screen.findByRole("alert")).textContent).toBe("Amount is too large");
    expect(screen.queryByTestId("editor-total")).toBeNull();
    expect(screen.queryByText("$10.00")).toBeNull();
  });

  it("keeps everything typed when the back end refuses the save", async () => {
    renderScreen(
      <DocumentEditor id={9} />,
      commands({
        get_document: () => draft(),
        save_document: () => {
          throw "Number INV-0001 is already used";
        },
      }),
    );
    const number = (await screen.findByRole("textbox", { name: "Number" })) as HTMLInputElement;
    fireEvent.change(number, { target: { value: "INV-0001" } });
    fireEvent.click(button("Save & mark as sent"));
    expect(await screen.findByText("Number INV-0001 is already used")).toBeTruthy();
    expect(number.value).toBe("INV-0001");
    expect(button("Save & mark as sent").disabled).toBe(false);
  });
});
