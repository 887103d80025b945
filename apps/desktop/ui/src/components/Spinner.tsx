import { LoaderCircle, type LucideProps } from "lucide-react";
import { mergeClasses } from "../lib/mergeClasses";

export function Spinner({ className, ...rest }: LucideProps) {
  return (
    <LoaderCircle
      aria-hidden
      className={mergeClasses("size-4 animate-spin text-muted", className)}
      {...rest}
    />
  );
}
