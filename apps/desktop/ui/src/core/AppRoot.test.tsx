import { act, cleanup, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { NO_FIGURES } from "../test/dashboard";
import { boot, business, REF } from "../test/fixtures";
import { installBridge, removeBridge } from "../test/fakeBridge";
import { renderInApp } from "../test/render";
import { AppRoot } from "./AppRoot";
import { queryClient } from "./queries";

function start(hash: string, businesses = [business(1, "Acme Studio")]) {
  window.location.hash = hash;
  installBridge({
    bootstrap: () => boot(businesses),
    reference_data: () => REF,
    dashboard: () => NO_FIGURES,
  });
  renderInApp(<AppRoot />);
}

afterEach(() => {
  cleanup();
  removeBridge();
  queryClient.clear();
  window.location.hash = "";
});

describe("AppRoot", () => {
  it.each(["", "#/invoices", "#/documents/5", "#/onboarding?add=1"])(
    "without a business replaces %j by onboarding, adding no history entry",
    async (hash) => {
      start(hash, []);
      const entries = window.history.length;
      expect(await screen.findByText("Welcome to Tallyvane")).toBeTruthy();
      await act(async () => {});
      expect(window.location.hash).toBe(hash.startsWith("#/onboarding") ? hash : "#/onboarding");
      expect(window.history.length).toBe(entries);
      expect(document.querySelector("aside")).toBeNull();
    },
  );

  it.each([
    ["", "Welcome back"],
    ["#/invoices", "Invoices"],
    ["#/invoices/", "Welcome back"],
    ["#/settings?tab=email", "Settings"],
  ])("shows %j inside the frame as %s", async (hash, title) => {
    start(hash);
    expect(await screen.findByRole("heading", { level: 1, name: title })).toBeTruthy();
    expect(document.querySelector("aside")).not.toBeNull();
    expect(document.getElementById("main-scroll")).not.toBeNull();
  });

  it("shows onboarding alone on its own route even when a business exists", async () => {
    start("#/onboarding?add=1");
    expect(await screen.findByText("Add another business")).toBeTruthy();
    expect(document.querySelector("aside")).toBeNull();
  });
});
