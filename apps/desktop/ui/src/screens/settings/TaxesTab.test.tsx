import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/queries";
import { removeBridge } from "../../test/fakeBridge";
import { business } from "../../test/fixtures";
import { openSettings, type SettingsState } from "../../test/settingsBackend";

afterEach(() => {
  cleanup();
  removeBridge();
  queryClient.clear();
  window.location.hash = "";
});

const tax = (id: number, name: string, rate: string, compound = 0, is_default = 0) => ({
  id,
  business_id: 1,
  name,
  rate,
  compound,
  is_default,
  archived: false,
});

function open(start: Partial<SettingsState> = {}) {
  return openSettings("#/settings?tab=taxes", start);
}

const rows = () =>
  [...document.querySelectorAll("#main-scroll tbody tr")].map((row) =>
    [...row.querySelectorAll("td")].slice(0, 3).map((cell) => cell.textContent),
  );

async function addRate(fields: { name: string; rate: string; isDefault?: boolean }) {
  fireEvent.click(screen.getByRole("button", { name: "Add tax rate" }));
  const dialog = await screen.findByRole("dialog");
  const inside = within(dialog);
  fireEvent.change(inside.getByRole("textbox", { name: "Name" }), {
    target: { value: fields.name },
  });
  fireEvent.change(inside.getByRole("textbox", { name: "Rate (%)" }), {
    target: { value: fields.rate },
  });
  if (fields.isDefault)
    fireEvent.click(inside.getByLabelText("Apply to new line items by default"));
  fireEvent.click(inside.getByRole("button", { name: "Save" }));
  return dialog;
}

describe("the rate field", () => {
  // Read as the amount fields read it: a lone comma with three digits after it groups
  // thousands only where the business writes a decimal point.
  it.each([
    ["de-DE", "7,5", "7.5"],
    ["de-DE", "-9,975", "-9.975"],
    ["de-DE", "12,5", "12.5"],
    ["de-DE", "7,5 %", "7.5"],
    ["en-US", "7,5", "7.5"],
    ["en-US", "-15", "-15"],
    ["en-US", "9.975", "9.975"],
  ])("in a %s business sends %j as %j", async (locale, typed, sent) => {
    const backend = open({ businesses: [business(1, "Acme Studio", { locale })] });
    await screen.findByText("No tax rates yet.");
    const dialog = await addRate({ name: "Reduced", rate: typed });
    await waitFor(() => expect(dialog.isConnected).toBe(false));
    expect(backend.callsOf("save_tax")).toEqual([
      {
        business_id: 1,
        id: null,
        input: { name: "Reduced", rate: sent, compound: false, is_default: false },
      },
    ]);
  });
});

describe("the taxes tab", () => {
  it("labels each rate by its kind and shows it as a percentage", async () => {
    open({
      taxes: [tax(1, "VAT", "20.00", 0, 1), tax(2, "IRPF", "-15"), tax(3, "QST", "-9.975", 1)],
    });
    await waitFor(() =>
      expect(rows()).toEqual([
        ["VATDefault", "20%", "Standard"],
        ["IRPF", "\u221215%", "Withholding"],
        ["QST", "\u22129.975%", "Compound (on top of other taxes)"],
      ]),
    );
  });

  it("says so when there are no rates", async () => {
    open();
    expect(await screen.findByText("No tax rates yet.")).toBeTruthy();
  });

  it("adds a rate with its comma made a point, and keeps one default badge", async () => {
    const backend = open({ taxes: [tax(1, "VAT", "20", 0, 1)] });
    await screen.findByText("VAT");
    const dialog = await addRate({ name: "Reduced", rate: "7,5", isDefault: true });
    await waitFor(() => expect(dialog.isConnected).toBe(false));
    expect(backend.callsOf("save_tax")).toEqual([
      {
        business_id: 1,
        id: null,
        input: { name: "Reduced", rate: "7.5", compound: false, is_default: true },
      },
    ]);
    await waitFor(() =>
      expect(rows()).toEqual([
        ["VAT", "20%", "Standard"],
        ["ReducedDefault", "7.5%", "Standard"],
      ]),
    );
  });

  it("keeps the dialog with what was typed when the back end refuses the rate", async () => {
    open();
    await screen.findByText("No tax rates yet.");
    const dialog = await addRate({ name: "Odd", rate: "1.234,5" });
    expect(await screen.findByText("Tax rate must be a number between -100 and 100")).toBeTruthy();
    expect(dialog.isConnected).toBe(true);
    expect(within(dialog).getByRole<HTMLInputElement>("textbox", { name: "Rate (%)" }).value).toBe(
      "1.234,5",
    );
  });

  it("keeps Save disabled for a name of blanks or an empty rate", async () => {
    open();
    fireEvent.click(await screen.findByRole("button", { name: "Add tax rate" }));
    const inside = within(await screen.findByRole("dialog"));
    const save = inside.getByRole<HTMLButtonElement>("button", { name: "Save" });
    fireEvent.change(inside.getByRole("textbox", { name: "Name" }), { target: { value: "  " } });
    fireEvent.change(inside.getByRole("textbox", { name: "Rate (%)" }), { target: { value: "5" } });
    expect(save.disabled).toBe(true);
    fireEvent.change(inside.getByRole("textbox", { name: "Name" }), { target: { value: "GST" } });
    expect(save.disabled).toBe(false);
    fireEvent.change(inside.getByRole("textbox", { name: "Rate (%)" }), { target: { value: "" } });
    expect(save.disabled).toBe(true);
  });

  it("edits a row from its own values and archives one at once", async () => {
    const backend = open({ taxes: [tax(1, "VAT", "20", 1, 1), tax(2, "Old", "5")] });
    await screen.findByText("Old");
    fireEvent.click(screen.getAllByRole("button", { name: "Edit" })[0]);
    const inside = within(await screen.findByRole("dialog"));
    expect(inside.getByText("Edit tax rate")).toBeTruthy();
    expect(inside.getByLabelText<HTMLInputElement>(/^Compound/).checked).toBe(true);
    fireEvent.click(inside.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(backend.callsOf("save_tax")[0]).toMatchObject({
      id: 1,
      input: { name: "VAT", rate: "20", compound: true, is_default: true },
    });
    fireEvent.click(screen.getAllByRole("button", { name: "Archive" })[1]);
    await waitFor(() => expect(screen.queryByText("Old")).toBeNull());
  });

  it.each([
    [null, "US", ["Sales Tax"]],
    ["GB", "GB", ["VAT 20%", "VAT 5%"]],
    ["", "", []],
  ])("opens the presets of a business in %j on %j", async (country, shown, badges) => {
    open({ businesses: [business(1, "Acme", { country })] });
    const select = await screen.findByRole<HTMLSelectElement>("combobox", { name: "Country" });
    expect(select.value).toBe(shown);
    const card = select.closest("section")!;
    for (const name of badges) expect(within(card).getByText(name)).toBeTruthy();
    expect(card.querySelectorAll("[data-color]")).toHaveLength(badges.length);
  });

  it("adds a preset's rates once and reports 0 the second time", async () => {
    open({ businesses: [business(1, "Acme", { country: "GB" })] });
    const add = await screen.findByRole("button", { name: "Add" });
    fireEvent.click(add);
    expect(await screen.findByText("Added 2 tax rates")).toBeTruthy();
    await waitFor(() => expect(rows()).toHaveLength(2));
    await waitFor(() => expect((add as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(add);
    expect(await screen.findByText("Added 0 tax rates")).toBeTruthy();
  });

  it("saves the calculation over the whole business row and reloads", async () => {
    const backend = open({
      businesses: [business(1, "Acme", { website: null })],
    });
    const mode = await screen.findByRole<HTMLSelectElement>("combobox", {
      name: "Prices you enter are",
    });
    expect(mode.value).toBe("exclusive");
    fireEvent.change(mode, { target: { value: "inclusive" } });
    fireEvent.change(screen.getByRole("combobox", { name: "Tax rounding" }), {
      target: { value: "per_document" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Save changes" }));
    expect(await screen.findByText("Settings saved")).toBeTruthy();
    expect(backend.callsOf("update_business")[0].input).toMatchObject({
      name: "Acme",
      website: null,
      price_mode: "inclusive",
      tax_rounding: "per_document",
    });
    expect(backend.state.businesses[0]).toMatchObject({
      price_mode: "inclusive",
      tax_rounding: "per_document",
    });
  });
});
