import { MessageCircle } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useSupportLinks } from "./useSupportLinks";

export function SupportChatButton() {
  const { t } = useTranslation();
  const { chat } = useSupportLinks();
  const label = t("support.whatsapp", "Chat on WhatsApp");
  return (
    <button
      type="button"
      onClick={chat}
      title={label}
      aria-label={label}
      className="fixed right-5 bottom-5 z-40 flex size-11 items-center justify-center rounded-full bg-[#25D366] text-white shadow-lg transition-transform hover:-translate-y-0.5 hover:bg-[#1ebe5a]"
    >
      <MessageCircle className="size-5" />
    </button>
  );
}
