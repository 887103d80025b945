import { afterEach, describe, expect, it, vi } from "vitest";
import { CommandError, errorText, invokeCommand, listenEvent } from "./bridge";

function installBridge(invoke: (cmd: string, args: Record<string, unknown>) => Promise<unknown>) {
  const bridge = {
    invoke: vi.fn(invoke),
    listen: vi.fn(async () => 7),
    unlisten: vi.fn(async () => undefined),
  };
  window.__TALLYVANE__ = bridge;
  return bridge;
}

afterEach(() => {
  delete window.__TALLYVANE__;
});

describe("errorText", () => {
  it.each([
    ["a text unchanged", "Command nope not found", "Command nope not found"],
    ["an error by its message", new Error("database error: locked"), "database error: locked"],
    ["an object with a message", { message: "File error: gone" }, "File error: gone"],
    ["an object without a message as JSON", { code: 3, why: "x" }, '{"code":3,"why":"x"}'],
    ["a number as JSON", 42, "42"],
    ["null as JSON", null, "null"],
  ])("gives %s", (_name, failure, expected) => {
    expect(errorText(failure)).toBe(expected);
  });
});

describe("invokeCommand", () => {
  it("sends an empty object when no arguments are given", async () => {
    const bridge = installBridge(async () => ({ ok: true }));
    await expect(invokeCommand("reference_data")).resolves.toEqual({ ok: true });
    expect(bridge.invoke).toHaveBeenCalledWith("reference_data", {});
  });

  it("passes the arguments through unchanged", async () => {
    const bridge = installBridge(async () => null);
    await invokeCommand("list_taxes", { business_id: 3, include_archived: false });
    expect(bridge.invoke).toHaveBeenCalledWith("list_taxes", {
      business_id: 3,
      include_archived: false,
    });
  });

  it("rejects with a CommandError holding the back end's text", async () => {
    installBridge(async () => {
      throw "You can't archive your only business";
    });
    const failure: unknown = await invokeCommand("archive_business", { business_id: 1 }).catch(
      (e: unknown) => e,
    );
    expect(failure).toBeInstanceOf(CommandError);
    expect((failure as CommandError).message).toBe("You can't archive your only business");
  });

  it("rejects clearly when the page runs outside the window", async () => {
    await expect(invokeCommand("bootstrap")).rejects.toThrow("command bridge is missing");
  });
});

describe("listenEvent", () => {
  it("drops the subscription by the event id that listening returned", async () => {
    const bridge = installBridge(async () => null);
    const stop = await listenEvent("data-changed", () => {});
    await stop();
    expect(bridge.unlisten).toHaveBeenCalledWith("data-changed", 7);
  });
});
