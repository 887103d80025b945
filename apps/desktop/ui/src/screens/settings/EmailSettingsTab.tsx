import { useState } from "react";
import { useTranslation } from "react-i18next";
import type { TFunction } from "i18next";
import type { SmtpPreset } from "../../core/types";
import { toast } from "sonner";
import { Button } from "../../components/Button";
import { Card } from "../../components/Card";
import { Checkbox } from "../../components/Checkbox";
import { Field } from "../../components/Field";
import { Form } from "../../components/Form";
import { Input } from "../../components/Input";
import { LoadingBlock } from "../../components/LoadingBlock";
import { Select } from "../../components/Select";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { invalidateAllQueries, useCommandQuery } from "../../core/queries";
import { wholeNumberIn } from "../../lib/wholeNumber";
import { SentEmailLog } from "./SentEmailLog";
import {
  applyPreset,
  presetOf,
  saveToast,
  SECURITY_CHOICES,
  smtpConfig,
  smtpForm,
  testToast,
  type SmtpAnswer,
  type SmtpForm,
} from "./smtp";

// Providers keep their brand names; the catch-all entry is named in the interface language.
function presetName(t: TFunction, preset: SmtpPreset): string {
  return preset.id === "custom" ? t("smtp.other_server", "Other SMTP server") : preset.name;
}

export function EmailSettingsTab() {
  const { businessId, business, ref } = useApp();
  const smtp = useCommandQuery("get_smtp", { business_id: businessId });
  if (!smtp.data) return <LoadingBlock />;
  // Filled afresh whenever the stored settings, the business or the reference data is read anew.
  return (
    <div className="flex flex-col gap-4">
      <EmailSettingsForm
        key={`${smtp.dataUpdatedAt}|${JSON.stringify(business)}|${ref.smtp_presets.length}`}
        answer={smtp.data}
      />
      <SentEmailLog />
    </div>
  );
}

function EmailSettingsForm({ answer }: { answer: SmtpAnswer }) {
  const { t } = useTranslation();
  const { businessId, business, ref, onError } = useApp();
  const presets = ref.smtp_presets;
  const [form, setForm] = useState<SmtpForm>(() => smtpForm(answer.config, business));
  const [preset, setPreset] = useState(() => presetOf(form.host, presets));
  const [password, setPassword] = useState("");
  const [recipient, setRecipient] = useState(business?.email ?? "");
  const [busy, setBusy] = useState<"test" | "save" | null>(null);

  const set = (patch: Partial<SmtpForm>) => setForm((current) => ({ ...current, ...patch }));
  const text = (
    member: "from_name" | "from_email" | "host" | "port" | "username" | "reply_to",
  ) => ({
    value: form[member],
    onChange: (event: { target: { value: string } }) => set({ [member]: event.target.value }),
  });
  const chosen = presets.find((entry) => entry.id === preset);

  // An empty port is the transport's own; any other must be one a server can listen on.
  const portError =
    form.port.trim() !== "" && wholeNumberIn(form.port, 1, 65535) === null
      ? t("smtp.port_range", "Enter a port from 1 to 65535")
      : undefined;
  const portRefused = () => {
    if (portError) toast.error(portError);
    return portError !== undefined;
  };

  const test = async () => {
    if (portRefused()) return;
    setBusy("test");
    try {
      await invokeCommand("test_smtp", {
        business_id: businessId,
        config: smtpConfig(form),
        password: password === "" ? null : password,
        send_to: recipient === "" ? null : recipient,
      });
      toast.success(testToast(t, recipient));
    } catch (error) {
      onError(error);
    } finally {
      setBusy(null);
    }
  };
  const save = async () => {
    if (portRefused()) return;
    setBusy("save");
    try {
      const saved = await invokeCommand("save_smtp", {
        business_id: businessId,
        config: smtpConfig(form),
        password: password === "" ? null : password,
      });
      setPassword("");
      toast.success(saveToast(t, saved.stored_in_keychain));
      // The e-mail dialog and a later visit must see the new settings, not a cached answer.
      void invalidateAllQueries();
    } catch (error) {
      onError(error);
    } finally {
      setBusy(null);
    }
  };

  return (
    <Card title={t("smtp.title", "Send from your own email address")}>
      <Form>
        <p className="text-[13px] text-muted">
          {t(
            "smtp.desc",
            "Tallyvane sends through your mail provider's SMTP server. Customers receive emails from you, and nothing passes through our servers.",
          )}
        </p>
        <div className="mt-4 flex flex-wrap gap-2" data-testid="smtp-presets">
          {presets.map((entry) => (
            <Button
              key={entry.id}
              size="sm"
              variant={entry.id === preset ? "primary" : "secondary"}
              aria-pressed={entry.id === preset}
              onClick={() => {
                setPreset(entry.id);
                setForm((current) => applyPreset(current, entry));
              }}
            >
              {presetName(t, entry)}
            </Button>
          ))}
        </div>
        {chosen?.help && (
          <p className="mt-3 rounded-lg bg-[var(--surface-2)] px-3 py-2 text-xs text-muted">
            {t(`smtp.help_${chosen.id}`, chosen.help)}
          </p>
        )}

        <div className="mt-4 grid grid-cols-6 gap-x-4 gap-y-3">
          <Field label={t("smtp.from_name", "From name")} className="col-span-3">
            <Input {...text("from_name")} />
          </Field>
          <Field label={t("smtp.from_email", "From email")} className="col-span-3">
            <Input type="email" {...text("from_email")} />
          </Field>
          {/* Below the widest windows the server takes a row and the security the room
              that its "STARTTLS (587)" needs. */}
          <Field label={t("smtp.host", "SMTP server")} className="col-span-6 xl:col-span-3">
            <Input placeholder="mail.example.com" {...text("host")} />
          </Field>
          <Field
            label={t("smtp.port", "Port")}
            error={portError}
            className="col-span-2 xl:col-span-1"
          >
            <Input inputMode="numeric" {...text("port")} />
          </Field>
          <Field label={t("smtp.security", "Security")} className="col-span-4 xl:col-span-2">
            <Select
              value={form.security}
              onChange={(event) => set({ security: event.target.value })}
            >
              {SECURITY_CHOICES.map((choice) => (
                <option key={choice.value} value={choice.value}>
                  {"key" in choice ? t(choice.key, choice.label) : choice.label}
                </option>
              ))}
            </Select>
          </Field>
          <Field label={t("smtp.username", "Username")} className="col-span-3">
            <Input {...text("username")} />
          </Field>
          <Field
            label={t("smtp.password", "Password / app password")}
            hint={
              answer.has_password && password === ""
                ? t("smtp.password_saved", "A password is saved. Leave empty to keep it.")
                : undefined
            }
            className="col-span-3"
          >
            <Input
              type="password"
              autoComplete="new-password"
              value={password}
              placeholder={answer.has_password ? "••••••••" : undefined}
              onChange={(event) => setPassword(event.target.value)}
            />
          </Field>
          <Field label={t("smtp.reply_to", "Reply-to (optional)")} className="col-span-3">
            <Input type="email" {...text("reply_to")} />
          </Field>
          <div className="col-span-3 flex items-end pb-2">
            <Checkbox
              checked={form.bcc_self}
              onChange={(bcc_self) => set({ bcc_self })}
              label={t("smtp.bcc_self", "Send me a copy (BCC)")}
            />
          </div>
        </div>

        <div className="mt-5 flex flex-wrap items-center justify-between gap-3 border-t border-app pt-4">
          <div className="flex items-center gap-2">
            <Input
              type="email"
              className="w-60"
              value={recipient}
              placeholder={t("smtp.test_to", "Send test to…")}
              aria-label={t("smtp.test_to", "Send test to…")}
              onChange={(event) => setRecipient(event.target.value)}
              // The address is the test's, not the settings': Enter here tests.
              onKeyDown={(event) => {
                if (event.key !== "Enter") return;
                event.preventDefault();
                if (!event.repeat && busy === null) void test();
              }}
            />
            <Button loading={busy === "test"} onClick={() => void test()}>
              {t("smtp.test", "Test connection")}
            </Button>
          </div>
          <Button
            type="submit"
            variant="primary"
            loading={busy === "save"}
            onClick={() => void save()}
          >
            {t("common.save_changes", "Save changes")}
          </Button>
        </div>
      </Form>
    </Card>
  );
}
