import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { queryClient } from "../../core/queries";
import { i18n, switchLanguage } from "../../i18n";
import { removeBridge, type FakeCommands, type Faked } from "../../test/fakeBridge";
import { openSettings } from "../../test/settingsBackend";

afterEach(async () => {
  vi.restoreAllMocks();
  cleanup();
  removeBridge();
  queryClient.clear();
  window.location.hash = "";
  document.documentElement.classList.remove("dark");
  await switchLanguage("en");
});

function open<C extends FakeCommands>(
  appSettings: Record<string, unknown> = {},
  overrides: Faked<C> = {} as Faked<C>,
) {
  return openSettings<C>("#/settings?tab=preferences", { appSettings }, overrides);
}

const updatesSwitch = () =>
  screen.getByRole<HTMLButtonElement>("switch", { name: /Check for updates automatically/ });

describe("the preferences tab", () => {
  it.each([
    [{}, "off"],
    [{ auto_update_check: "true" }, "off"],
    [{ auto_update_check: 1 }, "off"],
    [{ auto_update_check: true }, "on"],
  ])("with %j shows the update switch %s", async (settings, state) => {
    open(settings);
    await screen.findByText("Updates");
    expect(updatesSwitch().getAttribute("aria-checked")).toBe(String(state === "on"));
  });

  it("stores the switch as a boolean and shows it once reloaded", async () => {
    const backend = open({ auto_update_check: "true" });
    await screen.findByText("Updates");
    fireEvent.click(updatesSwitch());
    await waitFor(() => expect(updatesSwitch().getAttribute("aria-checked")).toBe("true"));
    expect(backend.callsOf("set_app_setting")).toEqual([{ key: "auto_update_check", value: true }]);
    expect(backend.callsOf("bootstrap")).toHaveLength(2);
  });

  it("shows the detected language without a stored one, and switches on a choice", async () => {
    vi.spyOn(navigator, "language", "get").mockReturnValue("pt-BR");
    const backend = open();
    const language = await screen.findByRole<HTMLSelectElement>("combobox", {
      name: "Idioma do aplicativo",
    });
    expect(language.value).toBe("pt");
    fireEvent.change(language, { target: { value: "es" } });
    await waitFor(() => expect(i18n.language).toBe("es"));
    expect(backend.state.appSettings.ui_language).toBe("es");
    expect(within(document.querySelector("aside")!).getByText("Ajustes")).toBeTruthy();
  });

  it("turns the page dark with no toast", async () => {
    open({ appearance: "light" });
    const theme = await screen.findByRole<HTMLSelectElement>("combobox", { name: "Theme" });
    expect(theme.value).toBe("light");
    fireEvent.change(theme, { target: { value: "dark" } });
    await waitFor(() => expect(document.documentElement.classList.contains("dark")).toBe(true));
    // The page turns dark as the settings load, before the screens render them.
    await waitFor(() => expect(theme.value).toBe("dark"));
    expect(document.querySelector("[data-sonner-toast]")).toBeNull();
  });

  it("keeps the stored choice when storing fails", async () => {
    const backend = open(
      { appearance: "light" },
      {
        set_app_setting: () => {
          throw "database error: disk I/O error";
        },
      },
    );
    const theme = await screen.findByRole<HTMLSelectElement>("combobox", { name: "Theme" });
    fireEvent.change(theme, { target: { value: "dark" } });
    expect(await screen.findByText("database error: disk I/O error")).toBeTruthy();
    expect(theme.value).toBe("light");
    expect(backend.callsOf("bootstrap")).toHaveLength(1);
  });

  it.each([
    [() => null, "You're on the latest version."],
    [
      () => {
        throw "Could not fetch a valid release JSON from the remote";
      },
      "Couldn't check for updates: Could not fetch a valid release JSON from the remote",
    ],
  ])("checks now with the version on view and reports the outcome", async (check, text) => {
    open({}, { "plugin:updater|check": check });
    expect(await screen.findByText("Version 1.0.1")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Check now" }));
    expect(await screen.findByText(text)).toBeTruthy();
  });
});
