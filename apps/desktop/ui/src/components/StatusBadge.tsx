import { useTranslation } from "react-i18next";
import { mergeClasses } from "../lib/mergeClasses";
import { Badge, type BadgeColor, type BadgeProps } from "./Badge";

export const STATUS_COLORS: Record<string, BadgeColor> = {
  draft: "gray",
  sent: "blue",
  partial: "amber",
  paid: "green",
  overdue: "red",
  void: "gray",
  accepted: "green",
  declined: "red",
  expired: "amber",
  converted: "violet",
  open: "blue",
  applied: "green",
};

// A status without a translation shows its code.
export function useStatusLabel(): (status: string) => string {
  const { t } = useTranslation();
  return (status) => t(`status.${status}`, status);
}

// In a list's column a label of several words ("Paga em parte") may take two lines, so that
// the smallest window still holds every column of a narrow card.
export function StatusBadge({
  status,
  wraps = false,
  className,
  ...rest
}: Omit<BadgeProps, "color" | "children"> & { status: string; wraps?: boolean }) {
  const label = useStatusLabel();
  return (
    // A list's last column: the support button steps aside from it in the window's corner.
    <Badge
      color={STATUS_COLORS[status] ?? "gray"}
      data-keep-clear
      className={mergeClasses(wraps && "whitespace-normal text-center rounded-lg", className)}
      {...rest}
    >
      {label(status)}
    </Badge>
  );
}
