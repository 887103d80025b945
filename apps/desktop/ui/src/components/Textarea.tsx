import type { ComponentPropsWithRef } from "react";
import { mergeClasses } from "../lib/mergeClasses";
import { useFieldControl } from "./Field";
import { FIELD_CLASSES } from "./Input";

export function Textarea({ className, ...rest }: ComponentPropsWithRef<"textarea">) {
  const field = useFieldControl();
  return (
    <textarea
      className={mergeClasses(FIELD_CLASSES, "min-h-[72px] resize-y py-2", className)}
      {...field}
      {...rest}
      id={field.id ?? rest.id}
    />
  );
}
