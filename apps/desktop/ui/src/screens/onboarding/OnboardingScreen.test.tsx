import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { AppRoot } from "../../core/AppRoot";
import { queryClient } from "../../core/queries";
import { i18n, switchLanguage } from "../../i18n";
import { NO_FIGURES } from "../../test/dashboard";
import { boot, business, REF } from "../../test/fixtures";
import { installBridge, removeBridge } from "../../test/fakeBridge";
import { renderInApp } from "../../test/render";
import { defaultCountry, initialForm, withCountry } from "./businessForm";

afterEach(async () => {
  cleanup();
  removeBridge();
  queryClient.clear();
  window.location.hash = "";
  await switchLanguage("en");
});

describe("the business form", () => {
  it.each([
    ["pt-BR", "BR"],
    ["en-GB", "GB"],
    ["de", "US"],
    ["fr-CA", "US"],
    ["", "US"],
  ])("starts a web view in %j in %s", (tag, country) => {
    expect(defaultCountry(REF.presets, tag)).toBe(country);
  });

  it("starts with the default country's preset values and empty texts", () => {
    const form = initialForm(REF.presets);
    expect(form).toMatchObject({
      country: "US",
      currency: "USD",
      locale: "en-US",
      tax_id_label: "EIN",
    });
    expect(Object.keys(form)).toHaveLength(15);
    expect(form.name + form.website + form.address_line2).toBe("");
  });

  it("overwrites currency, locale and label for a listed country and keeps them for Other", () => {
    const chosen = {
      ...initialForm(REF.presets),
      currency: "JPY",
      locale: "de-DE",
      tax_id_label: "Mine",
    };
    expect(withCountry(chosen, "OTHER", REF.presets)).toMatchObject({
      country: "OTHER",
      currency: "JPY",
      locale: "de-DE",
      tax_id_label: "Mine",
    });
    expect(withCountry(chosen, "GB", REF.presets)).toMatchObject({
      country: "GB",
      currency: "GBP",
      locale: "en-GB",
      tax_id_label: "VAT Reg. No.",
    });
  });
});

function start(hash: string, businesses = [] as ReturnType<typeof business>[], failing?: string) {
  window.location.hash = hash;
  const list = [...businesses];
  let settings: Record<string, unknown> = {};
  const bridge = installBridge({
    bootstrap: () => boot([...list], settings),
    reference_data: () => REF,
    dashboard: () => NO_FIGURES,
    create_business: (args) => {
      if (failing === "create_business") throw "Business name is required";
      const input = args.input as { name: string };
      list.push(business(10 + list.length, input.name));
      return 10 + list.length - 1;
    },
    set_app_setting: (args) => {
      if (failing === args.key) throw "database error: disk full";
      settings = { ...settings, [args.key as string]: args.value };
      return null;
    },
  });
  renderInApp(<AppRoot />);
  return bridge;
}

// Found by their accessible names, as assistive technology reads them.
const select = (name: string) => screen.getByRole("combobox", { name }) as HTMLSelectElement;
const input = (name: string) => screen.getByRole("textbox", { name }) as HTMLInputElement;
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("the first run", () => {
  it("offers the language, switching it at once, and the country with its taxes", async () => {
    start("");
    await screen.findByText("Welcome to Tallyvane");
    const taxes = () => screen.queryByText("These tax rates will be added (you can edit them):");
    expect(screen.getByText("Sales Tax")).toBeTruthy();
    fireEvent.change(select("Where is your business based?"), { target: { value: "GB" } });
    expect(screen.getByText("VAT 20%")).toBeTruthy();
    expect(screen.getByText("VAT 5%")).toBeTruthy();
    fireEvent.change(select("Where is your business based?"), { target: { value: "BR" } });
    expect(taxes()).toBeNull();
    fireEvent.change(select("App language"), { target: { value: "fr" } });
    expect(await screen.findByText("Bienvenue dans Tallyvane")).toBeTruthy();
  });

  it("creates the business as typed, stores it as active with the language, and opens the dashboard", async () => {
    const bridge = start("#/onboarding");
    await screen.findByText("Welcome to Tallyvane");
    fireEvent.change(select("Where is your business based?"), { target: { value: "DE" } });
    fireEvent.change(select("App language"), { target: { value: "de" } });
    fireEvent.click(await screen.findByRole("button", { name: "Weiter" }));
    const entries = window.history.length;
    fireEvent.change(input("Name des Unternehmens"), { target: { value: "  Müller GmbH " } });
    fireEvent.change(input("Ort"), { target: { value: "Köln" } });
    fireEvent.click(button("Loslegen"));
    await waitFor(() => expect(window.location.hash).toBe("#/"));
    expect(window.history.length).toBe(entries);
    const [{ input: sent, apply_preset }] = bridge.callsOf("create_business") as {
      input: Record<string, string>;
      apply_preset: boolean;
    }[];
    expect(apply_preset).toBe(true);
    expect(sent).toMatchObject({
      name: "  Müller GmbH ",
      city: "Köln",
      country: "DE",
      currency: "EUR",
      locale: "de-DE",
      tax_id_label: "USt-IdNr.",
      website: "",
      address_line2: "",
    });
    expect(bridge.callsOf("set_app_setting")).toEqual([
      { key: "active_business_id", value: 10 },
      { key: "ui_language", value: "de" },
    ]);
    expect(
      await screen.findByRole("heading", { level: 1, name: "Willkommen zurück" }),
    ).toBeTruthy();
  });

  it("stores the language also when the user never changed it", async () => {
    const bridge = start("");
    fireEvent.click(await screen.findByRole("button", { name: "Continue" }));
    fireEvent.change(input("Business name"), { target: { value: "Acme" } });
    fireEvent.click(button("Start invoicing"));
    await waitFor(() => expect(bridge.callsOf("set_app_setting")).toHaveLength(2));
    expect(bridge.callsOf("set_app_setting")[1]).toEqual({
      key: "ui_language",
      value: i18n.language,
    });
  });

  it("keeps Start invoicing disabled for a name of spaces, and Back keeps the form", async () => {
    start("");
    fireEvent.click(await screen.findByRole("button", { name: "Continue" }));
    fireEvent.change(input("Business name"), { target: { value: "   " } });
    expect(button("Start invoicing").disabled).toBe(true);
    fireEvent.change(input("Phone"), { target: { value: "+44 113" } });
    fireEvent.click(button("Back"));
    fireEvent.click(await screen.findByRole("button", { name: "Continue" }));
    expect(input("Phone").value).toBe("+44 113");
  });

  it("labels the tax ID field with the country's label", async () => {
    start("");
    fireEvent.change(await screen.findByDisplayValue("United States"), { target: { value: "GB" } });
    fireEvent.click(button("Continue"));
    expect(screen.getByText("VAT Reg. No.")).toBeTruthy();
  });

  it.each([
    ["create_business", "Business name is required", []],
    ["active_business_id", "database error: disk full", ["active_business_id"]],
    ["ui_language", "database error: disk full", ["active_business_id", "ui_language"]],
  ])("stays on the details with the form when %s fails", async (failing, text, attempted) => {
    const bridge = start("", [], failing);
    fireEvent.click(await screen.findByRole("button", { name: "Continue" }));
    fireEvent.change(input("Business name"), { target: { value: "Acme" } });
    fireEvent.click(button("Start invoicing"));
    expect(await screen.findByText(text)).toBeTruthy();
    expect(input("Business name").value).toBe("Acme");
    await waitFor(() => expect(button("Start invoicing").disabled).toBe(false));
    expect(bridge.callsOf("set_app_setting").map((call) => call.key)).toEqual(attempted);
    expect(bridge.callsOf("bootstrap")).toHaveLength(1);
    expect(window.location.hash).toBe("#/onboarding");
  });

  it("stays busy until the new business has loaded, so a second press creates nothing", async () => {
    const list: ReturnType<typeof business>[] = [];
    let loaded = () => {};
    const bridge = installBridge({
      bootstrap: () =>
        list.length === 0
          ? boot([])
          : new Promise((resolve) => {
              loaded = () => resolve(boot([...list], { active_business_id: 10 }));
            }),
      reference_data: () => REF,
      create_business: () => {
        list.push(business(10, "Acme"));
        return 10;
      },
      set_app_setting: () => null,
    });
    renderInApp(<AppRoot />);
    fireEvent.click(await screen.findByRole("button", { name: "Continue" }));
    fireEvent.change(input("Business name"), { target: { value: "Acme" } });
    fireEvent.click(button("Start invoicing"));
    await waitFor(() => expect(bridge.callsOf("bootstrap")).toHaveLength(2));
    expect(button("Start invoicing").disabled).toBe(true);
    fireEvent.click(button("Start invoicing"));
    act(() => loaded());
    await waitFor(() => expect(window.location.hash).toBe("#/"));
    expect(bridge.callsOf("create_business")).toHaveLength(1);
  });

  it("treats ?add=1 without a business as the first run", async () => {
    start("#/onboarding?add=1");
    expect(await screen.findByText("Welcome to Tallyvane")).toBeTruthy();
    expect(screen.getByText("Invoicing that lives on your computer")).toBeTruthy();
  });
});

describe("the add mode", () => {
  it("asks only for the details, with the country, and stores no language", async () => {
    const bridge = start("#/onboarding?add=1", [business(1, "First")]);
    expect(await screen.findByText("Add another business")).toBeTruthy();
    expect(screen.queryByText("App language")).toBeNull();
    fireEvent.change(select("Where is your business based?"), { target: { value: "GB" } });
    fireEvent.change(input("Business name"), { target: { value: "Second" } });
    fireEvent.click(button("Start invoicing"));
    await waitFor(() => expect(window.location.hash).toBe("#/"));
    expect(bridge.callsOf("set_app_setting")).toEqual([{ key: "active_business_id", value: 11 }]);
    expect((bridge.callsOf("create_business")[0].input as { currency: string }).currency).toBe(
      "GBP",
    );
  });

  it("goes back to the dashboard on Cancel without saving", async () => {
    const bridge = start("#/onboarding?add=1", [business(1, "First")]);
    fireEvent.click(await screen.findByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(window.location.hash).toBe("#/"));
    await act(async () => {});
    expect(bridge.callsOf("create_business")).toHaveLength(0);
    expect(screen.getByText("First")).toBeTruthy();
  });
});
