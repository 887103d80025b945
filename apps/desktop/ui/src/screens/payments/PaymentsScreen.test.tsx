import { fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PaymentListRow } from "../../core/commands";
import { reply } from "../../test/replies";
import { renderScreen, resetScreen } from "../../test/screen";
import { PaymentsScreen } from "./PaymentsScreen";

beforeEach(() => {
  // Only Date is faked: the page's timers and promises run as usual.
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(2025, 1, 15, 10));
});
afterEach(async () => {
  vi.useRealTimers();
  await resetScreen();
});

function payment(id: number, extra: Partial<PaymentListRow> = {}) {
  const [row] = reply("list_payments", [
    {
      id,
      document_id: 40 + id,
      date: "2025-02-10",
      amount: 1234,
      currency: "USD",
      customer_name: "Ada Lovelace",
      invoice_number: `INV-000${id}`,
      method: "bank_transfer",
      reference: null,
      notes: null,
      ...extra,
    },
  ]);
  return row;
}

const ROWS = [
  payment(1, { reference: "TX 9", notes: 'said "thanks", twice' }),
  payment(2, { amount: 50000, currency: "EUR", method: "crypto_coin", customer_name: "Bruno" }),
  payment(3, { amount: 66, method: null, date: "2025-01-02" }),
];

function totals() {
  return screen.getByTestId("currency-totals").textContent;
}

describe("the payments screen", () => {
  it("asks for this year, lists the rows and totals each currency apart", async () => {
    const bridge = renderScreen(<PaymentsScreen />, { list_payments: () => ROWS });
    await screen.findByText("INV-0001");
    expect(bridge.callsOf("list_payments")).toEqual([
      { business_id: 1, from: "2025-01-01", to: "2025-12-31" },
    ]);
    expect(totals()).toBe("Total: $13.00Total: €500.00");
    const rows = screen.getAllByRole<HTMLTableRowElement>("row").slice(1);
    expect(rows.map((row) => [...row.cells].map((cell) => cell.textContent))).toEqual([
      ["Feb 10, 2025", "Ada Lovelace", "INV-0001", "Bank transfer", "TX 9", "$12.34"],
      ["Feb 10, 2025", "Bruno", "INV-0002", "crypto coin", "", "€500.00"],
      ["Jan 2, 2025", "Ada Lovelace", "INV-0003", "", "", "$0.66"],
    ]);
    fireEvent.click(screen.getByText("INV-0002"));
    await waitFor(() => expect(window.location.hash).toBe("#/documents/42"));
  });

  it("takes a preset's two dates at once and a typed date as its own half", async () => {
    const bridge = renderScreen(<PaymentsScreen />, { list_payments: () => [] });
    await screen.findByText("No payments in this period");
    const preset = screen.getByRole<HTMLSelectElement>("combobox", { name: "Period" });
    expect(preset.value).toBe("this_year");
    fireEvent.change(preset, { target: { value: "last_quarter" } });
    await waitFor(() =>
      expect(bridge.callsOf("list_payments").at(-1)).toMatchObject({
        from: "2024-10-01",
        to: "2024-12-31",
      }),
    );
    fireEvent.change(screen.getByLabelText("To"), { target: { value: "2024-11-15" } });
    await waitFor(() =>
      expect(bridge.callsOf("list_payments").at(-1)).toMatchObject({
        from: "2024-10-01",
        to: "2024-11-15",
      }),
    );
    // A cleared date goes as an empty bound; the select keeps the preset it showed.
    fireEvent.change(screen.getByLabelText("From"), { target: { value: "" } });
    await waitFor(() =>
      expect(bridge.callsOf("list_payments").at(-1)).toMatchObject({ from: "", to: "2024-11-15" }),
    );
    expect(preset.value).toBe("last_quarter");
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Export" }).disabled).toBe(true);
  });

  it("exports the loaded rows with amounts in decimals and empty fields for none", async () => {
    const bridge = renderScreen(<PaymentsScreen />, {
      list_payments: () => ROWS,
      "plugin:dialog|save": () => "/home/me/payments.csv",
      write_text_file: () => null,
    });
    await screen.findByText("INV-0001");
    fireEvent.click(screen.getByRole("button", { name: "Export" }));
    await screen.findByText("Exported");
    expect(bridge.callsOf("plugin:dialog|save")[0]).toEqual({
      options: { defaultPath: "payments.csv", filters: [{ name: "CSV", extensions: ["csv"] }] },
    });
    expect(bridge.callsOf("write_text_file")[0]).toEqual({
      path: "/home/me/payments.csv",
      contents:
        "date,customer_name,invoice_number,currency,amount,method,reference,notes\r\n" +
        '2025-02-10,Ada Lovelace,INV-0001,USD,12.34,bank_transfer,TX 9,"said ""thanks"", twice"\r\n' +
        "2025-02-10,Bruno,INV-0002,EUR,500.00,crypto_coin,,\r\n" +
        "2025-01-02,Ada Lovelace,INV-0003,USD,0.66,,,\r\n",
    });
    // The export writes what is on screen: no second query.
    expect(bridge.callsOf("list_payments")).toHaveLength(1);
  });

  it("shows no rows and offers no export when the list fails", async () => {
    renderScreen(<PaymentsScreen />, {
      list_payments: () => {
        throw "database error: disk I/O error";
      },
    });
    await screen.findByText("No payments in this period");
    screen.getByText(/choose “Record payment”/);
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Export" }).disabled).toBe(true);
    expect(screen.queryByText(/disk I\/O/)).toBeNull();
  });
});
