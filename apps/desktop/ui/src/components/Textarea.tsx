import type { TextareaHTMLAttributes } from "react";
import { cn } from "../lib/cn";
import { FIELD_CLASSES } from "./Input";

export function Textarea({ className, ...rest }: TextareaHTMLAttributes<HTMLTextAreaElement>) {
  return (
    <textarea className={cn(FIELD_CLASSES, "min-h-[72px] resize-y py-2", className)} {...rest} />
  );
}
