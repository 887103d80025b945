import type { HTMLAttributes } from "react";
import { useTranslation } from "react-i18next";
import { mergeClasses } from "../lib/mergeClasses";
import { Spinner } from "./Spinner";

export function LoadingBlock({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  const { t } = useTranslation();
  return (
    <div
      role="status"
      aria-label={t("common.loading", "Loading")}
      className={mergeClasses("flex h-40 w-full items-center justify-center", className)}
      {...rest}
    >
      <Spinner className="size-5" />
    </div>
  );
}
