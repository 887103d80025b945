import { act, cleanup, screen } from "@testing-library/react";
import { useLayoutEffect } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { NO_FIGURES } from "../test/dashboard";
import { boot, business, REF } from "../test/fixtures";
import { installBridge, removeBridge } from "../test/fakeBridge";
import { renderInApp } from "../test/render";
import { AppRoot } from "./AppRoot";
import { queryClient } from "./queries";
import { navigate } from "./router";

// One more route, "/later", whose screen's code is there only once a case hands it over;
// the screen notes where the main area stood scrolled when it was laid out.
const later = vi.hoisted(() => ({
  handOver: (): void => {
    throw new Error("the later screen's code was never asked for");
  },
  scrolledAtLayout: null as number | null,
}));
vi.mock("./routes", async (importOriginal) => {
  const routes = await importOriginal<typeof import("./routes")>();
  const { lazyScreen } = await import("./lazyScreen");
  function LaterScreen() {
    useLayoutEffect(() => {
      later.scrolledAtLayout = document.getElementById("main-scroll")!.scrollTop;
    }, []);
    return <h1>Later screen</h1>;
  }
  const Later = lazyScreen(
    () =>
      new Promise<typeof LaterScreen>((resolve) => (later.handOver = () => resolve(LaterScreen))),
  );
  const row = { pattern: "/later", screen: () => <Later /> };
  return {
    ...routes,
    chooseRoute: (route: Parameters<typeof routes.chooseRoute>[0]) =>
      route.path === row.pattern ? { row, id: NaN, key: "later" } : routes.chooseRoute(route),
  };
});

function start(hash: string, businesses = [business(1, "Acme Studio")]) {
  window.location.hash = hash;
  installBridge({
    bootstrap: () => boot(businesses),
    reference_data: () => REF,
    dashboard: () => NO_FIGURES,
  });
  renderInApp(<AppRoot />);
}

// Moves the hash to `hash` and waits for that change to reach the page: a change the case
// before made can still be on its way.
async function moveTo(
  hash: string,
  move = () => {
    window.location.hash = hash;
  },
) {
  await act(async () => {
    const arrived = new Promise<void>((resolve) => {
      const changed = (event: HashChangeEvent) => {
        if (new URL(event.newURL).hash !== hash) return;
        window.removeEventListener("hashchange", changed);
        resolve();
      };
      window.addEventListener("hashchange", changed);
    });
    move();
    await arrived;
  });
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

  it("keeps the screen on view, where it was scrolled, until the next one's code is there", async () => {
    // Started where the hash already is, so no change of it is still on its way.
    await moveTo("#/");
    start("#/");
    expect(await screen.findByRole("heading", { level: 1, name: "Welcome back" })).toBeTruthy();
    const main = document.getElementById("main-scroll")!;
    main.scrollTop = 300;
    await moveTo("#/later", () => navigate("/later"));
    expect(screen.getByRole("heading", { level: 1, name: "Welcome back" })).toBeTruthy();
    expect(main.scrollTop).toBe(300);
    await act(async () => later.handOver());
    expect(await screen.findByRole("heading", { level: 1, name: "Later screen" })).toBeTruthy();
    expect(screen.queryByRole("heading", { level: 1, name: "Welcome back" })).toBeNull();
    // The next screen starts at the top, already when it is laid out.
    expect(later.scrolledAtLayout).toBe(0);
    expect(main.scrollTop).toBe(0);
  });
});
