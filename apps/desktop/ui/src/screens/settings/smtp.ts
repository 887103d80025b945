import type { TFunction } from "i18next";
import type { SmtpConfig } from "../../core/commands";
import type { Business, SmtpPreset } from "../../core/types";

// A business's SMTP settings as get_smtp and save_smtp carry them (never the password),
// declared by the back end's field lists.
export type { SmtpAnswer, SmtpConfig } from "../../core/commands";

// The form: the port as typed, the reply-to as a text.
export interface SmtpForm extends Omit<SmtpConfig, "port" | "reply_to"> {
  port: string;
  reply_to: string;
}

export const SECURITY_CHOICES = [
  { value: "starttls", label: "STARTTLS (587)" },
  { value: "tls", label: "SSL/TLS (465)" },
  { value: "none", key: "smtp.none", label: "None (not recommended)" },
] as const;

export function smtpForm(stored: SmtpConfig | null, business: Business | null): SmtpForm {
  if (stored)
    return {
      ...stored,
      port: String(stored.port),
      reply_to: stored.reply_to ?? "",
      bcc_self: Boolean(stored.bcc_self),
    };
  return {
    host: "",
    port: "587",
    security: "starttls",
    username: business?.email ?? "",
    from_name: business?.name ?? "",
    from_email: business?.email ?? "",
    reply_to: "",
    bcc_self: false,
  };
}

// The preset whose host is the form's, else "custom" for a host of the user's own, else
// "gmail" while there is no host at all.
export function presetOf(host: string, presets: readonly SmtpPreset[]): string {
  const match = presets.find((preset) => preset.host !== "" && preset.host === host);
  if (match) return match.id;
  return host !== "" ? "custom" : "gmail";
}

// A preset with a host puts in its server; "custom" keeps what is there.
export function applyPreset(form: SmtpForm, preset: SmtpPreset): SmtpForm {
  if (!preset.host) return form;
  return { ...form, host: preset.host, port: String(preset.port), security: preset.security };
}

// The port as the number its text reads as: an empty field is 0, which the transport
// takes for 587; anything else goes as it reads, for the back end to judge.
export function smtpConfig(form: SmtpForm): SmtpConfig {
  return { ...form, port: form.port.trim() === "" ? 0 : Number(form.port) };
}

export function testToast(t: TFunction, recipient: string): string {
  return recipient !== ""
    ? t("smtp.test_sent", "Connected! A test email was sent to {{to}}.", { to: recipient })
    : t("smtp.test_ok", "Connected successfully.");
}

export function saveToast(t: TFunction, storedInKeychain: boolean): string {
  return storedInKeychain
    ? t("smtp.saved", "Email settings saved. Your password is stored in your system keychain.")
    : t(
        "smtp.saved_db",
        "Email settings saved. No system keychain was available, so the password is kept only until you close Tallyvane.",
      );
}
