import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/queries";
import { removeBridge, type FakeCommands, type Faked } from "../../test/fakeBridge";
import { openSettings, type SettingsState } from "../../test/settingsBackend";
import { keepInput, kilobytes } from "./BackupsTab";

afterEach(() => {
  toast.dismiss();
  cleanup();
  removeBridge();
  queryClient.clear();
  window.location.hash = "";
});

function open<C extends FakeCommands>(
  start: Partial<SettingsState> = {},
  overrides: Faked<C> = {} as Faked<C>,
) {
  return openSettings<C>("#/settings?tab=backups", start, overrides);
}

const keepField = () => screen.getByRole<HTMLInputElement>("textbox", { name: "Keep last" });
const enableSwitch = () => screen.getByRole("switch", { name: "Back up automatically" });
const archives = (count: number) =>
  Array.from({ length: count }, (_, at) => ({
    name: `tallyvane-backup-${count - at}.zip`,
    path: `/backups/tallyvane-backup-${count - at}.zip`,
    size: 300 + at * 1024,
  }));

describe("the backup figures", () => {
  it.each([
    [14, 14],
    ["30", 30],
    [" 7 ", 7],
    ["400", 400],
    ["\u22123", -3],
  ])("sends a keep of %j as %j", (typed, sent) => {
    expect(keepInput(typed)).toBe(sent);
  });

  it.each([
    [300, "0 KB"],
    [512, "1 KB"],
    [1024 * 1024, "1024 KB"],
  ])("shows %d bytes as %s", (bytes, shown) => {
    expect(kilobytes(bytes)).toBe(shown);
  });
});

describe("the backups tab", () => {
  it("starts from the defaults without a stored configuration", async () => {
    open();
    await screen.findByText("Scheduled backups");
    expect(enableSwitch().getAttribute("aria-checked")).toBe("false");
    expect(screen.getByRole<HTMLInputElement>("textbox", { name: "Backup folder" }).value).toBe("");
    expect(screen.getByRole<HTMLSelectElement>("combobox", { name: "Frequency" }).value).toBe(
      "daily",
    );
    expect(keepField().value).toBe("14");
    expect(screen.queryByText(/Last backup:/)).toBeNull();
    expect(screen.queryByText("Recent backups")).toBeNull();
    expect(screen.getByText("Your data is stored at: /data")).toBeTruthy();
  });

  it("saves the keep and shows what was stored", async () => {
    const backend = open({ archives: { "/backups": [] } });
    await screen.findByText("Scheduled backups");
    fireEvent.change(keepField(), { target: { value: "30" } });
    fireEvent.click(screen.getByRole("button", { name: "Save changes" }));
    expect(await screen.findByText("Settings saved")).toBeTruthy();
    await waitFor(() => expect(backend.callsOf("get_backup_config").length).toBeGreaterThan(1));
    expect(keepField().value).toBe("30");
    expect(backend.callsOf("save_backup_config")[0].config).toMatchObject({ keep: 30 });
  });

  it.each(["-3", "2.5", "400", "0", ""])(
    "refuses a keep of %j with Save disabled, sending nothing",
    async (typed) => {
      const backend = open();
      await screen.findByText("Scheduled backups");
      fireEvent.change(keepField(), { target: { value: typed } });
      expect(screen.getByText("Enter a whole number from 1 to 365")).toBeTruthy();
      const button = screen.getByRole<HTMLButtonElement>("button", { name: "Save changes" });
      expect(button.disabled).toBe(true);
      fireEvent.click(button);
      expect(backend.callsOf("save_backup_config")).toEqual([]);
      expect(keepField().value).toBe(typed);
    },
  );

  it("keeps the switch on when the back end refuses a folder that does not exist", async () => {
    const backend = open();
    await screen.findByText("Scheduled backups");
    fireEvent.click(enableSwitch());
    fireEvent.click(screen.getByRole("button", { name: "Save changes" }));
    expect(
      await screen.findByText("Choose a folder that exists for scheduled backups"),
    ).toBeTruthy();
    expect(enableSwitch().getAttribute("aria-checked")).toBe("true");
    expect(backend.state.backupConfig).toBeNull();
  });

  it("shows the last scheduled run and its error", async () => {
    open({
      backupConfig: { last_run_at: "2026-03-04T09:30:00+00:00", last_error: "File error: full" },
    });
    const line = await screen.findByText(/Last backup:/);
    expect(line.textContent).toMatch(/^Last backup: .*2026.* — File error: full$/);
    expect(within(line).getByText("— File error: full", { exact: false }).className).toMatch(
      /text-danger/,
    );
  });

  it("lists the eight newest archives with their sizes", async () => {
    open({ backupConfig: { folder: "/backups" }, archives: { "/backups": archives(12) } });
    const heading = await screen.findByText("Recent backups");
    const rows = within(heading.parentElement!).getAllByRole("listitem");
    expect(rows).toHaveLength(8);
    expect(rows[0].textContent).toBe("tallyvane-backup-12.zip0 KBRestore");
    expect(rows[7].textContent).toBe("tallyvane-backup-5.zip7 KBRestore");
  });

  it("asks for a folder when none is on screen, and does nothing when cancelled", async () => {
    const backend = open({}, { "plugin:dialog|open": () => null });
    fireEvent.click(await screen.findByRole("button", { name: "Back up now" }));
    await waitFor(() => expect(backend.callsOf("plugin:dialog|open")).toHaveLength(1));
    expect(backend.callsOf("plugin:dialog|open")[0]).toEqual({
      options: { multiple: false, directory: true },
    });
    expect(backend.callsOf("backup_now")).toEqual([]);
  });

  it("backs up into the folder it asked for and shows that folder in the form", async () => {
    const backend = open({ archives: { "/asked": [] } }, { "plugin:dialog|open": () => "/asked" });
    fireEvent.click(await screen.findByRole("button", { name: "Back up now" }));
    expect(await screen.findByText("Backup saved")).toBeTruthy();
    expect(backend.callsOf("backup_now")).toEqual([{ folder: "/asked" }]);
    expect(screen.getByRole<HTMLInputElement>("textbox", { name: "Backup folder" }).value).toBe(
      "/asked",
    );
  });

  it("backs up into a folder chosen but not saved, and offers to show the archive", async () => {
    const backend = open(
      { archives: { "/elsewhere": [] } },
      { "plugin:dialog|open": () => "/elsewhere" },
    );
    fireEvent.click(await screen.findByRole("button", { name: "Choose a folder…" }));
    await waitFor(() =>
      expect(screen.getByRole<HTMLInputElement>("textbox", { name: "Backup folder" }).value).toBe(
        "/elsewhere",
      ),
    );
    fireEvent.click(screen.getByRole("button", { name: "Back up now" }));
    expect(await screen.findByText("Backup saved")).toBeTruthy();
    expect(backend.callsOf("backup_now")).toEqual([{ folder: "/elsewhere" }]);
    expect(backend.state.backupConfig).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Show" }));
    await waitFor(() =>
      expect(backend.callsOf("reveal_path")).toEqual([
        { path: "/elsewhere/tallyvane-backup-1.zip" },
      ]),
    );
    // The answer fetched after the backup leaves the chosen folder on screen, for Save.
    await waitFor(() => expect(backend.callsOf("get_backup_config").length).toBeGreaterThan(1));
    expect(screen.getByRole<HTMLInputElement>("textbox", { name: "Backup folder" }).value).toBe(
      "/elsewhere",
    );
    fireEvent.click(screen.getByRole("button", { name: "Save changes" }));
    expect(await screen.findByText("Settings saved")).toBeTruthy();
    expect(backend.callsOf("save_backup_config")[0].config).toMatchObject({ folder: "/elsewhere" });
  });

  it("restores a listed archive after the confirmation, reloads and opens the dashboard", async () => {
    const backend = open({
      backupConfig: { folder: "/backups" },
      archives: { "/backups": archives(2) },
    });
    fireEvent.click((await screen.findAllByRole("button", { name: "Restore" }))[1]);
    const dialog = await screen.findByRole("dialog", { name: "Restore this backup?" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Replace my data" }));
    expect(
      await screen.findByText("Backup restored. A safety copy of your previous data was kept."),
    ).toBeTruthy();
    // The toast names the safety copy and shows it in the file manager.
    expect(screen.getByText("/data/safety-backups/safety.zip")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Show" }));
    expect(backend.callsOf("reveal_path")).toEqual([{ path: "/data/safety-backups/safety.zip" }]);
    expect(window.location.hash).toBe("#/");
    expect(backend.callsOf("restore_backup")).toEqual([
      { path: "/backups/tallyvane-backup-1.zip" },
    ]);
    expect(backend.callsOf("bootstrap")).toHaveLength(2);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows the restored books when the restore put the backup in place but could not finish", async () => {
    const unfinished =
      "The backup was restored, but the restore could not be finished: File error: Input/output error. Tallyvane finishes it when it next starts";
    const backend = open(
      { backupConfig: { folder: "/backups" }, archives: { "/backups": archives(1) } },
      {
        restore_backup: () => {
          throw unfinished;
        },
      },
    );
    fireEvent.click(await screen.findByRole("button", { name: "Restore" }));
    const dialog = await screen.findByRole("dialog", { name: "Restore this backup?" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Replace my data" }));
    expect(await screen.findByText(unfinished)).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(backend.callsOf("bootstrap")).toHaveLength(2);
    expect(window.location.hash).toBe("#/");
  });

  it("keeps the confirmation open with the same archive when the restore is refused", async () => {
    const backend = open({}, { "plugin:dialog|open": () => "/home/me/notes.txt" });
    fireEvent.click(await screen.findByRole("button", { name: "Restore from backup…" }));
    const dialog = await screen.findByRole("dialog", { name: "Restore this backup?" });
    expect(backend.callsOf("plugin:dialog|open")[0]).toEqual({
      options: { multiple: false, filters: [{ name: "Tallyvane backup", extensions: ["zip"] }] },
    });
    fireEvent.click(within(dialog).getByRole("button", { name: "Replace my data" }));
    expect(await screen.findByText("This file is not a Tallyvane backup")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Replace my data" }));
    await waitFor(() => expect(backend.callsOf("restore_backup")).toHaveLength(2));
    expect(backend.callsOf("restore_backup")[1]).toEqual({ path: "/home/me/notes.txt" });
    expect(window.location.hash).toBe("#/settings?tab=backups");
  });
});
