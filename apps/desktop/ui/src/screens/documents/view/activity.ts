import type { TFunction } from "i18next";
import type { ActivityEntry } from "../../../core/commands";

// An entry of a document's activity, declared by the back end.
export type { ActivityEntry };

export const SHOWN_ACTIVITY = 12;

// Status changes are stored as "status:sent" and read under "activity.status_sent"; an
// action without a label shows as written, and an e-mail names its recipients.
export function activityLabel(t: TFunction, entry: Pick<ActivityEntry, "action" | "detail">) {
  const label = t(`activity.${entry.action.replace(":", "_")}`, entry.action);
  return entry.action === "emailed" && entry.detail ? `${label} · ${entry.detail}` : label;
}
