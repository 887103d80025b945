// Build settings of the interface. Each can be set when the page is built
// (VITE_SUPPORT_EMAIL=… npm run build); the values here are the defaults.
const env = import.meta.env;

export interface SupportContact {
  email: string;
  // Digits only, with the country code, as the chat link wants it.
  whatsapp: string;
  // The same number as people read it.
  whatsappDisplay: string;
  // Click-to-chat base address; the number follows it.
  chatBaseUrl: string;
}

export const SUPPORT: SupportContact = {
  email: env.VITE_SUPPORT_EMAIL || "support@tallyvane.app",
  whatsapp: env.VITE_SUPPORT_WHATSAPP || "15550100199",
  whatsappDisplay: env.VITE_SUPPORT_WHATSAPP_DISPLAY || "+1 555 010 0199",
  chatBaseUrl: env.VITE_SUPPORT_CHAT_URL || "https://wa.me/",
};
