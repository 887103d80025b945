import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/queries";
import { removeBridge, type FakeCommands, type Faked } from "../../test/fakeBridge";
import { business } from "../../test/fixtures";
import { openSettings, sampleNumber, type SettingsState } from "../../test/settingsBackend";

afterEach(() => {
  toast.dismiss();
  cleanup();
  removeBridge();
  queryClient.clear();
  window.location.hash = "";
});

function open<C extends FakeCommands>(
  start: Partial<SettingsState> = {},
  overrides: Faked<C> = {} as Faked<C>,
) {
  return openSettings<C>("#/settings?tab=numbering", start, overrides);
}

const field = (name: string) => screen.getByRole<HTMLInputElement>("textbox", { name });
const days = (name: string) => screen.getByRole<HTMLInputElement>("textbox", { name });
const type = (element: HTMLElement, value: string) =>
  fireEvent.change(element, { target: { value } });
const save = () => fireEvent.click(screen.getByRole("button", { name: "Save changes" }));

describe("the numbering tab", () => {
  it("starts from the default patterns with their samples", async () => {
    open();
    expect((await screen.findByRole<HTMLInputElement>("textbox", { name: "Invoice" })).value).toBe(
      "INV-{####}",
    );
    for (const sample of ["INV-0042", "QUO-0042", "CN-0042"])
      expect(await screen.findByText(`Looks like: ${sample}`)).toBeTruthy();
  });

  it.each([
    ["{YYYY}/{###}", "2026/042"],
    ["{N}", "42"],
  ])("shows %j as %j", async (pattern, sample) => {
    open();
    type(await screen.findByRole("textbox", { name: "Invoice" }), pattern);
    expect(await screen.findByText(`Looks like: ${sample}`)).toBeTruthy();
  });

  it("shows only the reply to the newest call of a kind", async () => {
    const pending: Record<string, (value: string) => void> = {};
    open(
      {},
      {
        preview_number: ({ pattern }) =>
          new Promise<string>((resolve) => {
            pending[pattern] = resolve;
          }),
      },
    );
    const invoice = await screen.findByRole("textbox", { name: "Invoice" });
    type(invoice, "A-{N}");
    type(invoice, "B-{N}");
    await waitFor(() => expect(pending["B-{N}"]).toBeDefined());
    act(() => pending["B-{N}"](sampleNumber("B-{N}")));
    expect(await screen.findByText("Looks like: B-42")).toBeTruthy();
    act(() => pending["A-{N}"](sampleNumber("A-{N}")));
    await act(async () => {});
    expect(screen.queryByText("Looks like: A-42")).toBeNull();
    expect(screen.getByText("Looks like: B-42")).toBeTruthy();
  });

  it("stores the patterns, defaults and templates in order, then reloads and refetches", async () => {
    const backend = open({
      businesses: [business(1, "Acme", { payment_terms_days: 30, quote_validity_days: 21 })],
      settings: { 1: { email_templates: { invoice: { subject: "Kept" } } } },
    });
    type(await screen.findByRole("textbox", { name: "Quote" }), "Q-{YY}-{###}");
    type(days("Payment terms (days)"), "45");
    type(screen.getByRole("textbox", { name: "Footer" }), "Reg. 123");
    type(screen.getByRole("textbox", { name: "Payment reminder: Message" }), "Pay {amount_due}");
    const before = backend.callsOf("get_settings").length;
    save();
    expect(await screen.findByText("Settings saved")).toBeTruthy();
    const writes = backend.calls
      .filter((call) => call.cmd === "set_setting" || call.cmd === "update_business")
      .map((call) => (call.cmd === "update_business" ? "business" : call.args.key));
    expect(writes).toEqual([
      "numbering.invoice",
      "numbering.quote",
      "numbering.credit_note",
      "business",
      "email_templates",
    ]);
    expect(backend.callsOf("update_business")[0].input).toMatchObject({
      name: "Acme",
      payment_terms_days: 45,
      // Never edited, so the stored value stays.
      quote_validity_days: 21,
      default_footer: "Reg. 123",
    });
    expect(backend.state.settings[1]).toEqual({
      "numbering.invoice": "INV-{####}",
      "numbering.quote": "Q-{YY}-{###}",
      "numbering.credit_note": "CN-{####}",
      email_templates: { invoice: { subject: "Kept" }, reminder: { body: "Pay {amount_due}" } },
    });
    await waitFor(() => expect(backend.callsOf("get_settings").length).toBeGreaterThan(before));
  });

  it.each(["Payment terms (days)", "Quotes valid for (days)"])(
    "refuses %s that are no whole number of days, storing nothing",
    async (name) => {
      const backend = open();
      const count = await screen.findByRole<HTMLInputElement>("textbox", { name });
      const button = screen.getByRole<HTMLButtonElement>("button", { name: "Save changes" });
      for (const typed of ["2.5", "", "\u221220"]) {
        type(count, typed);
        expect(screen.getByText("Enter a whole number from 0 to 3650")).toBeTruthy();
        expect(button.disabled).toBe(true);
        save();
      }
      type(count, "2.5");
      expect(backend.callsOf("set_setting")).toEqual([]);
      expect(backend.callsOf("update_business")).toEqual([]);
      expect(count.value).toBe("2.5");
    },
  );

  it("stops at the first refused pattern and keeps what is on screen", async () => {
    const backend = open({
      settings: { 1: { "numbering.credit_note": "CR-{##}" } },
    });
    type(await screen.findByRole("textbox", { name: "Invoice" }), "F-{####}");
    type(field("Quote"), "QUO");
    type(days("Quotes valid for (days)"), "60");
    const fetched = backend.callsOf("get_settings").length;
    save();
    expect(
      await screen.findByText("The number format must include a counter such as {####}"),
    ).toBeTruthy();
    expect(backend.callsOf("set_setting").map((call) => call.key)).toEqual([
      "numbering.invoice",
      "numbering.quote",
    ]);
    expect(backend.callsOf("update_business")).toEqual([]);
    expect(backend.state.settings[1]).toEqual({
      "numbering.invoice": "F-{####}",
      "numbering.credit_note": "CR-{##}",
    });
    expect(field("Quote").value).toBe("QUO");
    expect(days("Quotes valid for (days)").value).toBe("60");
    expect(backend.callsOf("get_settings")).toHaveLength(fetched);
  });

  it("shows the stored values on a visit after a save", async () => {
    open();
    type(await screen.findByRole("textbox", { name: "Invoice" }), "NEW-{N}");
    save();
    await screen.findByText("Settings saved");
    fireEvent.click(screen.getByRole("button", { name: "Taxes" }));
    await screen.findByText("Tax rates");
    fireEvent.click(screen.getByRole("button", { name: "Numbering & defaults" }));
    expect((await screen.findByRole<HTMLInputElement>("textbox", { name: "Invoice" })).value).toBe(
      "NEW-{N}",
    );
  });
});
