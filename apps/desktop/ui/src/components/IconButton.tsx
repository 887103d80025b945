import type { ReactNode } from "react";
import { mergeClasses } from "../lib/mergeClasses";
import { Button, type ButtonProps } from "./Button";

export interface IconButtonProps extends Omit<ButtonProps, "children" | "size"> {
  // Names the button for assistive technology and shows as its tooltip.
  label: string;
  icon: ReactNode;
}

// A small ghost button that is only an icon, such as a row's edit or archive action.
export function IconButton({
  label,
  icon,
  variant = "ghost",
  className,
  ...rest
}: IconButtonProps) {
  return (
    <Button
      variant={variant}
      size="icon"
      aria-label={label}
      title={label}
      className={mergeClasses("size-7 [&_svg]:size-3.5", className)}
      {...rest}
    >
      {icon}
    </Button>
  );
}
