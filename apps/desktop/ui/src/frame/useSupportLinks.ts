import { useTranslation } from "react-i18next";
import { SUPPORT } from "../config";
import { invokeCommand } from "../core/bridge";

// A help link that cannot be opened changes nothing and says nothing.
function open(url: string) {
  invokeCommand("open_url", { url }).catch(() => {});
}

export function useSupportLinks() {
  const { t } = useTranslation();
  return {
    chat: () => {
      const text = t("support.message", "Hi! I have a question about Tallyvane.");
      open(`${SUPPORT.chatBaseUrl}${SUPPORT.whatsapp}?text=${encodeURIComponent(text)}`);
    },
    email: () => open(`mailto:${SUPPORT.email}?subject=Tallyvane%20support`),
  };
}
