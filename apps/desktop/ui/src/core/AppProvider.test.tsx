import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { AppProvider, useApp } from "./AppProvider";

type Handler = (args: Record<string, unknown>) => Promise<unknown>;

function installBridge(commands: Record<string, Handler>) {
  window.__TALLYVANE__ = {
    invoke: (cmd, args) =>
      commands[cmd] ? commands[cmd](args) : Promise.reject(`Command ${cmd} not found`),
    listen: async () => 1,
    unlisten: async () => undefined,
  };
}

function Probe() {
  const { boot, ref } = useApp();
  return (
    <p>
      ready {Object.keys(boot).join(",")} / {Object.keys(ref).join(",")}
    </p>
  );
}

afterEach(() => {
  cleanup();
  delete window.__TALLYVANE__;
});

describe("AppProvider", () => {
  it("shows the spinner until both replies are in, then the screens", async () => {
    let releaseBoot: (value: unknown) => void = () => {};
    installBridge({
      bootstrap: () => new Promise((resolve) => (releaseBoot = resolve)),
      reference_data: async () => ({ currencies: [] }),
    });
    render(
      <AppProvider>
        <Probe />
      </AppProvider>,
    );
    expect(screen.getByRole("status")).toBeTruthy();
    releaseBoot({ businesses: [] });
    expect(await screen.findByText("ready businesses / currencies")).toBeTruthy();
  });

  it.each([
    ["bootstrap", "Command bootstrap not found"],
    ["reference_data", "database error: disk I/O error"],
  ])("shows only the failure screen when %s fails", async (failing, text) => {
    installBridge({
      bootstrap: async () => ({ businesses: [] }),
      reference_data: async () => ({ currencies: [] }),
      [failing]: () => Promise.reject(text),
    });
    render(
      <AppProvider>
        <Probe />
      </AppProvider>,
    );
    expect(await screen.findByText("Tallyvane couldn't start")).toBeTruthy();
    expect(screen.getByText(text).classList.contains("selectable")).toBe(true);
    expect(screen.queryByText(/ready/)).toBeNull();
  });

  it("refuses useApp outside the provider", () => {
    expect(() => render(<Probe />)).toThrow("useApp outside provider");
  });
});
