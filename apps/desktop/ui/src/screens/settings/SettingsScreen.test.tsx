import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/queries";
import type { Business } from "../../core/types";
import { switchLanguage } from "../../i18n";
import { business } from "../../test/fixtures";
import { removeBridge } from "../../test/fakeBridge";
import { openSettings } from "../../test/settingsBackend";
import { businessInput, formFromBusiness } from "./businessInput";

afterEach(async () => {
  cleanup();
  removeBridge();
  queryClient.clear();
  window.location.hash = "";
  await switchLanguage("en");
});

const open = openSettings;

const current = () =>
  [...document.querySelectorAll("#main-scroll nav button[aria-current=page]")].map(
    (button) => button.textContent,
  );
const input = (name: string) => screen.getByRole("textbox", { name }) as HTMLInputElement;
const select = (name: string) => screen.getByRole("combobox", { name }) as HTMLSelectElement;

describe("the settings frame", () => {
  it.each([
    ["#/settings", ["Business"]],
    ["#/settings?tab=", ["Business"]],
    ["#/settings?tab=taxes", ["Taxes"]],
    ["#/settings?tab=nonsense", []],
  ])("at %s highlights %j", async (hash, highlighted) => {
    open(hash);
    await screen.findByRole("heading", { level: 1, name: "Settings" });
    expect(current()).toEqual(highlighted);
    expect(screen.queryByText("Business details") !== null).toBe(highlighted[0] === "Business");
  });

  it("shows no content for a tab that does not exist", async () => {
    open("#/settings?tab=nonsense");
    await screen.findByRole("heading", { level: 1, name: "Settings" });
    const content = document.querySelector("#main-scroll nav")!.nextElementSibling!;
    expect(content.childElementCount).toBe(0);
  });

  it("replaces the history entry when switching tabs", async () => {
    open("#/settings");
    await screen.findByText("Business details");
    const entries = window.history.length;
    for (const name of ["Taxes", "Preferences", "Numbering & defaults"]) {
      fireEvent.click(screen.getByRole("button", { name }));
      await waitFor(() => expect(current()).toEqual([name]));
    }
    expect(window.location.hash).toBe("#/settings?tab=numbering");
    expect(window.history.length).toBe(entries);
  });
});

describe("the business form", () => {
  const stored: Business = {
    ...business(1, "Acme"),
    legal_name: null,
    payment_terms_days: null,
    quote_validity_days: 14,
    date_format: null,
    extra_ids: "not a list" as unknown as unknown[],
  };

  it("turns nulls into empty texts but keeps the day counts, and keeps every member", () => {
    const form = formFromBusiness(stored);
    expect(form).toMatchObject({ legal_name: "", date_format: "", extra_ids: [] });
    expect(Object.keys(form).sort()).toEqual(Object.keys(stored).sort());
    // A null day count keeps what is stored; it must not become "" and then 0.
    expect(businessInput(form)).toMatchObject({
      payment_terms_days: null,
      quote_validity_days: 14,
      legal_name: "",
    });
  });

  it.each([
    [null, null],
    [30, 30],
    // Text that does not read is kept from the save by the form; sent, it keeps what is stored.
    ["", null],
    ["  ", null],
    ["abc", null],
    ["7,5", null],
    ["45", 45],
    ["0", 0],
    ["\u221220", -20],
  ])("sends a day count of %j as %j", (value, sent) => {
    expect(businessInput({ payment_terms_days: value }).payment_terms_days).toBe(sent);
  });
});

describe("the business tab", () => {
  it("saves the whole form, reloads and says so; the sidebar shows the new name", async () => {
    const backend = open("#/settings", {
      businesses: [
        business(1, "Acme", {
          payment_terms_days: 14,
          website: null,
          extra_ids: [{ label: "GSTIN", value: "29ABC" }],
        }),
      ],
    });
    fireEvent.change(await screen.findByRole("textbox", { name: "Business name" }), {
      target: { value: "Acme Books" },
    });
    fireEvent.click(screen.getByRole("button", { name: /Add another number/ }));
    const labels = screen.getAllByRole("textbox", { name: "Label" });
    fireEvent.change(labels[2], { target: { value: "Reg." } });
    fireEvent.click(screen.getByRole("button", { name: "Save changes" }));
    expect(await screen.findByText("Settings saved")).toBeTruthy();
    const [{ input: sent }] = backend.callsOf("update_business");
    expect(sent).toMatchObject({
      id: 1,
      name: "Acme Books",
      website: "",
      payment_terms_days: 14,
      quote_validity_days: 30,
      extra_ids: [
        { label: "GSTIN", value: "29ABC" },
        { label: "Reg.", value: "" },
      ],
    });
    expect(backend.callsOf("bootstrap")).toHaveLength(2);
    expect(within(document.querySelector("aside")!).getByText("Acme Books")).toBeTruthy();
  });

  it("shows a refused save's text and keeps what was typed", async () => {
    open("#/settings");
    fireEvent.change(await screen.findByRole("textbox", { name: "Business name" }), {
      target: { value: "  " },
    });
    fireEvent.click(screen.getByRole("button", { name: "Save changes" }));
    expect(await screen.findByText("Business name is required")).toBeTruthy();
    expect(input("Business name").value).toBe("  ");
  });

  it("sets the locale's date format with the locale, and keeps a date format picked later", async () => {
    open("#/settings", {
      businesses: [business(1, "Acme", { locale: "en-US", date_format: "MMM D, YYYY" })],
    });
    const locale = await screen.findByRole("combobox", { name: "Number & date format" });
    fireEvent.change(locale, { target: { value: "de-DE" } });
    expect(select("Date format on PDFs").value).toBe("DD.MM.YYYY");
    fireEvent.change(select("Date format on PDFs"), { target: { value: "YYYY-MM-DD" } });
    expect(select("Date format on PDFs").value).toBe("YYYY-MM-DD");
    expect(select("Number & date format").value).toBe("de-DE");
  });

  it("puts the stored values back when the back end reports a change", async () => {
    const backend = open("#/settings");
    fireEvent.change(await screen.findByRole("textbox", { name: "Business name" }), {
      target: { value: "Half typed" },
    });
    act(() => backend.emit("data-changed", "recurring"));
    await waitFor(() => expect(input("Business name").value).toBe("Acme Studio"));
  });

  it("shows No logo for a missing file, and a logo chosen through the dialog", async () => {
    const backend = open(
      "#/settings",
      { businesses: [business(1, "Acme", { logo_path: "logos/gone.png" })] },
      { "plugin:dialog|open": () => "/home/me/mark.png" },
    );
    await screen.findByText("No logo");
    expect(screen.queryByRole("button", { name: "Remove" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Upload logo" }));
    const image = (await screen.findByRole("img", { name: "Logo" })) as HTMLImageElement;
    expect(image.src).toBe(`data:image/png;base64,${btoa("/home/me/mark.png")}`);
    expect(backend.callsOf("plugin:dialog|open")).toEqual([
      {
        options: {
          multiple: false,
          filters: [{ name: "Image", extensions: ["png", "jpg", "jpeg", "svg", "webp", "gif"] }],
        },
      },
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    await screen.findByText("No logo");
    expect(backend.callsOf("set_business_logo").map((call) => call.source_path)).toEqual([
      "/home/me/mark.png",
      null,
    ]);
  });

  it("shows the logo the program drew at the screen's pixels, never the stored file", async () => {
    const ratio = Object.getOwnPropertyDescriptor(window, "devicePixelRatio");
    Object.defineProperty(window, "devicePixelRatio", { value: 2, configurable: true });
    try {
      const backend = open("#/settings", {
        businesses: [business(1, "Acme", { logo_path: "logos/business-1-1.gif" })],
        files: { "logos/business-1-1.gif": "data:image/png;base64,ZHJhd24=" },
      });
      const image = (await screen.findByRole("img", { name: "Logo" })) as HTMLImageElement;
      expect(image.src).toBe("data:image/png;base64,ZHJhd24=");
      expect(backend.callsOf("draw_business_logo")).toEqual([
        { business_id: 1, width: 288, height: 128 },
      ]);
      expect(backend.callsOf("read_file_data_url")).toEqual([]);
    } finally {
      if (ratio) Object.defineProperty(window, "devicePixelRatio", ratio);
      else delete (window as { devicePixelRatio?: number }).devicePixelRatio;
    }
  });

  it("offers no archive with one business", async () => {
    open("#/settings");
    await screen.findByText("Business details");
    expect(screen.queryByText("Danger zone")).toBeNull();
  });

  it("archives the active business, makes the first other one active and opens the dashboard", async () => {
    const backend = open("#/settings", {
      businesses: [business(1, "First"), business(2, "Second"), business(3, "Third")],
      appSettings: { active_business_id: 2 },
    });
    fireEvent.click(await screen.findByRole("button", { name: "Archive business" }));
    const dialog = await screen.findByRole("dialog");
    fireEvent.click(within(dialog).getByRole("button", { name: "Archive" }));
    await waitFor(() => expect(window.location.hash).toBe("#/"));
    expect(backend.callsOf("archive_business")).toEqual([{ business_id: 2 }]);
    expect(backend.state.appSettings.active_business_id).toBe(1);
    expect(backend.state.businesses.map((entry) => entry.name)).toEqual(["First", "Third"]);
  });

  it("keeps the archive dialog open with the back end's text when archiving fails", async () => {
    open(
      "#/settings",
      { businesses: [business(1, "First"), business(2, "Second")] },
      {
        archive_business: () => {
          throw "database error: disk full";
        },
      },
    );
    fireEvent.click(await screen.findByRole("button", { name: "Archive business" }));
    fireEvent.click(
      within(await screen.findByRole("dialog")).getByRole("button", { name: "Archive" }),
    );
    expect(await screen.findByText("database error: disk full")).toBeTruthy();
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(window.location.hash).toBe("#/settings");
  });
});
