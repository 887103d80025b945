import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { fakeCommands, type FakeCommands, type Faked } from "../../test/fakeBridge";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CustomerRow } from "../../core/commands";
import { customerRow, listedRow } from "../../test/fixtures";
import { reply } from "../../test/replies";
import { renderScreen, resetScreen } from "../../test/screen";
import { canShowStatement, customerCurrencies, statementArgs } from "./statement";
import { StatementsScreen } from "./StatementsScreen";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(2026, 4, 20, 10));
});
afterEach(async () => {
  vi.useRealTimers();
  await resetScreen();
});

const doc = (id: number, currency: string) => ({
  id,
  kind: "invoice",
  number: `INV-${id}`,
  issue_date: "2026-02-01",
  currency,
  total: 100,
  balance: 100,
  display_status: "sent",
});

function detail(
  id: number,
  name: string,
  currency: string,
  docs: string[],
  extra: Partial<CustomerRow> = {},
) {
  return customerRow(id, name, {
    currency,
    language: "fr",
    ...extra,
    documents: docs.map((code, index) => doc(index + 1, code)),
  });
}

const CUSTOMERS = {
  5: detail(5, "Ada Lovelace", "EUR", ["EUR", "USD", "EUR"]),
  6: detail(6, "Bruno Kraus", "GBP", ["GBP"], { language: "de" }),
};

const FIGURES = (currency: string, closing: number) => ({
  currency,
  statement: {
    opening_balance: 1000,
    total_debits: 5000,
    total_credits: 2500,
    closing_balance: closing,
  },
});

const SCREEN_COMMANDS = fakeCommands({
  list_customers: () =>
    Object.values(CUSTOMERS).map(({ id, name, currency, language }) =>
      listedRow(id, name, { currency, language }),
    ),
  get_customer: (args) => CUSTOMERS[args.id as 5 | 6],
  statement_data: (args) => {
    const currency = args.args.currency ?? "";
    return FIGURES(currency, currency === "USD" ? 0 : 3500);
  },
  preview_statement: () => ["data:image/png;base64,AAAA", "data:image/png;base64,BBBB"],
});

function openScreen<C extends FakeCommands>(hash: string, extra: Faked<C> = {} as Faked<C>) {
  const more: FakeCommands = extra;
  return renderScreen(<StatementsScreen />, { ...SCREEN_COMMANDS, ...more }, { hash });
}

const tiles = () =>
  [...screen.getByTestId("statement-figures").children].map((tile) => tile.textContent);

describe("the statement arguments", () => {
  const customer = CUSTOMERS[5];
  const choice = {
    customerId: 5,
    currency: "",
    language: "",
    from: "2026-01-01",
    to: "2026-12-31",
  };

  it("follow the customer unless overridden, and exist only with a customer", () => {
    expect(statementArgs(choice, customer)).toEqual({
      customer_id: 5,
      from: "2026-01-01",
      to: "2026-12-31",
      currency: "EUR",
      language: "fr",
    });
    expect(statementArgs({ ...choice, currency: "USD", language: "en" }, customer)).toMatchObject({
      currency: "USD",
      language: "en",
    });
    expect(statementArgs({ ...choice }, undefined)).toMatchObject({
      currency: null,
      language: null,
    });
    expect(statementArgs({ ...choice, customerId: null }, customer)).toBeNull();
  });

  it.each([
    ["", "2026-12-31", false],
    ["2026-01-01", "", false],
    ["2026-01-01", "2026-12-31", true],
  ])("are asked for with from %j and to %j: %s", (from, to, asked) => {
    expect(canShowStatement(statementArgs({ ...choice, from, to }, customer))).toBe(asked);
  });

  it("offer the customer's currency, then its documents', each once", () => {
    expect(customerCurrencies(customer)).toEqual(["EUR", "USD"]);
    expect(customerCurrencies({ ...customer, currency: "" })).toEqual(["EUR", "USD"]);
    expect(customerCurrencies(undefined)).toEqual([]);
  });
});

describe("the statements screen", () => {
  it("asks for a customer first", async () => {
    openScreen("#/statements");
    await screen.findByText("Choose a customer to generate a statement");
    expect(screen.queryByRole("button", { name: "PDF" })).toBeNull();
  });

  it("opens on the customer of the query with this year's figures and pages", async () => {
    const bridge = openScreen("#/statements?customer=5");
    await waitFor(() => expect(tiles()).toHaveLength(4));
    expect(tiles()).toEqual([
      "Opening balance€10.00",
      "Invoiced€50.00",
      "Payments & credits€25.00",
      "Closing balance€35.00",
    ]);
    const closing = screen.getByTestId("statement-figures").children[3].lastElementChild!;
    expect(closing.className).toContain("text-danger");
    const args = {
      customer_id: 5,
      from: "2026-01-01",
      to: "2026-12-31",
      currency: "EUR",
      language: "fr",
    };
    expect(bridge.callsOf("statement_data")).toEqual([{ business_id: 1, args }]);
    expect(bridge.callsOf("preview_statement")).toEqual([{ business_id: 1, args }]);
    expect(await screen.findAllByRole("img", { name: /Page/ })).toHaveLength(2);

    // Two currencies: a select of just those; USD's balance of 0 is not red.
    const select = screen.getByLabelText<HTMLSelectElement>("Currency");
    expect([...select.options].map((option) => option.value)).toEqual(["EUR", "USD"]);
    fireEvent.change(select, { target: { value: "USD" } });
    await waitFor(() => expect(tiles()[3]).toBe("Closing balance$0.00"));
    const plain = screen.getByTestId("statement-figures").children[3].lastElementChild!;
    expect(plain.className).not.toContain("text-danger");
  });

  it("says why the pages could not be drawn instead of waiting for them", async () => {
    openScreen("#/statements?customer=5", {
      preview_statement: () => {
        throw "not found";
      },
    });
    const sheet = await screen.findByTestId("page-placeholder");
    await waitFor(() => expect(within(sheet).getByRole("alert").textContent).toBe("not found"));
  });

  it("says why a customer cannot be read and offers no PDF or e-mail for it", async () => {
    const bridge = openScreen("#/statements?customer=999", {
      get_customer: () => {
        throw "not found";
      },
    });
    const sheet = await screen.findByTestId("page-placeholder");
    await waitFor(() => expect(within(sheet).getByRole("alert").textContent).toBe("not found"));
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "PDF" }).disabled).toBe(true);
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Email" }).disabled).toBe(true);
    expect(bridge.callsOf("statement_data")).toEqual([]);
    expect(bridge.callsOf("preview_statement")).toEqual([]);
  });

  it("drops the figures and pages while a date is empty", async () => {
    const bridge = openScreen("#/statements?customer=5");
    await waitFor(() => expect(tiles()).toHaveLength(4));
    fireEvent.change(screen.getByLabelText("From"), { target: { value: "" } });
    await waitFor(() => expect(screen.queryByTestId("statement-figures")).toBeNull());
    screen.getByTestId("page-placeholder");
    expect(bridge.callsOf("statement_data")).toHaveLength(1);
    fireEvent.change(screen.getByLabelText("From"), { target: { value: "2026-03-01" } });
    await waitFor(() => expect(tiles()).toHaveLength(4));
    expect(bridge.callsOf("statement_data").at(-1)).toMatchObject({ args: { from: "2026-03-01" } });
  });

  it("lets another customer drop the currency chosen for the previous one", async () => {
    const bridge = openScreen("#/statements?customer=5");
    await waitFor(() => expect(tiles()).toHaveLength(4));
    fireEvent.change(screen.getByLabelText("Currency"), { target: { value: "USD" } });
    await waitFor(() => expect(tiles()[3]).toBe("Closing balance$0.00"));
    fireEvent.click(screen.getByTestId("customer-picker"));
    fireEvent.click(await screen.findByRole("option", { name: /Bruno Kraus/ }));
    await waitFor(() =>
      expect(bridge.callsOf("statement_data").at(-1)).toMatchObject({
        args: { customer_id: 6, currency: "GBP", language: "de" },
      }),
    );
    // One currency of its own: the full list, showing it.
    const select = screen.getByLabelText<HTMLSelectElement>("Currency");
    expect(select.value).toBe("GBP");
    expect(select.options.length).toBeGreaterThan(2);
  });

  it("saves the PDF under the suggested name, and says nothing for a cancelled dialog", async () => {
    let answer: string | null = "/home/me/statement.pdf";
    const bridge = openScreen("#/statements?customer=5", {
      suggested_statement_name: () => "Statement Ada Lovelace 2026.pdf",
      "plugin:dialog|save": () => answer,
      save_statement_pdf: () => null,
    });
    await waitFor(() => expect(tiles()).toHaveLength(4));
    fireEvent.click(screen.getByRole("button", { name: "PDF" }));
    await screen.findByText("PDF saved");
    expect(bridge.callsOf("plugin:dialog|save")[0]).toEqual({
      options: {
        defaultPath: "Statement Ada Lovelace 2026.pdf",
        filters: [{ name: "PDF", extensions: ["pdf"] }],
      },
    });
    expect(bridge.callsOf("save_statement_pdf")).toEqual([
      {
        business_id: 1,
        args: {
          customer_id: 5,
          from: "2026-01-01",
          to: "2026-12-31",
          currency: "EUR",
          language: "fr",
        },
        path: "/home/me/statement.pdf",
      },
    ]);
    answer = null;
    fireEvent.click(screen.getByRole("button", { name: "PDF" }));
    await waitFor(() => expect(bridge.callsOf("plugin:dialog|save")).toHaveLength(2));
    expect(bridge.callsOf("save_statement_pdf")).toHaveLength(1);
  });

  it("opens the e-mail dialog with the statement", async () => {
    const bridge = openScreen("#/statements?customer=5", {
      get_smtp: () =>
        reply("get_smtp", {
          config: { host: "smtp.example.com", from_email: "me@example.com" },
          has_password: true,
        }),
      compose_statement_email: () => ({
        to: "ada@example.com",
        cc: "",
        subject: "Statement",
        body: "Hi",
      }),
    });
    await waitFor(() => expect(tiles()).toHaveLength(4));
    fireEvent.click(screen.getByRole("button", { name: "Email" }));
    const dialog = within(await screen.findByRole("dialog"));
    await waitFor(() =>
      expect(dialog.getByLabelText<HTMLInputElement>("To").value).toBe("ada@example.com"),
    );
    expect(bridge.callsOf("compose_statement_email")[0]).toMatchObject({
      business_id: 1,
      args: { customer_id: 5, currency: "EUR" },
    });
  });
});
