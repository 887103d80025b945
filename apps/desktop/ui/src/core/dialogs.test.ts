import { afterEach, describe, expect, it } from "vitest";
import { installBridge, removeBridge } from "../test/fakeBridge";
import { CSV_FILTER, openDialog, saveDialog } from "./dialogs";

afterEach(removeBridge);

describe("the shell's file dialogs", () => {
  it.each([
    ["/home/me/list.csv", "/home/me/list.csv"],
    [null, null],
    ["", null],
    // Only a multiple choice answers with a list, and none is ever asked for.
    [["/a.csv", "/b.csv"], null],
  ])("read the answer %j as %j", async (answer, path) => {
    installBridge({ "plugin:dialog|open": () => answer, "plugin:dialog|save": () => answer });
    expect(await openDialog({ filters: [CSV_FILTER] })).toBe(path);
    expect(await saveDialog("x.csv", [CSV_FILTER])).toBe(path);
  });

  it("send one choice with its filter, a folder choice, and the proposed name", async () => {
    const bridge = installBridge({
      "plugin:dialog|open": () => null,
      "plugin:dialog|save": () => null,
    });
    await openDialog({ filters: [{ name: "CSV", extensions: ["csv", "txt"] }] });
    await openDialog({ directory: true });
    await saveDialog("invoices.csv", [CSV_FILTER]);
    expect(bridge.calls).toEqual([
      {
        cmd: "plugin:dialog|open",
        args: {
          options: { multiple: false, filters: [{ name: "CSV", extensions: ["csv", "txt"] }] },
        },
      },
      { cmd: "plugin:dialog|open", args: { options: { multiple: false, directory: true } } },
      {
        cmd: "plugin:dialog|save",
        args: {
          options: { defaultPath: "invoices.csv", filters: [{ name: "CSV", extensions: ["csv"] }] },
        },
      },
    ]);
  });
});
