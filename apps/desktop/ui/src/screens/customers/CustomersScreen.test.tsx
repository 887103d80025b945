import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { CallReply } from "../../core/bridge";
import type { FakeCommands } from "../../test/fakeBridge";
import { customerRow, listedRow } from "../../test/fixtures";
import { reply, type Sketch } from "../../test/replies";
import { renderScreen, resetScreen } from "../../test/screen";
import { CustomerDetail } from "./CustomerDetail";
import { CustomersScreen } from "./CustomersScreen";

afterEach(resetScreen);

// Each export's outcome, so a case can wait for the export to be over.
const exports = vi.hoisted(() => [] as Promise<boolean>[]);
vi.mock("../../core/exportCsv", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../core/exportCsv")>();
  return {
    ...actual,
    exportCsv: (csv: Parameters<typeof actual.exportCsv>[0]) => {
      const written = actual.exportCsv(csv);
      exports.push(written);
      return written;
    },
  };
});
afterEach(() => {
  exports.length = 0;
});

const HEADER =
  "name,company,email,phone,website,tax_id,billing_line1,billing_line2,billing_city," +
  "billing_region,billing_postal_code,billing_country,currency,language,payment_terms_days,notes";

function exportWith(
  customers: Sketch<CallReply<"export_customers">>,
  answers: {
    save?: CallReply<"plugin:dialog|save">;
    list?: FakeCommands["export_customers"];
    write?: FakeCommands["write_text_file"];
  } = {},
) {
  const bridge = renderScreen(<CustomersScreen />, {
    list_customers: () => [],
    export_customers: answers.list ?? (() => reply("export_customers", customers)),
    "plugin:dialog|save": () =>
      answers.save === undefined ? "/home/me/customers.csv" : answers.save,
    write_text_file: answers.write ?? (() => null),
  });
  return bridge;
}

async function pressExport() {
  fireEvent.click(await screen.findByRole("button", { name: "Export" }));
}

describe("the customers CSV", () => {
  it("holds the 16 columns of every active customer, values as stored", async () => {
    const bridge = exportWith([
      {
        id: 1,
        name: 'Ada "The Countess"',
        company: "Analytical, Ltd",
        billing_country: "GB",
        currency: "GBP",
        payment_terms_days: 14,
        notes: "line one\nline two",
        shipping_line1: "not exported",
        tax_exempt: 1,
      },
    ]);
    await pressExport();
    await screen.findByText("Exported");
    expect(bridge.callsOf("plugin:dialog|save")).toEqual([
      {
        options: { defaultPath: "customers.csv", filters: [{ name: "CSV", extensions: ["csv"] }] },
      },
    ]);
    // The export reads all active customers whole, whatever the list shows.
    expect(bridge.callsOf("export_customers")).toEqual([{ business_id: 1 }]);
    const [write] = bridge.callsOf("write_text_file");
    expect(write.path).toBe("/home/me/customers.csv");
    expect(write.contents).toBe(
      HEADER +
        "\r\n" +
        '"Ada ""The Countess""","Analytical, Ltd",,,,,,,,,,GB,GBP,en,14,"line one\nline two"\r\n',
    );
  });

  it("is the header line alone without customers", async () => {
    const bridge = exportWith([]);
    await pressExport();
    await screen.findByText("Exported");
    expect(bridge.callsOf("write_text_file")[0].contents).toBe(HEADER + "\r\n");
  });

  it.each([
    ["a cancelled dialog", { save: null }, null],
    [
      "a failing read of the customers",
      {
        list: () => {
          throw "database error: disk I/O error";
        },
      },
      "database error: disk I/O error",
    ],
    [
      "a failing write",
      {
        write: () => {
          throw "File error: Permission denied";
        },
      },
      "File error: Permission denied",
    ],
  ])("writes nothing and says nothing of success after %s", async (_, answers, error) => {
    const bridge = exportWith([{ id: 1, name: "Ada" }], answers);
    await pressExport();
    if (error) expect(await screen.findByText(error)).toBeTruthy();
    else await waitFor(() => expect(bridge.callsOf("plugin:dialog|save")).toHaveLength(1));
    expect(exports).toHaveLength(1);
    expect(await act(() => exports[0])).toBe(false);
    expect(screen.queryByText("Exported")).toBeNull();
  });
});

describe("the customer list", () => {
  it.each([
    ["", "active", "No customers yet", true],
    ["", "archived", "No archived customers", false],
    ["zz", "active", "No matches", false],
    ["zz", "archived", "No matches", false],
  ])("with the search %j on %s says %j", async (search, shown, title, description) => {
    renderScreen(<CustomersScreen />, { list_customers: () => [] });
    if (shown === "archived")
      fireEvent.click(await screen.findByRole("button", { name: "Archived" }));
    if (search)
      fireEvent.change(await screen.findByPlaceholderText("Search name, company, email…"), {
        target: { value: search },
      });
    expect(await screen.findByText(title)).toBeTruthy();
    expect(!!screen.queryByText("Add your first customer or import them from a CSV file.")).toBe(
      description,
    );
  });

  it("asks again for every search text and switch, and shows the rows it gets", async () => {
    const bridge = renderScreen(<CustomersScreen />, {
      list_customers: (args) =>
        args.archived
          ? [listedRow(3, "Old Co", { archived_at: "2026-01-02 00:00:00" })]
          : [
              listedRow(1, "Ada", {
                company: "Ada",
                currency: "EUR",
                balances: [{ balance: -500, currency: "EUR" }],
              }),
              listedRow(2, "Bea", {
                company: "Bea GmbH",
                balances: [{ balance: 12345, currency: "USD" }],
                invoice_count: 1234,
              }),
            ],
    });
    expect(await screen.findByText("Bea GmbH")).toBeTruthy();
    // A company equal to the name shows no second line.
    expect(screen.getAllByText("Ada")).toHaveLength(1);
    expect(screen.getByText("$123.45").className).toContain("font-medium");
    expect(screen.getByText("\u2212€5.00").className).toContain("text-muted");
    expect(screen.getByText("1,234")).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText("Search name, company, email…"), {
      target: { value: "555" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Archived" }));
    expect(await screen.findByText("Old Co")).toBeTruthy();
    expect(bridge.callsOf("list_customers")).toEqual([
      { business_id: 1, search: "", archived: false },
      { business_id: 1, search: "555", archived: false },
      // The switch loads its whole list, searched in the page until the back end answers.
      { business_id: 1, search: "", archived: true },
      { business_id: 1, search: "555", archived: true },
    ]);
  });

  it("says so for a balance too large to hold, and never shows it as zero", async () => {
    renderScreen(<CustomersScreen />, {
      list_customers: () => [
        listedRow(1, "Ada", { balances: [{ balance: 100, currency: "USD" }] }),
        listedRow(2, "Huge", { balances: [{ balance: null, currency: "USD" }] }),
      ],
    });
    expect(await screen.findByText("Amount is too large")).toBeTruthy();
    expect(screen.getByText("$1.00")).toBeTruthy();
    expect(screen.queryByText("$0.00")).toBeNull();
  });

  it("shows each currency's balance on a line of its own, never their sum", async () => {
    renderScreen(<CustomersScreen />, {
      list_customers: () => [
        listedRow(1, "Ada", {
          currency: "EUR",
          balances: [
            { balance: 10000, currency: "EUR" },
            { balance: 1000, currency: "JPY" },
            { balance: -5000, currency: "USD" },
          ],
        }),
      ],
    });
    const lines = [...(await screen.findByText("€100.00")).parentElement!.children];
    expect(lines.map((line) => line.textContent)).toEqual(["€100.00", "¥1,000", "\u2212$50.00"]);
    expect(lines.map((line) => line.className.includes("font-medium"))).toEqual([
      true,
      true,
      false,
    ]);
    expect(screen.queryByText("€160.00")).toBeNull();
  });

  it("edits the whole row, read when the pencil is pressed, not the list's row", async () => {
    const bridge = renderScreen(<CustomersScreen />, {
      list_customers: () => [listedRow(4, "Ada", { email: "ada@example.com" })],
      get_customer: () =>
        customerRow(4, "Ada", { email: "ada@example.com", website: "ada.example" }),
    });
    fireEvent.click(await screen.findByRole("button", { name: "Edit" }));
    const form = await screen.findByRole("dialog", { name: "Edit customer" });
    expect(within(form).getByRole("textbox", { name: "Website" })).toHaveProperty(
      "value",
      "ada.example",
    );
    expect(bridge.callsOf("get_customer")).toEqual([{ business_id: 1, id: 4 }]);
  });

  it("opens the new-customer form at once for ?new=1, and leaves the query when cancelled", async () => {
    renderScreen(<CustomersScreen />, { list_customers: () => [] }, { hash: "#/customers?new=1" });
    expect(await screen.findByRole("dialog", { name: "New customer" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(window.location.hash).toBe("#/customers?new=1");
  });
});

describe("the customer detail", () => {
  const detail = (extra: Sketch<CallReply<"get_customer">> = {}) =>
    customerRow(5, "Ada", {
      company: "Ada",
      email: "ada@example.com",
      billing_line1: "1 Main St",
      billing_city: "Leeds",
      billing_postal_code: "LS1",
      billing_country: "GB",
      currency: "GBP",
      language: "en",
      figures: [{ balance: -200, currency: "GBP", total_invoiced: 1000, total_paid: 1200 }],
      documents: [
        {
          id: 9,
          kind: "quote",
          number: "Q-1",
          issue_date: "2026-03-05",
          currency: "GBP",
          total: 1000,
          balance: 0,
          display_status: "accepted",
        },
      ],
      payments: [],
      ...extra,
    });

  it("shows the figures, the address lines and a dash as a quote's balance", async () => {
    renderScreen(<CustomerDetail id={5} />, { get_customer: () => detail() });
    expect(await screen.findByRole("heading", { level: 1, name: "Ada" })).toBeTruthy();
    // The company equals the name: the e-mail is the subtitle.
    expect(screen.getAllByText("ada@example.com")).toHaveLength(2);
    expect(screen.getByText(/1 Main St\s+Leeds, LS1\s+GB/)).toBeTruthy();
    expect(screen.getByText("GBP · EN")).toBeTruthy();
    expect(screen.getByText("\u2212£2.00").className).not.toContain("text-danger");
    expect(screen.getByText("—")).toBeTruthy();
    expect(screen.getByText("Accepted")).toBeTruthy();
    expect(screen.queryByText("Payments")).toBeNull();
  });

  it("shows each currency's figures on lines of their own, the customer's own first", async () => {
    renderScreen(<CustomerDetail id={5} />, {
      get_customer: () =>
        detail({
          currency: "EUR",
          figures: [
            { balance: 10000, currency: "EUR", total_invoiced: 10000, total_paid: 0 },
            { balance: 1000, currency: "JPY", total_invoiced: 1000, total_paid: 0 },
            { balance: 0, currency: "USD", total_invoiced: 8000, total_paid: 8000 },
          ],
        }),
    });
    await screen.findByRole("heading", { level: 1, name: "Ada" });
    const cards = screen.getAllByTestId("stat-card").map((card) => {
      const [label, value] = [...card.children];
      return [label.textContent, [...value.children].map((line) => line.textContent)];
    });
    expect(cards).toEqual([
      ["Balance", ["€100.00", "¥1,000", "$0.00"]],
      ["Total invoiced", ["€100.00", "¥1,000", "$80.00"]],
      ["Total paid", ["€0.00", "¥0", "$80.00"]],
    ]);
    const owed = screen.getAllByText(/./, { selector: "[data-testid=stat-card] div div" });
    expect(owed.slice(0, 3).map((line) => line.className.includes("text-danger"))).toEqual([
      true,
      true,
      false,
    ]);
  });

  it("lists the documents and payments, each row opening its document", async () => {
    window.location.hash = "#/customers/5";
    renderScreen(
      <CustomerDetail id={5} />,
      {
        get_customer: () =>
          detail({
            payments: [
              {
                id: 3,
                document_id: 12,
                date: "2026-03-09",
                invoice_number: "INV-12",
                method: "bank_transfer",
                reference: "SEPA-1",
                amount: 1200,
                currency: "GBP",
              },
            ],
          }),
      },
      { hash: "#/customers/5" },
    );
    const documents = (await screen.findByText("Q-1")).closest("table")!;
    expect(
      within(documents)
        .getAllByRole("columnheader")
        .map((cell) => cell.textContent),
    ).toEqual(["Number", "Date", "Total", "Balance", "Status"]);
    const payment = screen.getByText("INV-12").closest("tr")!;
    expect([...payment.cells].map((cell) => cell.textContent)).toEqual([
      "Mar 9, 2026",
      "INV-12",
      "Bank transfer SEPA-1",
      "£12.00",
    ]);
    expect(within(payment.closest("table")!).queryAllByRole("columnheader")).toEqual([]);
    fireEvent.click(payment);
    expect(window.location.hash).toBe("#/documents/12");
    fireEvent.click(screen.getByText("Q-1"));
    expect(window.location.hash).toBe("#/documents/9");
  });

  it("says so when the customer has no documents", async () => {
    renderScreen(<CustomerDetail id={5} />, { get_customer: () => detail({ documents: [] }) });
    expect(await screen.findByText("No invoices or quotes yet.")).toBeTruthy();
  });

  it("keeps the detail and shows why when a delete is refused", async () => {
    window.location.hash = "#/customers/5";
    const bridge = renderScreen(
      <CustomerDetail id={5} />,
      {
        get_customer: () => detail(),
        delete_customer: () => {
          throw "This customer has documents. Archive them instead.";
        },
      },
      { hash: "#/customers/5" },
    );
    const more = await screen.findByRole("button", { name: "More actions" });
    fireEvent.pointerDown(more, { button: 0, pointerType: "mouse" });
    fireEvent.click(await screen.findByRole("menuitem", { name: "Delete" }));
    const confirm = await screen.findByRole("dialog", { name: "Delete this customer?" });
    fireEvent.click(confirm.querySelector("button.bg-red-600")!);
    expect(
      await screen.findByText("This customer has documents. Archive them instead."),
    ).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(window.location.hash).toBe("#/customers/5");
    expect(bridge.callsOf("delete_customer")).toEqual([{ business_id: 1, id: 5 }]);
  });
});
