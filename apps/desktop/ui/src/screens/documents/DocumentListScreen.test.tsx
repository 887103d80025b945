import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { AppRoot } from "../../core/AppRoot";
import { LAST_DOC_KIND_KEY } from "../../frame/nav";
import { registerCurrencyExponents } from "../../lib/format";
import type { DocumentListRow, ListFilter } from "../../core/commands";
import { REF } from "../../test/fixtures";
import { reply } from "../../test/replies";
import { renderScreen, resetScreen } from "../../test/screen";
import { documentExportRows, documentTotals } from "./documentList";

beforeAll(() => registerCurrencyExponents(REF.currencies));
afterEach(resetScreen);

let nextId = 1;
function doc(extra: Partial<DocumentListRow>): DocumentListRow {
  const id = nextId++;
  const row: Partial<DocumentListRow> = {
    id,
    kind: "invoice",
    number: `INV-${id}`,
    customer_name: "Ada",
    customer_company: null,
    issue_date: "2026-03-05",
    due_date: "2026-04-04",
    valid_until: null,
    reference: null,
    currency: "USD",
    total: 10000,
    tax_total: 1667,
    paid_total: 0,
    balance: 10000,
    display_status: "sent",
    ...extra,
  };
  return reply("list_documents", { rows: [row] }).rows[0];
}

describe("the footer's sums", () => {
  it("add totals and balances per currency in order of appearance, without drafts and voids", () => {
    const rows = [
      doc({ currency: "EUR", total: 500, balance: 500 }),
      doc({ currency: "USD", total: 1000, balance: 0, display_status: "paid" }),
      doc({ currency: "EUR", total: 250, balance: 100, display_status: "partial" }),
      doc({ currency: "USD", total: 99999, balance: 99999, display_status: "draft" }),
      doc({ currency: "JPY", total: 7, balance: 7, display_status: "void" }),
    ];
    expect(documentTotals(rows)).toEqual([
      { currency: "EUR", total: 750, balance: 600 },
      { currency: "USD", total: 1000, balance: 0 },
    ]);
  });
});

describe("the export's rows", () => {
  it("write amounts as plain decimals of their currency and the displayed status", () => {
    const [row] = documentExportRows([
      doc({
        number: "INV-7",
        currency: "JPY",
        tax_total: 150,
        total: 1650,
        paid_total: 1000,
        balance: 650,
        display_status: "partial",
        reference: null,
        due_date: null,
      }),
    ]);
    expect(row).toEqual({
      number: "INV-7",
      issue_date: "2026-03-05",
      due_date: null,
      customer_name: "Ada",
      reference: null,
      currency: "JPY",
      tax: "150",
      total: "1650",
      paid: "1000",
      balance: "650",
      status: "partial",
    });
  });
});

function startList(
  hash: string,
  rows: (filter: ListFilter) => DocumentListRow[],
  truncated: (filter: ListFilter) => boolean = () => false,
) {
  return renderScreen(
    <AppRoot />,
    {
      list_documents: ({ filter }) => ({ rows: rows(filter), truncated: truncated(filter) }),
      "plugin:dialog|save": () => "/tmp/out.csv",
      write_text_file: () => null,
    },
    { hash },
  );
}

const statusButtons = () =>
  within(screen.getByRole("group"))
    .getAllByRole("button")
    .map((button) => button.textContent);

describe("DocumentListScreen", () => {
  it.each([
    [
      "#/invoices",
      ["All", "Draft", "Unpaid", "Overdue", "Partially paid", "Paid", "Void"],
      ["Due", "Total", "Balance", "Status"],
      "Apr 4, 2026",
    ],
    [
      "#/quotes",
      ["All", "Draft", "Sent", "Accepted", "Declined", "Expired", "Converted"],
      ["Valid until", "Total", "Status"],
      "Apr 1, 2026",
    ],
    [
      "#/credit-notes",
      ["All", "Draft", "Open", "Partially paid", "Applied", "Void"],
      ["Reference", "Total", "Remaining", "Status"],
      "REF-9",
    ],
  ])("%s offers its status buttons and columns", async (hash, buttons, columns, fourth) => {
    startList(hash, () => [
      doc({ display_status: "draft", reference: "REF-9", valid_until: "2026-04-01" }),
    ]);
    const row = (await screen.findByText("Ada")).closest("tr")!;
    expect(statusButtons()).toEqual(buttons);
    const headers = screen.getAllByRole("columnheader").map((cell) => cell.textContent);
    expect(headers).toEqual(["Number", "Customer", "Date", ...columns]);
    expect(row.cells[3].textContent).toBe(fourth);
    // A draft is listed but adds nothing to the footer.
    expect(screen.getByTestId("list-totals").textContent).toBe("");
  });

  it("totals per currency, marks the overdue date red and sends the filter as typed", async () => {
    const bridge = startList("#/invoices", (filter) =>
      filter.status === "unpaid"
        ? [doc({ display_status: "overdue", due_date: "2026-01-01", currency: "EUR" })]
        : [
            doc({ currency: "EUR", total: 12345, balance: 12345 }),
            doc({ currency: "USD", total: 5000, balance: 0, display_status: "paid" }),
            doc({ currency: "USD", total: 777, balance: 777, display_status: "void" }),
          ],
    );
    expect((await screen.findByTestId("list-totals")).textContent).toBe(
      "Total: €123.45 · Balance: €123.45Total: $50.00 · Balance: $0.00",
    );
    fireEvent.click(screen.getByRole("button", { name: "Unpaid" }));
    const due = await screen.findByText("Jan 1, 2026");
    expect(due.className).toContain("text-danger");
    fireEvent.change(screen.getByPlaceholderText("Search number, customer…"), {
      target: { value: "INV" },
    });
    fireEvent.change(screen.getByLabelText("From"), { target: { value: "2026-01-01" } });
    await waitFor(() =>
      expect(bridge.callsOf("list_documents").at(-1)).toEqual({
        business_id: 1,
        filter: { kind: "invoice", search: "INV", status: "unpaid", from: "2026-01-01", to: null },
      }),
    );
    expect(bridge.callsOf("list_documents")[0]).toEqual({
      business_id: 1,
      filter: { kind: "invoice", search: "", status: null, from: null, to: null },
    });
  });

  it("keeps the search and dates from one list to the next, and starts the status over", async () => {
    const bridge = startList("#/invoices", () => []);
    await screen.findByText("Nothing here yet");
    expect(window.sessionStorage.getItem(LAST_DOC_KIND_KEY)).toBe("invoice");
    fireEvent.change(screen.getByPlaceholderText("Search number, customer…"), {
      target: { value: "acme" },
    });
    fireEvent.change(screen.getByLabelText("To"), { target: { value: "2026-12-31" } });
    fireEvent.click(screen.getByRole("button", { name: "Paid" }));
    await act(async () => {
      window.location.hash = "#/quotes";
    });
    await screen.findByRole("heading", { level: 1, name: "Quotes" });
    await waitFor(() =>
      expect(bridge.callsOf("list_documents").at(-1)).toEqual({
        business_id: 1,
        filter: { kind: "quote", search: "acme", status: null, from: null, to: "2026-12-31" },
      }),
    );
    expect(
      (screen.getByPlaceholderText("Search number, customer…") as HTMLInputElement).value,
    ).toBe("acme");
    expect(window.sessionStorage.getItem(LAST_DOC_KIND_KEY)).toBe("quote");
    expect(screen.getByRole("button", { name: "All" }).getAttribute("aria-pressed")).toBe("true");
  });

  it.each([
    ["nothing set", {}, "Nothing here yet", true],
    ["dates only", { to: "2026-01-31" }, "No matches", true],
    ["a search", { search: "zz" }, "No matches", false],
    ["a status", { status: "Paid" }, "No matches", false],
  ])("without rows and %s says so", async (_, set, title, withNew) => {
    startList("#/invoices", () => []);
    await screen.findByText("Nothing here yet");
    if ("to" in set) fireEvent.change(screen.getByLabelText("To"), { target: { value: set.to } });
    if ("search" in set)
      fireEvent.change(screen.getByPlaceholderText("Search number, customer…"), {
        target: { value: set.search },
      });
    if ("status" in set) fireEvent.click(screen.getByRole("button", { name: set.status }));
    expect(await screen.findByText(title)).toBeTruthy();
    expect(screen.getAllByRole("button", { name: "New invoice" })).toHaveLength(withNew ? 2 : 1);
    expect(screen.getByRole("button", { name: "Export" })).toHaveProperty("disabled", true);
  });

  it("exports the quote list's rows on screen with the balance columns still there", async () => {
    const bridge = startList("#/quotes", () => [
      doc({
        kind: "quote",
        number: "Q-1",
        customer_name: 'Bo "B", Ltd',
        valid_until: "2026-04-01",
      }),
    ]);
    await screen.findByText("Q-1");
    expect(screen.getByTestId("list-totals").textContent).toBe("Total: $100.00");
    fireEvent.click(screen.getByRole("button", { name: "Export" }));
    expect(await screen.findByText("Exported")).toBeTruthy();
    expect(bridge.callsOf("plugin:dialog|save")[0]).toMatchObject({
      options: { defaultPath: "quotes.csv" },
    });
    expect(bridge.callsOf("write_text_file")[0].contents).toBe(
      "number,issue_date,due_date,customer_name,reference,currency,tax,total,paid,balance,status\r\n" +
        'Q-1,2026-03-05,2026-04-04,"Bo ""B"", Ltd",,USD,16.67,100.00,0.00,100.00,sent\r\n',
    );
  });

  it("says when the back end's limit cut the list, and of the answer to a search", async () => {
    const many = [doc({ customer_name: "C0" }), doc({ customer_name: "C1" })];
    const note = "Showing the newest 2 — narrow the search or the period";
    startList(
      "#/invoices",
      (filter) => (filter.search === "" ? many : many.slice(1)),
      (filter) => filter.search === "" && filter.status === "overdue",
    );
    await screen.findByText("C0");
    expect(screen.queryByText(note)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Overdue" }));
    expect((await screen.findByRole("status")).textContent).toBe(note);
    fireEvent.change(screen.getByPlaceholderText("Search number, customer…"), {
      target: { value: "C1" },
    });
    await waitFor(() => expect(screen.queryByText(note)).toBeNull());
  });

  // jsdom lays nothing out: every row and the main area measure 0 px.
  it.each([100, 1000])(
    "draws a list of %i rows in a window that is never laid out",
    async (count) => {
      const rows = Array.from({ length: count }, (_, index) =>
        doc({ number: `LONG-${index + 1}`, total: 1, balance: 1 }),
      );
      startList("#/invoices", () => rows);
      expect(await screen.findByText("LONG-1")).toBeTruthy();
      const drawn = document.querySelectorAll("#main-scroll tbody tr").length;
      expect(drawn).toBeGreaterThan(0);
      expect(drawn).toBeLessThan(count);
      expect(screen.getByTestId("list-totals").textContent).toBe(
        `Total: $${count / 100}.00 · Balance: $${count / 100}.00`,
      );
    },
  );

  it("shows each list under its own title", async () => {
    startList("#/credit-notes", () => []);
    expect(await screen.findByRole("heading", { level: 1, name: "Credit notes" })).toBeTruthy();
    expect(screen.getByText("Correct or refund issued invoices.")).toBeTruthy();
    expect(screen.getAllByRole("button", { name: "New credit note" }).length).toBeGreaterThan(0);
  });
});
