import { FolderOpen, HardDriveDownload, RotateCcw } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Button } from "../../components/Button";
import { Card } from "../../components/Card";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { Field } from "../../components/Field";
import { Form } from "../../components/Form";
import { Input } from "../../components/Input";
import { LoadingBlock } from "../../components/LoadingBlock";
import { Select } from "../../components/Select";
import { Switch } from "../../components/Switch";
import { WholeNumberField } from "../../components/WholeNumberField";
import { useApp } from "../../core/AppProvider";
import { errorText, invokeCommand } from "../../core/bridge";
import type { BackupSettings, BackupConfig as StoredBackupConfig } from "../../core/commands";
import { openDialog } from "../../core/dialogs";
import { invalidateAllQueries, useCommandQuery } from "../../core/queries";
import { mergeClasses } from "../../lib/mergeClasses";
import { navigate } from "../../core/router";
import { formatTimestamp } from "../../lib/format";
import {
  readWholeNumber,
  UP_TO_365,
  wholeNumberReads,
  type WholeNumberRange,
} from "../../lib/wholeNumber";
import { SettingsSaveBar } from "./SettingsSaveBar";

// The settings as the tab edits them.
export interface BackupConfig extends Omit<StoredBackupConfig, "keep"> {
  // A stored number until the user types, then the text as typed.
  keep: number | string;
}

interface BackupReply extends Omit<BackupSettings, "config"> {
  config: BackupConfig;
}

const BACKUP_FILTER = { name: "Tallyvane backup", extensions: ["zip"] };
// How the back end begins a failure that came after the backup was put in place.
const RESTORED_BUT = "The backup was restored, but";
const RECENT_SHOWN = 8;
const DEFAULT_KEEP = 14;

// How many archives a scheduled backup keeps; the back end refuses any other count.
export const KEEP_LAST: WholeNumberRange = UP_TO_365;

// `keep` as `save_backup_config` takes it: a stored number as it is, a typed one as its
// whole number. The form saves only while it reads in KEEP_LAST.
export function keepInput(keep: number | string): number {
  return typeof keep === "number" ? keep : (readWholeNumber(keep) ?? DEFAULT_KEEP);
}

export function kilobytes(bytes: number): string {
  return `${Math.round(bytes / 1024)} KB`;
}

type Running = "save" | "backup" | "restore" | null;

export function BackupsTab() {
  const reply = useCommandQuery("get_backup_config", {});
  if (!reply.data) return <LoadingBlock />;
  return <BackupsForm reply={reply.data} fetchedAt={reply.dataUpdatedAt} />;
}

function BackupsForm({ reply, fetchedAt }: { reply: BackupReply; fetchedAt: number }) {
  const { t } = useTranslation();
  const { boot, reload, onError } = useApp();
  const [config, setConfig] = useState(reply.config);
  const recent = reply.backups.slice(0, RECENT_SHOWN);
  const [running, setRunning] = useState<Running>(null);
  const [waiting, setWaiting] = useState<string | null>(null);

  // A later answer (after a backup, or another screen's write) replaces what the user has
  // not changed; what they chose stays until it is saved or the tab is left. After a save
  // nothing is kept, so the tab shows what was stored.
  const edited = useRef(new Set<keyof BackupConfig>());
  const taken = useRef(fetchedAt);
  useEffect(() => {
    if (taken.current === fetchedAt) return;
    taken.current = fetchedAt;
    setConfig((old) => ({
      ...reply.config,
      ...Object.fromEntries([...edited.current].map((member) => [member, old[member]])),
    }));
  }, [fetchedAt, reply]);

  const set = (change: Partial<BackupConfig>) => {
    for (const member of Object.keys(change)) edited.current.add(member as keyof BackupConfig);
    setConfig((old) => ({ ...old, ...change }));
  };

  // Each long action marks itself while it runs; the mark is cleared whatever the outcome.
  const run = async (mark: Running, action: () => Promise<void>) => {
    setRunning(mark);
    try {
      await action();
    } catch (error) {
      onError(error);
    } finally {
      setRunning(null);
    }
  };

  const chooseFolder = async () => {
    try {
      const folder = await openDialog({ directory: true });
      if (folder) set({ folder });
    } catch (error) {
      onError(error);
    }
  };

  const keepRead = wholeNumberReads(config.keep, KEEP_LAST);
  const save = () => {
    if (!keepRead) return;
    return run("save", async () => {
      await invokeCommand("save_backup_config", {
        config: { ...config, keep: keepInput(config.keep) },
      });
      edited.current.clear();
      await invalidateAllQueries();
      toast.success(t("settings.saved", "Settings saved"));
    });
  };

  const backUpNow = async () => {
    let folder = config.folder;
    if (folder === "") {
      try {
        folder = (await openDialog({ directory: true })) ?? "";
      } catch (error) {
        onError(error);
        return;
      }
      if (folder === "") return;
      // The form shows the folder the archive went to, ready to be saved for the schedule.
      set({ folder });
    }
    await run("backup", async () => {
      const archive = await invokeCommand("backup_now", { folder });
      void invalidateAllQueries();
      toast.success(t("backup.done", "Backup saved"), {
        action: {
          label: t("backup.show", "Show"),
          onClick: () => void invokeCommand("reveal_path", { path: archive }).catch(() => {}),
        },
      });
    });
  };

  const chooseArchive = async () => {
    try {
      const path = await openDialog({ filters: [BACKUP_FILTER] });
      if (path) setWaiting(path);
    } catch (error) {
      onError(error);
    }
  };

  // The books the window shows are the ones now stored: after a restore, and after one
  // that put the backup in place but could not tidy up (the next start does).
  const showRestored = async () => {
    setWaiting(null);
    await reload();
    await invalidateAllQueries();
  };

  const restore = () => {
    const path = waiting;
    if (!path) return;
    return run("restore", async () => {
      let safety: string;
      try {
        safety = await invokeCommand("restore_backup", { path });
      } catch (error) {
        if (errorText(error).startsWith(RESTORED_BUT)) {
          await showRestored();
          navigate("/");
        }
        throw error;
      }
      await showRestored();
      // Where the safety copy is, with a way to it.
      toast.success(
        t("backup.restored", "Backup restored. A safety copy of your previous data was kept."),
        {
          description: safety,
          action: {
            label: t("backup.show", "Show"),
            onClick: () => void invokeCommand("reveal_path", { path: safety }).catch(() => {}),
          },
        },
      );
      navigate("/");
    });
  };

  return (
    <Form className="flex flex-col gap-4">
      <Card title={t("backup.scheduled", "Scheduled backups")}>
        <div className="flex flex-col gap-4">
          <p className="text-[13px] text-muted">
            {t(
              "backup.desc",
              "Save automatic backups to any folder. Point it at your OneDrive, iCloud Drive, Dropbox or Google Drive folder and your cloud sync keeps an off-site copy.",
            )}
          </p>
          <Switch
            checked={config.enabled}
            onChange={(enabled) => set({ enabled })}
            label={t("backup.enable", "Back up automatically")}
          />
          {/* A sixth of the row cuts the longer frequencies: they take two sixths where the
              window is widest, and below it half a row under the folder. */}
          <div className="grid grid-cols-2 items-start gap-x-4 gap-y-3 xl:grid-cols-6">
            <Field label={t("backup.folder", "Backup folder")} className="col-span-2 xl:col-span-3">
              <div className="flex gap-2">
                <Input
                  readOnly
                  value={config.folder}
                  placeholder={t("backup.choose_folder", "Choose a folder…")}
                  onClick={() => void chooseFolder()}
                />
                <Button
                  size="icon"
                  aria-label={t("backup.choose_folder", "Choose a folder…")}
                  title={t("backup.choose_folder", "Choose a folder…")}
                  onClick={() => void chooseFolder()}
                >
                  <FolderOpen aria-hidden className="size-4" />
                </Button>
              </div>
            </Field>
            <Field label={t("backup.frequency", "Frequency")} className="xl:col-span-2">
              <Select
                value={config.frequency}
                onChange={(event) => set({ frequency: event.target.value })}
              >
                <option value="daily">{t("backup.daily", "Daily")}</option>
                <option value="weekly">{t("backup.weekly", "Weekly")}</option>
              </Select>
            </Field>
            <WholeNumberField
              label={t("backup.keep", "Keep last")}
              range={KEEP_LAST}
              value={String(config.keep)}
              onChange={(keep) => set({ keep })}
            />
          </div>
          {config.last_run_at && (
            <p className="text-xs text-muted">
              {t("backup.last", "Last backup: {{when}}", {
                when: formatTimestamp(config.last_run_at),
              })}
              {config.last_error && <span className="text-danger"> — {config.last_error}</span>}
            </p>
          )}
          <SettingsSaveBar
            onSave={() => void save()}
            busy={running === "save"}
            disabled={!keepRead}
          />
        </div>
      </Card>

      <Card title={t("backup.manual", "Backup & restore")}>
        <div className="flex flex-col gap-4">
          <div className="flex flex-wrap gap-2">
            <Button loading={running === "backup"} onClick={() => void backUpNow()}>
              <HardDriveDownload aria-hidden className="size-4" />
              {t("backup.now", "Back up now")}
            </Button>
            <Button onClick={() => void chooseArchive()}>
              <RotateCcw aria-hidden className="size-4" />
              {t("backup.restore", "Restore from backup…")}
            </Button>
            <Button
              variant="ghost"
              onClick={() => void invokeCommand("open_data_folder").catch(() => {})}
            >
              <FolderOpen aria-hidden className="size-4" />
              {t("backup.open_data", "Open data folder")}
            </Button>
          </div>
          <p className="selectable text-xs break-all text-muted">
            {t("backup.data_location", "Your data is stored at: {{p}}", { p: boot.data_dir })}
          </p>
          {reply.backups.length > 0 && (
            <div>
              <h3 className="mb-1.5 text-[11px] font-semibold tracking-wider text-muted uppercase">
                {t("backup.recent", "Recent backups")}
              </h3>
              <ul className="rounded-lg border border-app">
                {recent.map((file, index) => (
                  <li
                    key={file.path}
                    className={mergeClasses(
                      "flex items-center justify-between gap-3 px-3 py-2 text-[13px]",
                      index < recent.length - 1 && "border-b border-app",
                    )}
                  >
                    <span className="truncate font-mono text-xs">{file.name}</span>
                    <span className="flex shrink-0 items-center gap-3">
                      <span className="text-xs text-muted">{kilobytes(file.size)}</span>
                      <Button variant="link" size="sm" onClick={() => setWaiting(file.path)}>
                        {t("backup.restore_this", "Restore")}
                      </Button>
                    </span>
                  </li>
                ))}
              </ul>
            </div>
          )}
        </div>
      </Card>

      <ConfirmDialog
        open={waiting !== null}
        onOpenChange={(open) => !open && setWaiting(null)}
        danger
        title={t("backup.restore_title", "Restore this backup?")}
        description={t(
          "backup.restore_desc",
          "All current data will be replaced with the contents of the backup. A safety copy of your current data is saved first in the data folder.",
        )}
        confirmLabel={t("backup.restore_confirm", "Replace my data")}
        cancelLabel={t("common.cancel", "Cancel")}
        loading={running === "restore"}
        onConfirm={() => void restore()}
      />
    </Form>
  );
}
