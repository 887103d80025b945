import { fireEvent, screen } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { ExpenseListRow } from "../core/commands";
import { fakeCommands, type FakeCommands } from "../test/fakeBridge";
import { listedRow } from "../test/fixtures";
import { storedItem } from "../test/items";
import { reply } from "../test/replies";
import { renderScreen, resetScreen } from "../test/screen";
import { CustomersScreen } from "./customers/CustomersScreen";
import { ExpensesScreen } from "./expenses/ExpensesScreen";
import { ItemsScreen } from "./items/ItemsScreen";

afterEach(resetScreen);

// The back end's answer for a search that has not come yet.
const pending = <Reply,>() => new Promise<Reply>(() => {});
// The whole list at first; nothing more for a search text.
const loaded =
  <Row,>(rows: Row[]) =>
  ({ search }: { search?: string | null }) =>
    search === "" ? rows : pending<Row[]>();

const expense = (id: number, vendor: string, extra: Partial<ExpenseListRow> = {}) =>
  reply("list_expenses", [
    {
      id,
      date: `${new Date().getFullYear()}-01-02`,
      vendor,
      amount: 100,
      created_at: "2025-01-02 10:00:00",
      ...extra,
    },
  ])[0];

// Each list, the field that holds the typed text on one of its two rows, and that row.
const LISTS: [string, ReactElement, FakeCommands, string, string, string, string][] = [
  [
    "customers, by phone",
    <CustomersScreen />,
    fakeCommands({
      list_customers: loaded([
        listedRow(1, "Ada", { email: "ada@calc.org" }),
        listedRow(2, "Bea", { phone: "+44 555 0100" }),
      ]),
    }),
    "Search name, company, email…",
    "555",
    "Bea",
    "Ada",
  ],
  [
    "items, by SKU",
    <ItemsScreen />,
    fakeCommands({
      list_items: loaded([storedItem(1, "Bolt", { sku: "B-77" }), storedItem(2, "Nut")]),
      list_taxes: () => [],
    }),
    "Search items…",
    "b-7",
    "Bolt",
    "Nut",
  ],
  [
    "expenses, by reference",
    <ExpensesScreen />,
    fakeCommands({
      list_expenses: loaded([
        expense(1, "Rail Co"),
        expense(2, "Paper Ltd", { reference: "PO-9" }),
      ]),
      list_expense_categories: () => [],
      list_customers: () => [],
    }),
    "Search vendor, description…",
    "po-9",
    "Paper Ltd",
    "Rail Co",
  ],
];

describe("a list searched as the user types", () => {
  it.each(LISTS)(
    "of %s shows the loaded rows holding the text before the back end answers",
    async (_, element, commands, placeholder, typed, kept, dropped) => {
      renderScreen(element, commands);
      expect(await screen.findByText(dropped)).toBeTruthy();
      fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value: typed } });
      expect(await screen.findByText(kept)).toBeTruthy();
      await expect.poll(() => screen.queryByText(dropped)).toBeNull();
    },
  );
});
