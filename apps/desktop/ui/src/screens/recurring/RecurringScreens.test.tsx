import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import type { FakeCommands, Faked } from "../../test/fakeBridge";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CallReply } from "../../core/bridge";
import type { ProfileListRow } from "../../core/commands";
import { queryClient } from "../../core/queries";
import { listedRow } from "../../test/fixtures";
import { RETAINER } from "../../test/recurring";
import { reply, type Sketch } from "../../test/replies";
import { renderScreen, resetScreen } from "../../test/screen";
import { RecurringEditor } from "./RecurringEditor";
import { RecurringListScreen } from "./RecurringListScreen";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(2026, 2, 9, 8));
});
afterEach(async () => {
  vi.useRealTimers();
  await resetScreen();
});

const CALC = reply("calc_document", { subtotal: 12000, taxable_total: 12000, total: 12000 });

// The retainer as list_recurring gives it, with two invoices generated.
const listed = (extra: Partial<ProfileListRow> = {}) =>
  reply("list_recurring", [{ ...RETAINER, generated_count: 2, ...extra }])[0];

// The retainer as get_recurring gives it, without runs.
const profile = (extra: Sketch<CallReply<"get_recurring">> = {}) =>
  reply("get_recurring", { ...RETAINER, ...extra });

const editorCommands = <C extends FakeCommands>(extra: Faked<C> = {} as Faked<C>) => ({
  list_taxes: () =>
    reply("list_taxes", [{ id: 1, name: "VAT", rate: "20", compound: 0, is_default: 1 }]),
  list_customers: () => [listedRow(5, "Ada Lovelace", { payment_terms_days: 7 })],
  list_items: () => [],
  calc_document: () => CALC,
  save_recurring: () => 41,
  ...extra,
});

const button = (name: string) => screen.getByRole<HTMLButtonElement>("button", { name });

describe("the recurring list", () => {
  it("shows each profile's frequency, next date only while active, count and state", async () => {
    renderScreen(<RecurringListScreen />, {
      list_recurring: () => [
        listed(),
        listed({
          id: 4,
          name: "Rent",
          interval: 3,
          frequency: "weekly",
          active: 0,
          generated_count: 1234,
        }),
      ],
    });
    await screen.findByText("Retainer");
    const rows = screen.getAllByRole<HTMLTableRowElement>("row").slice(1);
    expect(rows.map((row) => [...row.cells].map((cell) => cell.textContent))).toEqual([
      ["Retainer", "Ada Lovelace", "Monthly", "Apr 5, 2026", "2", "Active"],
      ["Rent", "Ada Lovelace", "Every 3 × weekly", "—", "1,234", "Paused"],
    ]);
    fireEvent.click(screen.getByText("Rent"));
    await waitFor(() => expect(window.location.hash).toBe("#/recurring/4"));
  });

  it.each([
    [1, "Generated 1 invoice"],
    [2, "Generated 2 invoices"],
    [0, "Nothing is due right now"],
  ])("runs the schedules now: %i created says %s", async (count, text) => {
    const bridge = renderScreen(<RecurringListScreen />, {
      list_recurring: () => [listed()],
      run_recurring_now: () => count,
    });
    fireEvent.click(await screen.findByRole("button", { name: "Run now" }));
    await screen.findByText(text);
    expect(bridge.callsOf("run_recurring_now")).toEqual([{}]);
  });

  it("offers no Run now without profiles", async () => {
    renderScreen(<RecurringListScreen />, { list_recurring: () => [] });
    await screen.findByText("No recurring invoices");
    expect(screen.queryByRole("button", { name: "Run now" })).toBeNull();
  });
});

describe("the recurring editor", () => {
  it("starts a new profile, refuses it without a customer and saves it in place of the entry", async () => {
    const bridge = renderScreen(<RecurringEditor />, editorCommands(), { hash: "#/recurring/new" });
    await screen.findByRole("heading", { name: "New recurring invoice" });
    expect(screen.getByLabelText<HTMLSelectElement>("Frequency").value).toBe("monthly");
    expect(screen.getByLabelText<HTMLInputElement>("Repeat every").value).toBe("1");
    expect(
      screen.getByRole<HTMLInputElement>("checkbox", {
        name: "Create invoices as sent (not draft)",
      }).checked,
    ).toBe(true);
    fireEvent.click(button("Save"));
    await screen.findByText("Choose a customer first");
    expect(bridge.callsOf("save_recurring")).toEqual([]);

    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Hosting plan" } });
    await screen.findByRole("heading", { name: "Hosting plan" });
    fireEvent.click(screen.getByTestId("customer-picker"));
    fireEvent.click(await screen.findByRole("option", { name: /Ada Lovelace/ }));
    await waitFor(() =>
      expect(screen.getByLabelText<HTMLInputElement>("Payment due (days after issue)").value).toBe(
        "7",
      ),
    );
    fireEvent.change(screen.getByRole("combobox", { name: "Item" }), {
      target: { value: "Hosting" },
    });
    fireEvent.change(screen.getByLabelText("Repeat every"), { target: { value: "" } });
    await screen.findByText("Each invoice:");
    expect(screen.getByTestId("each-total").textContent).toBe("Each invoice:$120.00");
    // A fraction of a day is refused here, not cut to a whole day.
    const due = screen.getByLabelText<HTMLInputElement>("Payment due (days after issue)");
    fireEvent.change(due, { target: { value: "7.5" } });
    expect(screen.getByText("Enter a whole number from 0 to 3650")).toBeTruthy();
    expect(button("Save").disabled).toBe(true);
    fireEvent.click(button("Save"));
    expect(bridge.callsOf("save_recurring")).toEqual([]);
    fireEvent.change(due, { target: { value: "7" } });
    fireEvent.click(button("Save"));
    await screen.findByText("Recurring invoice saved");
    const [saved] = bridge.callsOf("save_recurring");
    expect(saved).toMatchObject({
      business_id: 1,
      id: null,
      input: {
        name: "Hosting plan",
        customer_id: 5,
        interval: 1,
        due_days: 7,
        max_count: null,
        end_date: null,
        template: { kind: "invoice", customer_id: 5, issue_date: "2026-03-09" },
      },
    });
    expect(
      (saved.input as { template: { lines: { tax_ids: string[] }[] } }).template.lines,
    ).toMatchObject([{ name: "Hosting", tax_ids: ["1"] }]);
    expect(window.location.hash).toBe("#/recurring/41");
  });

  it("pauses at once, refills from the stored copy and lists its runs", async () => {
    let active = 1;
    const bridge = renderScreen(
      <RecurringEditor id={3} />,
      editorCommands({
        get_recurring: () =>
          profile({
            active,
            runs: [
              {
                id: 2,
                occurrence_date: "2026-03-05",
                document_id: 90,
                number: "INV-0090",
                emailed: 1,
                error: null,
              },
              {
                id: 1,
                occurrence_date: "2026-02-05",
                document_id: null,
                number: null,
                emailed: 0,
                error: "Email isn't set up yet.",
              },
            ],
          }),
        set_recurring_active: (args) => {
          active = args.active ? 1 : 0;
          return null;
        },
      }),
      { hash: "#/recurring/3" },
    );
    await screen.findByText("Next invoice on Apr 5, 2026");
    const history = within(screen.getByTestId("recurring-history"));
    const runs = history.getAllByRole<HTMLTableRowElement>("row");
    expect(runs.map((row) => [...row.cells].map((cell) => cell.textContent))).toEqual([
      ["Mar 5, 2026", "INV-0090", "Emailed", ""],
      ["Feb 5, 2026", "—", "", "Email isn't set up yet."],
    ]);

    // An unsaved edit gives way to the stored profile once the new state is stored.
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Changed" } });
    fireEvent.click(button("Pause"));
    await screen.findByRole("button", { name: "Resume" });
    expect(bridge.callsOf("set_recurring_active")).toEqual([
      { business_id: 1, id: 3, active: false },
    ]);
    await waitFor(() =>
      expect(screen.getByLabelText<HTMLInputElement>("Name").value).toBe("Retainer"),
    );
    expect(screen.queryByText(/Next invoice on/)).toBeNull();
    expect(bridge.callsOf("save_recurring")).toEqual([]);

    fireEvent.click(runs[0].cells[0]);
    await waitFor(() => expect(window.location.hash).toBe("#/documents/90"));
  });

  it("deletes only after the confirmation, then leaves for the list", async () => {
    const bridge = renderScreen(
      <RecurringEditor id={3} />,
      editorCommands({ get_recurring: () => profile(), delete_recurring: () => null }),
      { hash: "#/recurring/3" },
    );
    await screen.findByRole("heading", { name: "Retainer" });
    fireEvent.click(button("Delete"));
    const dialog = within(await screen.findByRole("dialog"));
    dialog.getByText("Invoices already generated are kept. No new invoices will be created.");
    expect(bridge.callsOf("delete_recurring")).toEqual([]);
    fireEvent.click(dialog.getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(window.location.hash).toBe("#/recurring"));
    expect(bridge.callsOf("delete_recurring")).toEqual([{ business_id: 1, id: 3 }]);
  });

  it("stays on its loading block while the profile cannot be read", async () => {
    renderScreen(
      <RecurringEditor id={3} />,
      editorCommands({
        get_recurring: () => {
          throw "Not found";
        },
      }),
    );
    await screen.findByRole("status");
    // Settled: the read has failed, and the query's notice of it, sent on the next turn of
    // the timers, has reached the screen.
    await waitFor(() =>
      expect(
        queryClient.getQueryCache().find({ queryKey: ["get_recurring"], exact: false })?.state,
      ).toMatchObject({ status: "error", fetchStatus: "idle" }),
    );
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(screen.getByRole("status")).toBeTruthy();
    expect(screen.queryByRole("heading")).toBeNull();
  });
});
