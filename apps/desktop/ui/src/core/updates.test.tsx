import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { boot, REF } from "../test/fixtures";
import { installBridge, removeBridge } from "../test/fakeBridge";
import type { CallReply } from "./bridge";
import { renderInApp } from "../test/render";
import { useApp } from "./AppProvider";
import { queryClient } from "./queries";
import { checkForUpdates, useAutoUpdateCheck } from "./updates";

afterEach(() => {
  cleanup();
  removeBridge();
  queryClient.clear();
  vi.useRealTimers();
});

let reload: () => Promise<void>;
function Root() {
  useAutoUpdateCheck();
  reload = useApp().reload;
  return <p>ready</p>;
}

function withSetting(
  read: () => unknown,
  check: () => CallReply<"plugin:updater|check"> = () => null,
) {
  return installBridge({
    bootstrap: () => boot([], { auto_update_check: read() }),
    reference_data: () => REF,
    "plugin:updater|check": check,
  });
}

const CHECK_FAILURE = "Could not fetch a valid release JSON from the remote";

function withFailingCheck() {
  return withSetting(
    () => false,
    () => {
      throw CHECK_FAILURE;
    },
  );
}

describe("the automatic check", () => {
  it.each([
    [undefined, 0],
    [false, 0],
    ["true", 0],
    [true, 1],
  ])("with the setting %j checks %i times, 8 s after start", async (value, checks) => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const bridge = withSetting(() => value);
    renderInApp(<Root />);
    await screen.findByText("ready");
    // Under load the effect that sets the timer can still be pending: run it first.
    await act(async () => {});
    act(() => vi.advanceTimersByTime(7900));
    expect(bridge.callsOf("plugin:updater|check")).toHaveLength(0);
    act(() => vi.advanceTimersByTime(200));
    await act(async () => {});
    expect(bridge.callsOf("plugin:updater|check")).toHaveLength(checks);
    act(() => vi.advanceTimersByTime(60000));
    expect(bridge.callsOf("plugin:updater|check")).toHaveLength(checks);
  });

  it("is cancelled when the setting turns off before the timer fires", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let value = true;
    const bridge = withSetting(() => value);
    renderInApp(<Root />);
    await screen.findByText("ready");
    await act(async () => {});
    act(() => vi.advanceTimersByTime(5000));
    value = false;
    await act(() => reload());
    act(() => vi.advanceTimersByTime(10000));
    expect(bridge.callsOf("plugin:updater|check")).toHaveLength(0);
  });

  it("says nothing when the check fails or finds nothing", async () => {
    withFailingCheck();
    renderInApp(<Root />);
    await screen.findByText("ready");
    await act(() => checkForUpdates(false));
    expect(screen.queryByText(/Couldn't check/)).toBeNull();
  });
});

describe("Check now", () => {
  it("reports the latest version", async () => {
    withSetting(() => false);
    renderInApp(<Root />);
    await screen.findByText("ready");
    await act(() => checkForUpdates(true));
    expect(await screen.findByText("You're on the latest version.")).toBeTruthy();
  });

  it("reports a failure with the service's text", async () => {
    withFailingCheck();
    renderInApp(<Root />);
    await screen.findByText("ready");
    await act(() => checkForUpdates(true));
    expect(
      await screen.findByText(
        "Couldn't check for updates: Could not fetch a valid release JSON from the remote",
      ),
    ).toBeTruthy();
  });

  it("offers an update, installs it and restarts; an install failure shows its text unchanged", async () => {
    let installFails = true;
    const bridge = installBridge({
      bootstrap: () => boot([]),
      reference_data: () => REF,
      "plugin:updater|check": () => ({ version: "1.2.0", rid: 4, currentVersion: "1.0.1" }),
      "plugin:updater|download_and_install": () => {
        if (installFails) throw "The signature verification failed";
        return null;
      },
      "plugin:process|restart": () => null,
    });
    renderInApp(<Root />);
    await screen.findByText("ready");
    await act(() => checkForUpdates(false));
    expect(await screen.findByText("Tallyvane 1.2.0 is available")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Install & restart" }));
    expect(await screen.findByText("The signature verification failed")).toBeTruthy();
    expect(bridge.callsOf("plugin:process|restart")).toHaveLength(0);
    // The clicked offer lingers while it animates out; a second offer found before it is
    // gone could be the old one's button, whose click does nothing.
    await waitFor(() =>
      expect(screen.queryByRole("button", { name: "Install & restart" })).toBeNull(),
    );

    installFails = false;
    await act(() => checkForUpdates(true));
    fireEvent.click(await screen.findByRole("button", { name: "Install & restart" }));
    await waitFor(() => expect(bridge.callsOf("plugin:process|restart")).toHaveLength(1));
    expect(bridge.callsOf("plugin:updater|download_and_install").at(-1)).toEqual({ rid: 4 });
  });
});
