import type { TFunction } from "i18next";

export interface ActivityEntry {
  action: string;
  detail: string | null;
  at: string;
}

export const SHOWN_ACTIVITY = 12;

// Status changes are stored as "status:sent" and read under "activity.status_sent"; an
// action without a label shows as written, and an e-mail names its recipients.
export function activityLabel(t: TFunction, entry: Pick<ActivityEntry, "action" | "detail">) {
  const label = t(`activity.${entry.action.replace(":", "_")}`, entry.action);
  return entry.action === "emailed" && entry.detail ? `${label} · ${entry.detail}` : label;
}
