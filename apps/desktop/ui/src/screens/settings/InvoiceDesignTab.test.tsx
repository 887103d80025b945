import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/queries";
import { removeBridge, type FakeCommands, type Faked } from "../../test/fakeBridge";
import {
  DESIGN_REF,
  openSettings,
  previewImage,
  type SettingsState,
} from "../../test/settingsBackend";
import { ThemeChoice, themeConfigFrom, type ThemeConfig } from "./InvoiceDesignTab";

afterEach(() => {
  cleanup();
  removeBridge();
  queryClient.clear();
  window.location.hash = "";
});

const DEFAULTS: ThemeConfig = DESIGN_REF.theme_defaults;
const elegant = DESIGN_REF.themes.find((preset) => preset.id === "elegant")!;

function open<C extends FakeCommands>(
  start: Partial<SettingsState> = {},
  overrides: Faked<C> = {} as Faked<C>,
) {
  return openSettings<C>("#/settings?tab=design", start, overrides);
}

const card = (name: string) => screen.getByRole("button", { name: new RegExp(`^${name}`) });
const switchOf = (name: string) => screen.getByRole("switch", { name });
const textbox = (name: string) => screen.getByRole<HTMLInputElement>("textbox", { name });
const previewSrc = () =>
  (screen.queryByTestId("theme-preview") as HTMLImageElement | null)?.getAttribute("src");

describe("the design object", () => {
  it.each([
    ["no stored theme", undefined, DEFAULTS],
    ["a stored text", "elegant", DEFAULTS],
    [
      "a partial theme",
      { theme: "modern", size: 11, labels: { invoice: "Tax Invoice" } },
      { ...DEFAULTS, theme: "modern", size: 11, labels: { invoice: "Tax Invoice" } },
    ],
  ])("from %s", (_, stored, expected) => {
    expect(themeConfigFrom(DESIGN_REF.theme_defaults, stored)).toEqual(expected);
  });

  it("takes the preset's colours and fonts and keeps the rest", () => {
    const edited = { ...DEFAULTS, text_color: "#333333", size: 11, show_unit: true };
    expect(ThemeChoice(edited, elegant)).toEqual({
      ...edited,
      theme: "elegant",
      primary: "#7c2d12",
      accent: "#a16207",
      font: "IBM Plex Serif",
      heading_font: "IBM Plex Serif",
    });
  });
});

describe("the invoice design tab", () => {
  it("opens on the defaults with Classic chosen and the unit column off", async () => {
    const backend = open();
    await screen.findByText("Colours & typography");
    expect(card("Classic").getAttribute("aria-pressed")).toBe("true");
    expect(card("Elegant").getAttribute("aria-pressed")).toBe("false");
    expect(switchOf("Show unit column").getAttribute("aria-checked")).toBe("false");
    expect(switchOf("Show logo").getAttribute("aria-checked")).toBe("true");
    expect(textbox("Primary colour").value).toBe("#1e40af");
    await waitFor(() => expect(previewSrc()).toBe(previewImage(DEFAULTS, "invoice")));
    expect(backend.callsOf("preview_theme")).toEqual([
      { business_id: 1, config: DEFAULTS, kind: "invoice" },
    ]);
  });

  it("shows a stored theme's members over the defaults", async () => {
    open({
      settings: { 1: { theme: { theme: "modern", show_unit: true, labels: { notes: "N" } } } },
    });
    await screen.findByText("Colours & typography");
    expect(card("Modern").getAttribute("aria-pressed")).toBe("true");
    expect(switchOf("Show unit column").getAttribute("aria-checked")).toBe("true");
    expect(textbox("notes").value).toBe("N");
    expect(textbox("invoice").value).toBe("");
    expect(textbox("Text colour").value).toBe("#1f2937");
  });

  it("sends one preview for four size steps within the delay", async () => {
    const backend = open();
    await waitFor(() => expect(backend.callsOf("preview_theme")).toHaveLength(1));
    const slider = screen.getByRole("slider", { name: "Text size (10 pt)" });
    for (const size of ["10.5", "11", "11.5", "12"])
      fireEvent.change(slider, { target: { value: size } });
    expect(await screen.findByRole("slider", { name: "Text size (12 pt)" })).toBeTruthy();
    await waitFor(() =>
      expect(previewSrc()).toBe(previewImage({ ...DEFAULTS, size: 12 }, "invoice")),
    );
    expect(backend.callsOf("preview_theme").map((call) => call.config.size)).toEqual([10, 12]);
  });

  it("never lets an older reply replace a newer image, and keeps the image for an empty one", async () => {
    const pending: ((url: string) => void)[] = [];
    open(
      {},
      {
        preview_theme: () => new Promise<string>((resolve) => pending.push(resolve)),
      },
    );
    await waitFor(() => expect(pending).toHaveLength(1));
    fireEvent.click(card("Elegant"));
    await waitFor(() => expect(pending).toHaveLength(2));
    pending[1]("data:image/png;base64,bmV3");
    await waitFor(() => expect(previewSrc()).toBe("data:image/png;base64,bmV3"));
    pending[0]("data:image/png;base64,b2xk");
    fireEvent.change(screen.getByRole("combobox", { name: "Preview" }), {
      target: { value: "quote" },
    });
    await waitFor(() => expect(pending).toHaveLength(3));
    pending[2]("");
    await waitFor(() =>
      expect(screen.getByTestId("theme-preview").className).not.toMatch(/opacity-70/),
    );
    expect(previewSrc()).toBe("data:image/png;base64,bmV3");
  });

  it("keeps the last image and says why when a preview fails", async () => {
    let fail = false;
    open(
      {},
      {
        preview_theme: ({ config, kind }) => {
          if (fail) throw "PDF template error: line 3";
          return previewImage(config, kind);
        },
      },
    );
    await waitFor(() => expect(previewSrc()).toBe(previewImage(DEFAULTS, "invoice")));
    fail = true;
    fireEvent.click(card("Modern"));
    expect(await screen.findByText("PDF template error: line 3")).toBeTruthy();
    expect(previewSrc()).toBe(previewImage(DEFAULTS, "invoice"));
  });

  it("saves the whole object and shows the saved theme when opened again", async () => {
    const backend = open();
    await screen.findByText("Colours & typography");
    fireEvent.change(textbox("Text colour"), { target: { value: "#333333" } });
    fireEvent.click(card("Elegant"));
    fireEvent.change(textbox("balance due"), { target: { value: "To pay" } });
    fireEvent.click(screen.getByRole("button", { name: "Save changes" }));
    expect(await screen.findByText("Settings saved")).toBeTruthy();
    const saved = {
      ...ThemeChoice({ ...DEFAULTS, text_color: "#333333" }, elegant),
      labels: { balance_due: "To pay" },
    };
    expect(backend.callsOf("set_setting")).toEqual([
      { business_id: 1, key: "theme", value: saved },
    ]);

    fireEvent.click(screen.getByRole("button", { name: "Taxes" }));
    await screen.findByText("Tax rates");
    fireEvent.click(screen.getByRole("button", { name: "Invoice design" }));
    await screen.findByText("Colours & typography");
    expect(card("Elegant").getAttribute("aria-pressed")).toBe("true");
    expect(textbox("Text colour").value).toBe("#333333");
    expect(textbox("balance due").value).toBe("To pay");
  });

  it("keeps the edited object when a save is refused", async () => {
    open(
      {},
      {
        set_setting: () => {
          throw "database error: disk full";
        },
      },
    );
    await screen.findByText("Colours & typography");
    fireEvent.click(card("Elegant"));
    fireEvent.click(screen.getByRole("button", { name: "Save changes" }));
    expect(await screen.findByText("database error: disk full")).toBeTruthy();
    expect(card("Elegant").getAttribute("aria-pressed")).toBe("true");
  });
});
