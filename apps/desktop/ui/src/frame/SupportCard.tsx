import { Mail, MessageCircle } from "lucide-react";
import { useTranslation } from "react-i18next";
import { SUPPORT } from "../config";
import { Button } from "../components/Button";
import { Card } from "../components/Card";
import { useSupportLinks } from "./useSupportLinks";

export function SupportCard() {
  const { t } = useTranslation();
  const { chat, email } = useSupportLinks();
  return (
    <Card title={t("support.title", "Help & support")}>
      <p className="mb-3 text-[13px] text-muted">
        {t(
          "support.desc",
          "Questions, bugs or feature requests? Get in touch — we usually reply within a day.",
        )}
      </p>
      <div className="flex flex-wrap gap-2">
        <Button
          className="bg-[#25D366] text-white hover:bg-[#1ebe5a]"
          variant="ghost"
          onClick={chat}
        >
          <MessageCircle className="size-4" />
          {t("support.whatsapp", "Chat on WhatsApp")} · {SUPPORT.whatsappDisplay}
        </Button>
        <Button variant="secondary" onClick={email}>
          <Mail className="size-4" />
          {SUPPORT.email}
        </Button>
      </div>
    </Card>
  );
}
