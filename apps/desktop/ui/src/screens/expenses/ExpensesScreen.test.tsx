import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { fakeCommands, type FakeCommands, type Faked } from "../../test/fakeBridge";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ExpenseListRow } from "../../core/commands";
import { listedRow } from "../../test/fixtures";
import { reply } from "../../test/replies";
import { renderScreen, resetScreen } from "../../test/screen";
import { ExpensesScreen } from "./ExpensesScreen";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(2025, 4, 20, 10));
});
afterEach(async () => {
  vi.useRealTimers();
  await resetScreen();
});

function expense(id: number, extra: Partial<ExpenseListRow> = {}) {
  const [row] = reply("list_expenses", [
    {
      id,
      date: "2025-05-02",
      category_id: 2,
      category_name: "Travel",
      vendor: "Rail Co",
      description: "Return ticket",
      amount: 4200,
      tax_amount: 700,
      currency: "USD",
      payment_method: "card",
      reference: "R-77",
      customer_id: null,
      customer_name: null,
      receipt_path: null,
      notes: null,
      created_at: "2025-05-02 10:00:00",
      ...extra,
    },
  ]);
  return row;
}

const CATEGORIES = reply("list_expense_categories", [
  { id: 2, name: "Equipment" },
  { id: 3, name: "Travel" },
]);

const SCREEN_COMMANDS = fakeCommands({
  list_expenses: () => [],
  list_expense_categories: () => CATEGORIES,
  list_customers: () => [listedRow(9, "Ada Lovelace")],
  save_expense: () => 31,
  delete_expense: () => null,
});

function openScreen<C extends FakeCommands>(commands: Faked<C> = {} as Faked<C>) {
  const more: FakeCommands = commands;
  return renderScreen(<ExpensesScreen />, { ...SCREEN_COMMANDS, ...more });
}

function dialog() {
  return within(screen.getByRole("dialog"));
}

function saveButton() {
  return dialog().getByRole<HTMLButtonElement>("button", { name: "Save" });
}

describe("the expenses list", () => {
  it("filters by period, category and search, and totals each currency", async () => {
    const bridge = openScreen({
      list_expenses: () => [
        expense(1),
        expense(2, {
          vendor: null,
          amount: 1500,
          tax_amount: 0,
          currency: "JPY",
          receipt_path: "receipts/1-2.pdf",
        }),
      ],
    });
    await screen.findByText("Rail Co");
    expect(bridge.callsOf("list_expenses")[0]).toEqual({
      business_id: 1,
      from: "2025-01-01",
      to: "2025-12-31",
      category_id: null,
      search: "",
    });
    const rows = screen.getAllByRole<HTMLTableRowElement>("row").slice(1);
    expect(rows.map((row) => [...row.cells].map((cell) => cell.textContent))).toEqual([
      ["May 2, 2025", "Rail CoReturn ticket", "Travel", "$7.00", "$42.00", ""],
      ["May 2, 2025", "Return ticket", "Travel", "", "¥1,500", ""],
    ]);
    within(rows[1]).getByRole("img", { name: "View receipt" });
    expect(screen.getByTestId("currency-totals").textContent).toBe("Total: $42.00Total: ¥1,500");

    fireEvent.change(screen.getByRole("combobox", { name: "Period" }), {
      target: { value: "this_month" },
    });
    fireEvent.change(screen.getByRole("combobox", { name: "Category" }), {
      target: { value: "3" },
    });
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "ticket" } });
    await waitFor(() =>
      expect(bridge.callsOf("list_expenses").at(-1)).toEqual({
        business_id: 1,
        from: "2025-05-01",
        to: "2025-05-31",
        category_id: 3,
        search: "ticket",
      }),
    );
  });

  it("exports both amounts as decimals under the member names", async () => {
    const bridge = openScreen({
      list_expenses: () => [expense(1, { notes: "a, b", customer_name: "Ada" })],
      "plugin:dialog|save": () => "/tmp/expenses.csv",
      write_text_file: () => null,
    });
    await screen.findByText("Rail Co");
    fireEvent.click(screen.getByRole("button", { name: "Export" }));
    await screen.findByText("Exported");
    expect(bridge.callsOf("plugin:dialog|save")[0]).toMatchObject({
      options: { defaultPath: "expenses.csv" },
    });
    expect(bridge.callsOf("write_text_file")[0].contents).toBe(
      "date,category_name,vendor,description,currency,amount,tax_amount,payment_method," +
        "reference,customer_name,notes\r\n" +
        '2025-05-02,Travel,Rail Co,Return ticket,USD,42.00,7.00,card,R-77,Ada,"a, b"\r\n',
    );
  });
});

describe("the expense dialog", () => {
  it("starts a new expense today, in the first category, by card, and saves it", async () => {
    const bridge = openScreen();
    await screen.findByText("No expenses in this period");
    fireEvent.click(screen.getByRole("button", { name: "New expense" }));
    // Shown in the business's date format; saved below as 2025-05-20.
    expect(dialog().getByLabelText<HTMLInputElement>("Date").value).toBe("May 20, 2025");
    expect(dialog().getByLabelText<HTMLSelectElement>("Category").value).toBe("2");
    expect(saveButton().disabled).toBe(true);
    fireEvent.change(dialog().getByLabelText("Total amount (incl. tax)"), {
      target: { value: "10" },
    });
    fireEvent.change(dialog().getByLabelText("Tax included"), { target: { value: "20" } });
    fireEvent.change(dialog().getByLabelText("Vendor / supplier"), { target: { value: " Shop " } });
    fireEvent.change(dialog().getByLabelText("Billable to customer (optional)"), {
      target: { value: "9" },
    });
    fireEvent.click(saveButton());
    await screen.findByText("Expense saved");
    expect(bridge.callsOf("save_expense")).toEqual([
      {
        business_id: 1,
        id: null,
        input: {
          date: "2025-05-20",
          category_id: 2,
          vendor: " Shop ",
          description: "",
          amount: 1000,
          tax_amount: 2000,
          currency: "USD",
          payment_method: "card",
          reference: "",
          customer_id: 9,
          receipt_path: null,
          notes: "",
        },
        receipt_source: null,
      },
    ]);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("keeps the dialog and what was typed when the back end refuses", async () => {
    openScreen({
      save_expense: () => {
        throw "Tax must be between zero and the total amount";
      },
    });
    fireEvent.click(await screen.findByRole("button", { name: "New expense" }));
    fireEvent.change(dialog().getByLabelText("Total amount (incl. tax)"), {
      target: { value: "10" },
    });
    fireEvent.click(saveButton());
    await screen.findByText("Tax must be between zero and the total amount");
    expect(dialog().getByLabelText<HTMLInputElement>("Total amount (incl. tax)").value).toBe("10");
  });

  it("saves uncategorised when the business has no categories", async () => {
    const bridge = openScreen({ list_expense_categories: () => [] });
    fireEvent.click(await screen.findByRole("button", { name: "New expense" }));
    fireEvent.change(dialog().getByLabelText("Total amount (incl. tax)"), {
      target: { value: "3" },
    });
    fireEvent.click(saveButton());
    await screen.findByText("Expense saved");
    expect(bridge.callsOf("save_expense")[0].input).toMatchObject({ category_id: null });
  });

  it("replaces a stored receipt with a picked file, and deletes without asking", async () => {
    const bridge = openScreen({
      list_expenses: () => [
        expense(4, {
          receipt_path: "receipts/1-5.pdf",
          currency: "JPY",
          amount: 1500,
          tax_amount: 0,
        }),
      ],
      "plugin:dialog|open": () => "/home/me/scans/new taxi.png",
      open_receipt: () => null,
    });
    fireEvent.click(await screen.findByText("Rail Co"));
    expect(screen.getByRole("dialog").textContent).toContain("Edit expense");
    expect(dialog().getByLabelText<HTMLInputElement>("Total amount (incl. tax)").value).toBe(
      "1500",
    );
    fireEvent.click(dialog().getByRole("button", { name: "View receipt" }));
    await waitFor(() =>
      expect(bridge.callsOf("open_receipt")).toEqual([{ rel_path: "receipts/1-5.pdf" }]),
    );
    fireEvent.click(dialog().getByRole("button", { name: "Replace receipt" }));
    await dialog().findByText("new taxi.png");
    expect(bridge.callsOf("plugin:dialog|open")[0]).toEqual({
      options: {
        multiple: false,
        filters: [{ name: "Receipt", extensions: ["pdf", "png", "jpg", "jpeg", "webp", "heic"] }],
      },
    });
    expect(dialog().queryByRole("button", { name: "View receipt" })).toBeNull();
    fireEvent.click(saveButton());
    await screen.findByText("Expense saved");
    expect(bridge.callsOf("save_expense")[0]).toMatchObject({
      id: 4,
      input: { amount: 1500, currency: "JPY", reference: "R-77", receipt_path: "receipts/1-5.pdf" },
      receipt_source: "/home/me/scans/new taxi.png",
    });

    // Opened again, the pick is forgotten.
    fireEvent.click(await screen.findByText("Rail Co"));
    dialog().getByRole("button", { name: "View receipt" });
    fireEvent.click(dialog().getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(bridge.callsOf("delete_expense")).toEqual([{ business_id: 1, id: 4 }]);
  });
});

describe("the categories dialog", () => {
  it("sets a filter of a deleted category back to all categories", async () => {
    let categories = CATEGORIES;
    const bridge = openScreen({
      list_expense_categories: () => categories,
      delete_expense_category: (args) => {
        categories = categories.filter((row) => row.id !== args.id);
        return null;
      },
    });
    const filter = await screen.findByRole<HTMLSelectElement>("combobox", { name: "Category" });
    await within(filter).findByRole("option", { name: "Travel" });
    fireEvent.change(filter, { target: { value: "3" } });
    await waitFor(() => expect(bridge.callsOf("list_expenses").at(-1)?.category_id).toBe(3));
    fireEvent.click(screen.getByRole("button", { name: "Expense categories" }));
    const travel = (await dialog().findByText("Travel")).closest("li")!;
    fireEvent.click(within(travel).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(filter.value).toBe(""));
    expect(filter.selectedOptions[0].textContent).toBe("All categories");
    await waitFor(() => expect(bridge.callsOf("list_expenses").at(-1)?.category_id).toBeNull());
  });

  it("adds a name as typed, refuses a blank one and deletes at once", async () => {
    const bridge = openScreen({
      save_expense_category: () => 4,
      delete_expense_category: () => null,
    });
    fireEvent.click(await screen.findByRole("button", { name: "Expense categories" }));
    await dialog().findByText("Travel");
    const field = dialog().getByRole<HTMLInputElement>("textbox", { name: "New category" });
    const add = dialog().getByRole<HTMLButtonElement>("button", { name: "Add" });
    fireEvent.change(field, { target: { value: "   " } });
    expect(add.disabled).toBe(true);
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.change(field, { target: { value: " Software " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(field.value).toBe(""));
    expect(bridge.callsOf("save_expense_category")).toEqual([
      { business_id: 1, id: null, name: " Software " },
    ]);
    const travel = dialog().getByText("Travel").closest("li")!;
    fireEvent.click(within(travel).getByRole("button", { name: "Delete" }));
    await waitFor(() =>
      expect(bridge.callsOf("delete_expense_category")).toEqual([{ business_id: 1, id: 3 }]),
    );
  });
});
