import { useEffect } from "react";
import { toast } from "sonner";
import { i18n } from "../i18n";
import { errorText, invokeCommand } from "./bridge";
import { useApp } from "./AppProvider";

interface PendingUpdate {
  version: string;
  rid: number;
}

const AUTO_CHECK_DELAY_MS = 8000;

async function installAndRestart(update: PendingUpdate): Promise<void> {
  const loading = toast.loading(i18n.t("updates.downloading", "Downloading update…"));
  try {
    await invokeCommand("plugin:updater|download_and_install", { rid: update.rid });
    toast.dismiss(loading);
    await invokeCommand("plugin:process|restart");
  } catch (error) {
    toast.dismiss(loading);
    toast.error(errorText(error));
  }
}

// One check; `report` says whether "no update" and failures are shown (they are for "Check now").
export async function checkForUpdates(report: boolean): Promise<void> {
  let update: PendingUpdate | null;
  try {
    update = await invokeCommand("plugin:updater|check");
  } catch (error) {
    if (report) {
      toast.error(
        i18n.t("updates.failed", "Couldn't check for updates: {{e}}", { e: errorText(error) }),
      );
    }
    return;
  }
  if (!update) {
    if (report) toast.success(i18n.t("updates.latest", "You're on the latest version."));
    return;
  }
  toast(i18n.t("updates.available", "Tallyvane {{v}} is available", { v: update.version }), {
    duration: Infinity,
    action: {
      label: i18n.t("updates.install", "Install & restart"),
      onClick: () => void installAndRestart(update),
    },
  });
}

// One check 8 s after the setting is (or becomes) exactly true; none when it turns off first.
export function useAutoUpdateCheck(): void {
  const { boot } = useApp();
  const enabled = boot.app_settings?.auto_update_check === true;
  useEffect(() => {
    if (!enabled) return;
    const timer = window.setTimeout(() => void checkForUpdates(false), AUTO_CHECK_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [enabled]);
}
