import { useTranslation } from "react-i18next";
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

export function StatusBadge({
  status,
  ...rest
}: Omit<BadgeProps, "color" | "children"> & { status: string }) {
  const label = useStatusLabel();
  return (
    // A list's last column: the support button steps aside from it in the window's corner.
    <Badge color={STATUS_COLORS[status] ?? "gray"} data-keep-clear {...rest}>
      {label(status)}
    </Badge>
  );
}
