import type { TextareaHTMLAttributes } from "react";
import { mergeClasses } from "../lib/mergeClasses";
import { FIELD_CLASSES } from "./Input";

export function Textarea({ className, ...rest }: TextareaHTMLAttributes<HTMLTextAreaElement>) {
  return (
    <textarea
      className={mergeClasses(FIELD_CLASSES, "min-h-[72px] resize-y py-2", className)}
      {...rest}
    />
  );
}
