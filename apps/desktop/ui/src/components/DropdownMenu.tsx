import * as Menu from "@radix-ui/react-dropdown-menu";
import type { ReactNode } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export interface DropdownMenuProps {
  trigger: ReactNode;
  align?: "start" | "end";
  className?: string;
  children: ReactNode;
}

// `trigger` must be one element that takes a ref and a click handler, such as a Button.
export function DropdownMenu({ trigger, align = "end", className, children }: DropdownMenuProps) {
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
        >
          {children}
        </Menu.Content>
      </Menu.Portal>
    </Menu.Root>
  );
}

export interface MenuItemProps {
  label: ReactNode;
  onSelect?: () => void;
  icon?: ReactNode;
  danger?: boolean;
  disabled?: boolean;
}

export function MenuItem({ label, onSelect, icon, danger, disabled }: MenuItemProps) {
  return (
    <Menu.Item
      disabled={disabled}
      onSelect={onSelect}
      className={mergeClasses(
        "flex cursor-pointer items-center gap-2 rounded-lg px-2.5 py-1.5 text-[13px] outline-none select-none",
        "data-[highlighted]:bg-[var(--surface-2)] data-[disabled]:pointer-events-none data-[disabled]:opacity-40",
        danger && "text-red-600 dark:text-red-400",
      )}
    >
      {icon && <span className="flex size-3.5 shrink-0 items-center text-muted">{icon}</span>}
      <span className="min-w-0 flex-1 truncate">{label}</span>
    </Menu.Item>
  );
}

export function MenuSeparator() {
  return <Menu.Separator className="my-1 h-px bg-[var(--border)]" />;
}
