import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { CallArgs } from "../../core/bridge";
import type { DashboardData } from "../../core/replyShapes";
import { registerCurrencyExponents, setFormatLocale } from "../../lib/format";
import { business, REF } from "../../test/fixtures";
import { renderScreen, resetScreen } from "../../test/screen";
import { chartPoints, currencyMenu, emptyChartTicks, valueTicks } from "./dashboard";
import { DashboardScreen } from "./DashboardScreen";

beforeAll(() => registerCurrencyExponents(REF.currencies));
afterEach(async () => {
  await resetScreen();
  setFormatLocale("en-US");
});

// Intl puts a no-break space (U+00A0) or a narrow one (U+202F) where a blank shows.
const plain = (text: string | null | undefined) => (text ?? "").replace(/[\u00a0\u202f]/g, " ");

const MONTHS = ["2026-01", "2026-02", "2026-03"].map((month, index) => ({
  month,
  invoiced: 1000 * (index + 1),
  received: 500 * index,
  expenses: 250,
}));

function reply(extra: Partial<DashboardData> = {}): DashboardData {
  return {
    currency: "USD",
    currencies: ["USD"],
    outstanding: 125000,
    overdue: 40000,
    overdue_count: 3,
    received_month: 90000,
    received_year: 410000,
    invoiced_month: 150000,
    expenses_month: 12345,
    monthly: MONTHS,
    top_customers: [
      { id: 7, name: "Analytical Engines Ltd", total: 300000 },
      { id: 8, name: "Difference Co", total: 110000 },
    ],
    recent: [
      {
        id: 21,
        kind: "invoice",
        number: "INV-0021",
        customer_name: "Ada Lovelace",
        issue_date: "2026-03-04",
        total: 25000,
        currency: "EUR",
        display_status: "sent",
      },
      {
        id: 20,
        kind: "quote",
        number: "Q-0004",
        customer_name: "Charles Babbage",
        issue_date: "2026-03-01",
        total: 9900,
        currency: "USD",
        display_status: "accepted",
      },
    ],
    overdue_list: [
      {
        id: 12,
        number: "INV-0012",
        customer_name: "Difference Co",
        currency: "USD",
        balance: 40000,
        overdue_days: 17,
      },
    ],
    recurring_upcoming: [
      { id: 3, name: "Hosting", customer_name: "Ada Lovelace", next_date: "2026-04-01" },
      { id: 4, name: "Retainer", customer_name: "Difference Co", next_date: null },
    ],
    ...extra,
  };
}

describe("the chart's points", () => {
  it.each([
    ["en-US", ["Jan", "Feb", "Mar"]],
    ["de-DE", ["Jan", "Feb", "Mär"]],
    ["pt-BR", ["jan.", "fev.", "mar."]],
  ])(
    "in %s are the months oldest first, labelled %j, with the reply's values",
    (locale, labels) => {
      setFormatLocale(locale);
      expect(chartPoints(MONTHS)).toEqual([
        { label: labels[0], invoiced: 1000, received: 0, expenses: 250 },
        { label: labels[1], invoiced: 2000, received: 500, expenses: 250 },
        { label: labels[2], invoiced: 3000, received: 1000, expenses: 250 },
      ]);
    },
  );

  it("keep a month text they cannot read as it is", () => {
    expect(chartPoints([{ month: "soon", invoiced: 1, received: 2, expenses: 3 }])[0].label).toBe(
      "soon",
    );
  });

  const quiet = (month: string) => ({ month, invoiced: 0, received: 0, expenses: 0 });
  it.each([
    ["a year without amounts", [quiet("2026-01"), quiet("2026-02")], [0]],
    ["no months at all", [], [0]],
    ["one expense", [quiet("2026-01"), { ...quiet("2026-02"), expenses: 1 }], undefined],
    ["one payment", [{ ...quiet("2026-01"), received: 5 }], undefined],
  ])("with %s give the value axis %j as its ticks", (_, monthly, ticks) => {
    expect(emptyChartTicks(chartPoints(monthly))).toEqual(ticks);
  });
});

describe("the value axis's ticks", () => {
  it.each([
    ["a span of zero around nothing", 0, 0, [0, 1, 2, 3, 4]],
    ["whole hundreds", 0, 40000, [0, 10000, 20000, 30000, 40000]],
    ["a quarter rounded up to a twentieth", 0, 45000, [0, 15000, 30000, 45000, 60000]],
    ["a step grown until five ticks reach both ends", 0, 123456, [0, 35000, 70000, 105000, 140000]],
    ["below ten, a tenth of ten", 0, 7, [0, 2, 4, 6, 8]],
    ["zero among them when a month is negative", -500, 2000, [-700, 0, 700, 1400, 2100]],
    ["all at or below zero, the span in quarters", -3000, 0, [-3000, -2250, -1500, -750, 0]],
  ])("for %s", (_, low, high, ticks) => {
    expect(valueTicks(low, high)).toEqual(ticks);
  });
});

describe("the currency menu", () => {
  it.each([
    ["one currency, the figures' own", "USD", ["USD"], null],
    ["no documents at all", "USD", [], null],
    ["two currencies", "USD", ["USD", "EUR"], { options: ["USD", "EUR"], value: "USD" }],
    // The business's currency has no documents: the figures are its zeros, and the menu
    // offers the codes that have some, with a blank face.
    ["figures in a currency without documents", "USD", ["EUR"], { options: ["EUR"], value: "" }],
    ["two others", "USD", ["EUR", "GBP"], { options: ["EUR", "GBP"], value: "" }],
  ])("with %s shows %j", (_, currency, currencies, menu) => {
    expect(currencyMenu({ currency, currencies })).toEqual(
      menu === null ? null : { options: menu.options, value: menu.value },
    );
  });
});

function showDashboard(
  answer: (args: CallArgs<"dashboard">) => DashboardData | Promise<DashboardData>,
) {
  return renderScreen(<DashboardScreen />, { dashboard: answer });
}

describe("the dashboard", () => {
  it("asks for the business's currency and shows the four figures", async () => {
    const bridge = showDashboard(() => reply());
    await screen.findByText("Welcome back");
    expect(bridge.callsOf("dashboard")).toEqual([{ business_id: 1, currency: "USD" }]);
    const figures = [
      ["Outstanding", "$1,250.00", "Unpaid invoices"],
      ["Overdue", "$400.00", "3 invoices"],
      ["Received this month", "$900.00", "$4,100.00 this year"],
      ["Invoiced this month", "$1,500.00", "$123.45 expenses"],
    ];
    for (const [label, value, sub] of figures) {
      const card = screen.getByText(label).parentElement!;
      expect(card.textContent).toBe(label + value + sub);
    }
    expect(screen.getByText("Acme Studio")).toBeTruthy();
  });

  it.each([
    [40000, "text-danger"],
    [0, null],
  ])("draws an overdue figure of %d in red only above zero", async (overdue, tone) => {
    showDashboard(() => reply({ overdue }));
    const label = await screen.findByText("Overdue");
    const value = label.nextElementSibling!;
    expect(value.className.includes("text-danger")).toBe(tone !== null);
  });

  it("shows only its loading block until the reply is there, also after a change of currency", async () => {
    // Each call's answer waits until the test lets it go.
    const pending: (() => void)[] = [];
    const bridge = showDashboard(
      (args) =>
        new Promise<DashboardData>((resolve) =>
          pending.push(() =>
            resolve(
              args.currency === "EUR"
                ? reply({ currency: "EUR", currencies: ["USD", "EUR"], outstanding: 777 })
                : reply({ currencies: ["USD", "EUR"] }),
            ),
          ),
        ),
    );
    await screen.findByRole("status");
    expect(screen.queryByText("Welcome back")).toBeNull();
    await waitFor(() => expect(pending).toHaveLength(1));
    pending[0]();
    const menu = await screen.findByRole("combobox", { name: "Currency" });
    expect([...(menu as HTMLSelectElement).options].map((option) => option.value)).toEqual([
      "USD",
      "EUR",
    ]);

    fireEvent.change(menu, { target: { value: "EUR" } });
    await screen.findByRole("status");
    expect(screen.queryByText("Welcome back")).toBeNull();
    await waitFor(() => expect(pending).toHaveLength(2));
    expect(bridge.callsOf("dashboard").at(-1)).toEqual({ business_id: 1, currency: "EUR" });
    pending[1]();
    await screen.findByText("€7.77");
    expect((screen.getByRole("combobox", { name: "Currency" }) as HTMLSelectElement).value).toBe(
      "EUR",
    );
  });

  it("gives the menu a blank face when the figures' currency has no documents", async () => {
    showDashboard(() => reply({ currencies: ["EUR", "GBP"] }));
    const menu = (await screen.findByRole("combobox", { name: "Currency" })) as HTMLSelectElement;
    expect(menu.value).toBe("");
    // The blank is the face only, never a choice.
    const choices = [...menu.options].filter((option) => !option.hidden);
    expect(choices.map((option) => option.value)).toEqual(["EUR", "GBP"]);
  });

  it("without documents shows the figures and the empty state, and no chart or lists", async () => {
    showDashboard(() => reply({ recent: [], overdue_list: [], expenses_month: 5000 }));
    await screen.findByText("Create your first invoice");
    expect(screen.getByText("$50.00 expenses")).toBeTruthy();
    for (const absent of ["Last 12 months", "Recent documents", "Overdue invoices"]) {
      expect(screen.queryByText(absent)).toBeNull();
    }
    // Even with profiles and customers to show.
    expect(screen.queryByText("Upcoming recurring invoices")).toBeNull();
    expect(screen.queryByText("Top customers this year")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "New customer" }));
    expect(window.location.hash).toBe("#/customers?new=1");
  });

  it("lists recent documents in their own currencies and opens them", async () => {
    showDashboard(() => reply());
    const card = (await screen.findByText("Recent documents")).closest("section")!;
    const rows = within(card).getAllByRole("row");
    expect(rows.map((row) => plain(row.textContent))).toEqual([
      "INV-0021Invoice · Ada LovelaceMar 4, 2026€250.00Sent",
      "Q-0004Quote · Charles BabbageMar 1, 2026$99.00Accepted",
    ]);
    expect(within(card).getByRole("link", { name: "View all" }).getAttribute("href")).toBe(
      "#/invoices",
    );
    fireEvent.click(within(rows[1]).getByText("Q-0004"));
    expect(window.location.hash).toBe("#/documents/20");
  });

  it("lists overdue invoices, the top customers and upcoming profiles with their links", async () => {
    showDashboard(() => reply());
    const overdue = (await screen.findByText("Overdue invoices")).closest("section")!;
    expect(
      within(overdue)
        .getAllByRole("row")
        .map((row) => plain(row.textContent)),
    ).toEqual(["Difference CoINV-001217 days overdue$400.00"]);
    const top = screen.getByText("Top customers this year").closest("section")!;
    expect(
      within(top)
        .getAllByRole("link")
        .map((link) => [link.getAttribute("href"), plain(link.textContent)]),
    ).toEqual([
      ["#/customers/7", "Analytical Engines Ltd$3,000.00"],
      ["#/customers/8", "Difference Co$1,100.00"],
    ]);
    const upcoming = screen.getByText("Upcoming recurring invoices").closest("section")!;
    expect(
      within(upcoming)
        .getAllByRole("link")
        .map((link) => [link.getAttribute("href"), plain(link.textContent)]),
    ).toEqual([
      ["#/recurring/3", "Hosting · Ada LovelaceApr 1, 2026"],
      ["#/recurring/4", "Retainer · Difference Co—"],
    ]);
  });

  it.each([
    ["nothing overdue", { overdue_list: [] }, "Nothing overdue. Nice!", true],
    ["no top customers", { top_customers: [] }, "Nothing yet.", true],
    ["no upcoming profiles", { recurring_upcoming: [] }, "Upcoming recurring invoices", false],
  ])("with %s shows the right card", async (_, extra, text, shown) => {
    showDashboard(() => reply(extra));
    await screen.findByText("Recent documents");
    expect(screen.queryByText(text) !== null).toBe(shown);
  });

  it("starts with the new quote and new invoice shortcuts", async () => {
    showDashboard(() => reply());
    fireEvent.click(await screen.findByRole("button", { name: "New quote" }));
    expect(window.location.hash).toBe("#/documents/new?kind=quote");
    fireEvent.click(screen.getByRole("button", { name: "New invoice" }));
    expect(window.location.hash).toBe("#/documents/new?kind=invoice");
  });
});

describe("the dashboard of a business in another currency", () => {
  it("asks for that currency first", async () => {
    const bridge = renderScreen(
      <DashboardScreen />,
      { dashboard: () => reply({ currency: "EUR", currencies: ["EUR"] }) },
      { businesses: [business(1, "Werkstatt", { currency: "EUR", locale: "de-DE" })] },
    );
    await screen.findByText("Welcome back");
    expect(bridge.callsOf("dashboard")).toEqual([{ business_id: 1, currency: "EUR" }]);
    expect(screen.queryByRole("combobox", { name: "Currency" })).toBeNull();
  });
});
