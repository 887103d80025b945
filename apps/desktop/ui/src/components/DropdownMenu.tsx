import * as Menu from "@radix-ui/react-dropdown-menu";
import { MoreHorizontal } from "lucide-react";
import type { ComponentPropsWithoutRef, ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { mergeClasses } from "../lib/mergeClasses";
import { Button } from "./Button";

export interface DropdownMenuProps extends Omit<
  ComponentPropsWithoutRef<typeof Menu.Content>,
  "align"
> {
  trigger: ReactNode;
  align?: "start" | "end";
}

// `trigger` must be one element that takes a ref and a click handler, such as a Button.
export function DropdownMenu({
  trigger,
  align = "end",
  className,
  children,
  ...rest
}: DropdownMenuProps) {
  return (
    <Menu.Root modal={false}>
      <Menu.Trigger asChild>{trigger}</Menu.Trigger>
      <Menu.Portal>
        <Menu.Content
          align={align}
          sideOffset={4}
          className={mergeClasses(
            "surface z-50 min-w-[190px] rounded-xl border border-app p-1 shadow-lg",
            className,
          )}
          {...rest}
        >
          {children}
        </Menu.Content>
      </Menu.Portal>
    </Menu.Root>
  );
}

// A header's More menu: its items behind one icon button named "More actions".
export function MoreMenu({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  return (
    <DropdownMenu
      trigger={
        <Button size="icon" aria-label={t("common.more", "More actions")}>
          <MoreHorizontal aria-hidden className="size-4" />
        </Button>
      }
    >
      {children}
    </DropdownMenu>
  );
}

export interface MenuItemProps extends Omit<
  ComponentPropsWithoutRef<typeof Menu.Item>,
  "onSelect" | "children"
> {
  label: ReactNode;
  onSelect?: () => void;
  icon?: ReactNode;
  danger?: boolean;
}

export function MenuItem({ label, onSelect, icon, danger, className, ...rest }: MenuItemProps) {
  return (
    <Menu.Item
      onSelect={onSelect}
      className={mergeClasses(
        "flex cursor-pointer items-center gap-2 rounded-lg px-2.5 py-1.5 text-[13px] outline-none select-none",
        "data-[highlighted]:bg-[var(--surface-2)] data-[disabled]:pointer-events-none data-[disabled]:opacity-40",
        danger && "text-danger",
        className,
      )}
      {...rest}
    >
      {icon && <span className="flex size-3.5 shrink-0 items-center text-muted">{icon}</span>}
      <span className="min-w-0 flex-1 truncate">{label}</span>
    </Menu.Item>
  );
}

export function MenuSeparator({
  className,
  ...rest
}: ComponentPropsWithoutRef<typeof Menu.Separator>) {
  return (
    <Menu.Separator className={mergeClasses("my-1 h-px bg-[var(--border)]", className)} {...rest} />
  );
}
