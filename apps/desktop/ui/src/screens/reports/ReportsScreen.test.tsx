import { fireEvent, screen, waitFor } from "@testing-library/react";
import type { TFunction } from "i18next";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CallReply } from "../../core/bridge";
import type { ReportReplies } from "../../core/commands";
import { de } from "../../i18n/de";
import { fakeCommands, type FakeCommands, type Faked } from "../../test/fakeBridge";
import { boot, business } from "../../test/fixtures";
import { reply } from "../../test/replies";
import { renderScreen, resetScreen } from "../../test/screen";
import { cellText, REPORT_KINDS } from "./reports";
import { ReportsScreen } from "./ReportsScreen";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(2025, 5, 10, 9));
});
afterEach(async () => {
  vi.useRealTimers();
  await resetScreen();
});

const REPLIES: Partial<ReportReplies> = {
  tax_summary: {
    from: "2025-01-01",
    to: "2025-12-31",
    rows: [
      { currency: "EUR", name: "VAT", rate: "20", taxable: 10000, tax: 2000 },
      { currency: "USD", name: "Sales tax", rate: "8.875", taxable: 5000, tax: 444 },
    ],
    totals: [
      { currency: "EUR", net: 10000, tax: 2000, gross: 12000, documents: 2 },
      { currency: "USD", net: 5000, tax: 444, gross: 5444, documents: 1 },
    ],
  },
  profit_loss: [
    { currency: "EUR", income: 1000, expenses: 2500, profit: -1500 },
    { currency: "USD", income: 700, expenses: 700, profit: 0 },
  ],
  aging: [
    {
      customer_id: 7,
      customer_name: "Ada",
      currency: "USD",
      current: 100,
      d1_30: 0,
      d31_60: 0,
      d61_90: 5,
      d90_plus: 0,
      total: 105,
    },
  ],
  payments: reply("list_payments", [
    {
      id: 1,
      document_id: 42,
      customer_id: 7,
      date: "2025-03-04",
      customer_name: "Ada",
      invoice_number: "INV-9",
      method: "bank_transfer",
      amount: 1234,
      currency: "USD",
    },
  ]),
  sales_by_item: [],
};

// The reply of the kind asked for; a kind without one has no rows.
const replyOf = (kind: string): CallReply<"report"> => REPLIES[kind as keyof ReportReplies] ?? [];

const SCREEN_COMMANDS = fakeCommands({ report: (args) => replyOf(args.kind) });

function openScreen<C extends FakeCommands>(extra: Faked<C> = {} as Faked<C>) {
  const more: FakeCommands = extra;
  return renderScreen(<ReportsScreen />, { ...SCREEN_COMMANDS, ...more });
}

const cells = () =>
  screen
    .getAllByRole<HTMLTableRowElement>("row")
    .slice(1)
    .map((row) => [...row.cells].map((cell) => cell.textContent));
const pick = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const exportButton = () => screen.getByRole<HTMLButtonElement>("button", { name: "Export CSV" });

describe("the reports screen", () => {
  it("opens on the tax summary of this year with a total block per currency", async () => {
    const bridge = openScreen();
    await screen.findByText("Sales tax");
    expect(bridge.callsOf("report")).toEqual([
      { business_id: 1, kind: "tax_summary", from: "2025-01-01", to: "2025-12-31" },
    ]);
    expect(cells()).toEqual([
      ["VAT", "20", "€100.00", "€20.00"],
      ["Sales tax", "8.875", "$50.00", "$4.44"],
    ]);
    expect(screen.getAllByTestId("tax-total").map((block) => block.textContent)).toEqual([
      "Net sales (EUR)€100.00Total tax€20.00Gross sales€120.00",
      "Net sales (USD)$50.00Total tax$4.44Gross sales$54.44",
    ]);
    screen.getByText(/Based on issue date of finalised invoices/);
  });

  it("keeps the period when the kind changes, and draws only a loss red", async () => {
    const bridge = openScreen();
    await screen.findByText("Sales tax");
    fireEvent.change(screen.getByRole("combobox", { name: "Period" }), {
      target: { value: "last_year" },
    });
    await waitFor(() =>
      expect(bridge.callsOf("report").at(-1)).toMatchObject({
        from: "2024-01-01",
        to: "2024-12-31",
      }),
    );
    pick("Profit & loss");
    await screen.findByText("\u2212€15.00");
    expect(bridge.callsOf("report").at(-1)).toEqual({
      business_id: 1,
      kind: "profit_loss",
      from: "2024-01-01",
      to: "2024-12-31",
    });
    expect(screen.getByText("\u2212€15.00").className).toContain("text-danger");
    expect(screen.getByText("$0.00").className).not.toContain("text-danger");
  });

  it("shows the aging without a period, an empty bucket as 0, and opens the customer", async () => {
    openScreen();
    await screen.findByText("Sales tax");
    pick("Receivables aging");
    await screen.findByText("Ada");
    expect(screen.queryByRole("combobox", { name: "Period" })).toBeNull();
    expect(screen.queryByLabelText("From")).toBeNull();
    expect(cells()).toEqual([["Ada", "$1.00", "$0.00", "$0.00", "$0.05", "$0.00", "$1.05"]]);
    fireEvent.click(screen.getByText("Ada"));
    await waitFor(() => expect(window.location.hash).toBe("#/customers/7"));
  });

  it("opens a payment's invoice, not its customer", async () => {
    openScreen();
    await screen.findByText("Sales tax");
    pick("Payments received");
    await screen.findByText("INV-9");
    expect(cells()).toEqual([["Mar 4, 2025", "Ada", "INV-9", "Bank transfer", "$12.34"]]);
    fireEvent.click(screen.getByText("INV-9"));
    await waitFor(() => expect(window.location.hash).toBe("#/documents/42"));
  });

  it("says so and offers no export for an empty period or a failing report", async () => {
    openScreen({
      report: (args) => {
        if (args.kind === "payments") throw "database error";
        return replyOf(args.kind);
      },
    });
    await screen.findByText("Sales tax");
    expect(exportButton().disabled).toBe(false);
    pick("Sales by item");
    await screen.findByText("No data for this period");
    expect(exportButton().disabled).toBe(true);
    pick("Payments received");
    await screen.findByText("No data for this period");
    expect(exportButton().disabled).toBe(true);
  });
});

describe("a report's cell", () => {
  const t = ((_key: string, text: string) => text) as TFunction;
  const aging = REPORT_KINDS.find((entry) => entry.kind === "aging")!;

  it("reads a missing amount as 0 of the row's currency", () => {
    const bucket = aging.columns.find((column) => column.key === "d31_60")!;
    expect(cellText(t, bucket, { currency: "USD" })).toBe("$0.00");
  });
});

describe("the report export", () => {
  it.each([
    [
      "tax_summary",
      "Tax summary",
      "Tax,Rate %,Taxable amount,Tax,Currency\r\nVAT,20,100.00,20.00,EUR\r\nSales tax,8.875,50.00,4.44,USD\r\n",
    ],
    [
      "profit_loss",
      "Profit & loss",
      "Currency,Net sales,Expenses,Profit\r\nEUR,10.00,25.00,-15.00\r\nUSD,7.00,7.00,0.00\r\n",
    ],
    [
      "aging",
      "Receivables aging",
      "Customer,Not yet due,1–30,31–60,61–90,90+,Total,Currency\r\nAda,1.00,0.00,0.00,0.05,0.00,1.05,USD\r\n",
    ],
  ])("writes %s with its labels, decimals and the period in its name", async (kind, label, csv) => {
    const bridge = openScreen({
      "plugin:dialog|save": () => "/tmp/report.csv",
      write_text_file: () => null,
    });
    await screen.findByText("Sales tax");
    pick(label);
    await waitFor(() => expect(bridge.callsOf("report").at(-1)).toMatchObject({ kind }));
    await waitFor(() => expect(exportButton().disabled).toBe(false));
    fireEvent.click(exportButton());
    await screen.findByText("Exported");
    expect(bridge.callsOf("plugin:dialog|save")[0]).toEqual({
      options: {
        defaultPath: `${kind}_2025-01-01_2025-12-31.csv`,
        filters: [{ name: "CSV", extensions: ["csv"] }],
      },
    });
    expect(bridge.callsOf("write_text_file")[0].contents).toBe(csv);
  });

  it("heads the columns in the interface language", async () => {
    const bridge = openScreen({
      bootstrap: () =>
        boot([business(1, "Acme Studio")], { active_business_id: 1, ui_language: "de" }),
      "plugin:dialog|save": () => "/tmp/report.csv",
      write_text_file: () => null,
    });
    const button = await screen.findByRole<HTMLButtonElement>("button", {
      name: "CSV exportieren",
    });
    await waitFor(() => expect(button.disabled).toBe(false));
    fireEvent.click(button);
    await waitFor(() => expect(bridge.callsOf("write_text_file")).toHaveLength(1));
    const header = String(bridge.callsOf("write_text_file")[0].contents).split("\r\n")[0];
    const col = de.reports.col as Record<string, string>;
    // Without the soft hyphen that lets the long word break in its column on screen.
    expect(col.taxable).toContain("\u00ad");
    expect(header).toBe(
      [col.tax, col.rate, "Bemessungsgrundlage", col.tax_amount, de.common.currency].join(","),
    );
  });
});
