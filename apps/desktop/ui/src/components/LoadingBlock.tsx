import { useTranslation } from "react-i18next";
import { Spinner } from "./Spinner";

export function LoadingBlock() {
  const { t } = useTranslation();
  return (
    <div
      className="flex h-40 w-full items-center justify-center"
      role="status"
      aria-label={t("common.loading", "Loading")}
    >
      <Spinner className="size-5" />
    </div>
  );
}
