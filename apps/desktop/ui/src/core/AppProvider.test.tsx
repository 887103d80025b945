import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { i18n, switchLanguage } from "../i18n";
import { currencyExponent, formatLocale } from "../lib/format";
import { boot, business, REF } from "../test/fixtures";
import { installBridge, removeBridge, type FakeCommands } from "../test/fakeBridge";
import { renderInApp } from "../test/render";
import { reply } from "../test/replies";
import { preloadAppData, useApp, type AppContextValue } from "./AppProvider";
import { CommandError, type CallReply } from "./bridge";
import { askStartupCalls } from "./startupCalls";
import { queryClient, useCommandQuery } from "./queries";

let app: AppContextValue;

type BootReply = CallReply<"bootstrap">;

// The tax rates of the given names: the probe shows their names.
const taxes = (...names: string[]) =>
  reply(
    "list_taxes",
    names.map((name) => ({ name })),
  );

function Probe() {
  app = useApp();
  const { data } = useCommandQuery("list_taxes", { business_id: app.businessId });
  return (
    <p>
      ready {app.business?.name ?? "none"} taxes {data?.map((tax) => tax.name).join(", ") ?? "-"}
    </p>
  );
}

function setSystemDark(dark: boolean) {
  window.matchMedia = ((query: string) => ({ matches: dark && query.includes("dark") })) as never;
}

beforeEach(() => setSystemDark(false));

afterEach(async () => {
  cleanup();
  removeBridge();
  queryClient.clear();
  document.documentElement.classList.remove("dark");
  window.location.hash = "";
  await switchLanguage("en");
});

describe("start-up", () => {
  it("shows the spinner until both replies are in, then the screens", async () => {
    let releaseBoot: (value: BootReply) => void = () => {};
    installBridge({
      bootstrap: () => new Promise((resolve) => (releaseBoot = resolve)),
      reference_data: () => REF,
      list_taxes: () => taxes("0"),
    });
    renderInApp(<Probe />);
    expect(screen.getByRole("status")).toBeTruthy();
    releaseBoot(boot([]));
    expect(await screen.findByText("ready none taxes 0")).toBeTruthy();
  });

  it.each([
    ["bootstrap", "Command bootstrap not found"],
    ["reference_data", "database error: disk I/O error"],
  ] as const)("shows only the failure screen when %s fails", async (failing, text) => {
    const commands: FakeCommands = { bootstrap: () => boot([]), reference_data: () => REF };
    commands[failing] = () => {
      throw text;
    };
    installBridge(commands);
    renderInApp(<Probe />);
    expect(await screen.findByText("Tallyvane couldn't start")).toBeTruthy();
    expect(screen.getByText(text).classList.contains("selectable")).toBe(true);
    expect(screen.queryByText(/ready/)).toBeNull();
  });

  it("shows what start-up could not finish beside the screens", async () => {
    const notice = "Could not finish the interrupted restore: File error: Not a directory.";
    installBridge({
      bootstrap: () => ({ ...boot([]), startup_notice: notice }),
      reference_data: () => REF,
      list_taxes: () => taxes("0"),
    });
    renderInApp(<Probe />);
    expect(await screen.findByText("ready none taxes 0")).toBeTruthy();
    expect(await screen.findByText(notice)).toBeTruthy();
  });

  // A bridge whose bootstrap reply waits until the test releases it.
  function withLateBoot() {
    let release: (value: BootReply) => void = () => {};
    const bridge = installBridge({
      bootstrap: () => new Promise((resolve) => (release = resolve)),
      reference_data: () => REF,
      list_taxes: () => taxes("0"),
    });
    return { bridge, releaseBoot: (value: BootReply) => release(value) };
  }

  it("takes the replies asked for before it mounted, once", async () => {
    const { bridge, releaseBoot } = withLateBoot();
    askStartupCalls();
    renderInApp(<Probe />);
    expect(screen.getByRole("status")).toBeTruthy();
    releaseBoot(boot([]));
    expect(await screen.findByText("ready none taxes 0")).toBeTruthy();
    expect(bridge.callsOf("bootstrap")).toHaveLength(1);
    expect(bridge.callsOf("reference_data")).toHaveLength(1);
    const later = act(() => app.reload());
    releaseBoot(boot([business(1, "One")]));
    await later;
    expect(await screen.findByText(/ready One/)).toBeTruthy();
    expect(bridge.callsOf("bootstrap")).toHaveLength(2);
    expect(bridge.callsOf("reference_data")).toHaveLength(1);
  });

  it.each([
    ["without a notice", undefined],
    ["with what start-up could not finish", "Could not finish the interrupted restore."],
  ])("draws the screens at once from a load done before it mounted, %s", async (_case, notice) => {
    const bridge = installBridge({
      bootstrap: () => ({ ...boot([business(1, "One")]), startup_notice: notice ?? null }),
      reference_data: () => REF,
      list_taxes: () => taxes("0"),
    });
    askStartupCalls();
    await preloadAppData(5000);
    renderInApp(<Probe />);
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.getByText(/ready One/)).toBeTruthy();
    if (notice) expect(await screen.findByText(notice)).toBeTruthy();
    expect(bridge.callsOf("bootstrap")).toHaveLength(1);
    await act(() => app.reload());
    expect(bridge.callsOf("bootstrap")).toHaveLength(2);
    expect(bridge.callsOf("reference_data")).toHaveLength(1);
  });

  it("shows the spinner when the load begun before it mounted is late, then takes that load", async () => {
    const { bridge, releaseBoot } = withLateBoot();
    askStartupCalls();
    await preloadAppData(0);
    renderInApp(<Probe />);
    expect(screen.getByRole("status")).toBeTruthy();
    releaseBoot(boot([]));
    expect(await screen.findByText("ready none taxes 0")).toBeTruthy();
    expect(bridge.callsOf("bootstrap")).toHaveLength(1);
  });

  it("shows the failure of a reply asked for before it mounted", async () => {
    installBridge({
      bootstrap: () => {
        throw "database error: disk I/O error";
      },
      reference_data: () => REF,
    });
    askStartupCalls();
    renderInApp(<Probe />);
    expect(await screen.findByText("database error: disk I/O error")).toBeTruthy();
  });

  it("refuses useApp outside the provider", () => {
    expect(() => render(<Probe />)).toThrow("useApp outside provider");
  });

  it("registers the currency exponents of the reference data", async () => {
    installBridge({
      bootstrap: () => boot([]),
      reference_data: () => REF,
      list_taxes: () => taxes(),
    });
    renderInApp(<Probe />);
    await screen.findByText(/ready/);
    expect(currencyExponent("kwd")).toBe(3);
  });
});

describe("language and appearance", () => {
  it.each([
    ["a stored language", { ui_language: "de" }, "de"],
    ["the detected language for an empty setting", { ui_language: "" }, "en"],
    ["the detected language without a setting", {}, "en"],
    ["a stored code outside the five, shown in English", { ui_language: "it" }, "it"],
  ])("takes %s", async (_case, settings, language) => {
    installBridge({
      bootstrap: () => boot([], settings),
      reference_data: () => REF,
      list_taxes: () => taxes(),
    });
    renderInApp(<Probe />);
    await screen.findByText(/ready/);
    expect(i18n.language).toBe(language);
  });

  it("does not switch when the language is already current", async () => {
    const change = vi.spyOn(i18n, "changeLanguage");
    installBridge({
      bootstrap: () => boot([], { ui_language: "en" }),
      reference_data: () => REF,
      list_taxes: () => taxes(),
    });
    renderInApp(<Probe />);
    await screen.findByText(/ready/);
    expect(change).not.toHaveBeenCalled();
    change.mockRestore();
  });

  it.each([
    ["system", true, true],
    ["system", false, false],
    ["dark", false, true],
    ["light", true, false],
    ["sepia", true, false],
    [undefined, true, true],
  ])(
    "with appearance %j and a dark system %s sets dark: %s",
    async (appearance, systemDark, dark) => {
      setSystemDark(systemDark);
      document.documentElement.classList.toggle("dark", !dark);
      installBridge({
        bootstrap: () => boot([], appearance === undefined ? {} : { appearance }),
        reference_data: () => REF,
        list_taxes: () => taxes(),
      });
      renderInApp(<Probe />);
      await screen.findByText(/ready/);
      expect(document.documentElement.classList.contains("dark")).toBe(dark);
    },
  );
});

describe("the active business", () => {
  it("is the stored one, and its locale formats every figure", async () => {
    const businesses = [business(1, "One"), business(5, "Five", { locale: "de-DE" })];
    installBridge({
      bootstrap: () => boot(businesses, { active_business_id: 5 }),
      reference_data: () => REF,
      list_taxes: () => taxes(),
    });
    renderInApp(<Probe />);
    expect(await screen.findByText(/ready Five/)).toBeTruthy();
    expect(app.businessId).toBe(5);
    expect(formatLocale()).toBe("de-DE");
  });

  it("is none with no business, and the id is 0", async () => {
    installBridge({
      bootstrap: () => boot([]),
      reference_data: () => REF,
      list_taxes: () => taxes(),
    });
    renderInApp(<Probe />);
    await screen.findByText(/ready none/);
    expect(app.businessId).toBe(0);
    expect(app.business).toBeNull();
  });
});

describe("loads after the first", () => {
  function setUp(listTaxes: () => CallReply<"list_taxes"> = () => taxes("t")) {
    const businesses = [business(1, "One"), business(2, "Two")];
    let settings: Record<string, unknown> = { active_business_id: 1 };
    const bridge = installBridge({
      bootstrap: () => boot(businesses, settings),
      reference_data: () => REF,
      list_taxes: listTaxes,
      set_app_setting: (args) => {
        settings = { ...settings, [args.key as string]: args.value };
        return null;
      },
    });
    renderInApp(<Probe />);
    return bridge;
  }

  it("fetch the reference data only once", async () => {
    const bridge = setUp();
    await screen.findByText(/ready One/);
    await act(() => app.reload());
    await act(() => app.reload());
    expect(bridge.callsOf("bootstrap")).toHaveLength(3);
    expect(bridge.callsOf("reference_data")).toHaveLength(1);
  });

  it("run on data-changed, which also refetches what is on screen", async () => {
    let count = 0;
    const bridge = setUp(() => taxes(`v${++count}`));
    await screen.findByText("ready One taxes v1");
    act(() => bridge.emit("data-changed", "recurring"));
    expect(await screen.findByText("ready One taxes v2")).toBeTruthy();
    await waitFor(() => expect(bridge.callsOf("bootstrap")).toHaveLength(2));
  });

  it("do not run on backup-completed, which only refetches", async () => {
    let count = 0;
    const bridge = setUp(() => taxes(`v${++count}`));
    await screen.findByText("ready One taxes v1");
    act(() => bridge.emit("backup-completed"));
    expect(await screen.findByText("ready One taxes v2")).toBeTruthy();
    expect(bridge.callsOf("bootstrap")).toHaveLength(1);
  });

  it("drop both subscriptions when the provider goes away", async () => {
    const bridge = setUp();
    await screen.findByText(/ready/);
    expect(bridge.listeners("data-changed")).toBe(1);
    cleanup();
    await waitFor(() => expect(bridge.listeners("data-changed")).toBe(0));
    expect(bridge.listeners("backup-completed")).toBe(0);
  });

  it("replace the whole interface when one fails", async () => {
    setUp();
    await screen.findByText(/ready/);
    window.__TALLYVANE__ = {
      ...window.__TALLYVANE__!,
      invoke: async () => {
        throw "database error: locked";
      },
    };
    await act(() => app.reload());
    expect(screen.getByText("Tallyvane couldn't start")).toBeTruthy();
    expect(screen.getByText("database error: locked")).toBeTruthy();
    expect(screen.queryByText(/ready/)).toBeNull();
  });
});

describe("switchBusiness", () => {
  it("stores the id as a number, empties the cache, loads again and opens the dashboard", async () => {
    window.location.hash = "#/customers";
    let settings: Record<string, unknown> = { active_business_id: 1 };
    const bridge = installBridge({
      bootstrap: () => boot([business(1, "One"), business(2, "Two")], settings),
      reference_data: () => REF,
      list_taxes: (args) => taxes(`of ${args.business_id}`),
      set_app_setting: (args) => {
        settings = { [args.key as string]: args.value };
        return null;
      },
    });
    renderInApp(<Probe />);
    await screen.findByText("ready One taxes of 1");
    queryClient.setQueryData(["list_items", { business_id: 1 }], ["kept?"]);
    await act(() => app.switchBusiness(2));
    expect(bridge.callsOf("set_app_setting")).toEqual([{ key: "active_business_id", value: 2 }]);
    expect(queryClient.getQueryData(["list_items", { business_id: 1 }])).toBeUndefined();
    expect(window.location.hash).toBe("#/");
    expect(await screen.findByText("ready Two taxes of 2")).toBeTruthy();
  });

  it("changes nothing when the setting cannot be stored", async () => {
    window.location.hash = "#/customers";
    const bridge = installBridge({
      bootstrap: () => boot([business(1, "One"), business(2, "Two")]),
      reference_data: () => REF,
      list_taxes: () => taxes("t"),
      set_app_setting: () => {
        throw "database error: read-only";
      },
    });
    renderInApp(<Probe />);
    await screen.findByText("ready One taxes t");
    const failure = await app.switchBusiness(2).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(CommandError);
    expect((failure as CommandError).message).toBe("database error: read-only");
    expect(bridge.callsOf("bootstrap")).toHaveLength(1);
    expect(queryClient.getQueryData(["list_taxes", { business_id: 1 }])).toEqual(taxes("t"));
    expect(window.location.hash).toBe("#/customers");
  });
});

describe("onError", () => {
  it.each([
    ["a command's text", new CommandError("This customer has documents. Archive them instead.")],
    ["an object without a message as its JSON", { code: 7 }],
  ])("shows %s in an error toast", async (_case, error) => {
    installBridge({
      bootstrap: () => boot([]),
      reference_data: () => REF,
      list_taxes: () => taxes(),
    });
    renderInApp(<Probe />);
    await screen.findByText(/ready/);
    act(() => app.onError(error));
    const text = error instanceof Error ? error.message : JSON.stringify(error);
    expect(await screen.findByText(text)).toBeTruthy();
  });
});
