import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Card } from "../../components/Card";
import { Field, FieldRow } from "../../components/Field";
import { Form } from "../../components/Form";
import { Input } from "../../components/Input";
import { LoadingBlock } from "../../components/LoadingBlock";
import { Textarea } from "../../components/Textarea";
import { WholeNumberField } from "../../components/WholeNumberField";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { invalidateAllQueries, useCommandQuery } from "../../core/queries";
import type { Business } from "../../core/types";
import { DAYS, wholeNumberReads } from "../../lib/wholeNumber";
import { businessInput } from "./businessInput";
import { SettingsSaveBar } from "./SettingsSaveBar";

export const PATTERN_KINDS = ["invoice", "quote", "credit_note"] as const;
type PatternKind = (typeof PATTERN_KINDS)[number];
type Patterns = Record<PatternKind, string>;

const DEFAULT_PATTERNS: Patterns = {
  invoice: "INV-{####}",
  quote: "QUO-{####}",
  credit_note: "CN-{####}",
};

// The message kinds of the templates, in their order on the page, with their row labels.
const TEMPLATE_KINDS: [kind: string, labelKey: string, label: string][] = [
  ["invoice", "kind.invoice", "Invoice"],
  ["quote", "kind.quote", "Quote"],
  ["credit_note", "kind.credit_note", "Credit note"],
  ["statement", "kind.statement", "Statement"],
  ["reminder", "email.reminder", "Payment reminder"],
];

type Template = { subject?: string; body?: string };
type Templates = Record<string, Template>;

interface Defaults {
  // A stored number (or null) until the user types, then the text as typed.
  payment_terms_days: number | string | null;
  quote_validity_days: number | string | null;
  default_notes: string;
  default_terms: string;
  default_footer: string;
}

function defaultsOf(business: Business): Defaults {
  return {
    payment_terms_days: business.payment_terms_days,
    quote_validity_days: business.quote_validity_days,
    default_notes: business.default_notes ?? "",
    default_terms: business.default_terms ?? "",
    default_footer: business.default_footer ?? "",
  };
}

function patternsOf(settings: Record<string, unknown>): Patterns {
  const patterns = { ...DEFAULT_PATTERNS };
  for (const kind of PATTERN_KINDS) {
    const stored = settings[`numbering.${kind}`];
    if (typeof stored === "string") patterns[kind] = stored;
  }
  return patterns;
}

function templatesOf(settings: Record<string, unknown>): Templates {
  const stored = settings.email_templates;
  return stored && typeof stored === "object" && !Array.isArray(stored)
    ? (stored as Templates)
    : {};
}

// One sample number per kind. Each keystroke asks for all three, and replies may come out
// of order: a kind shows only the reply to its newest call.
function useSamples(patterns: Patterns): Partial<Patterns> {
  const [samples, setSamples] = useState<Partial<Patterns>>({});
  const newest = useRef<Record<string, number>>({});
  useEffect(() => {
    for (const kind of PATTERN_KINDS) {
      const call = (newest.current[kind] ?? 0) + 1;
      newest.current[kind] = call;
      invokeCommand("preview_number", { pattern: patterns[kind] }).then(
        (sample) => {
          if (newest.current[kind] === call) setSamples((old) => ({ ...old, [kind]: sample }));
        },
        () => {},
      );
    }
  }, [patterns]);
  return samples;
}

export function NumberingTab() {
  const { businessId, business } = useApp();
  const settings = useCommandQuery("get_settings", {
    business_id: businessId,
  });
  if (!business || !settings.data) return <LoadingBlock />;
  return (
    <NumberingForm
      settings={settings.data}
      fetchedAt={settings.dataUpdatedAt}
      business={business}
    />
  );
}

interface NumberingFormProps {
  settings: Record<string, unknown>;
  fetchedAt: number;
  business: Business;
}

function NumberingForm({ settings, fetchedAt, business }: NumberingFormProps) {
  const { t } = useTranslation();
  const { businessId, reload, onError } = useApp();
  const [patterns, setPatterns] = useState(() => patternsOf(settings));
  const [templates, setTemplates] = useState(() => templatesOf(settings));
  const [defaults, setDefaults] = useState(() => defaultsOf(business));
  const samples = useSamples(patterns);

  // Every later answer of the query replaces what is on screen, an equal one too.
  const taken = useRef(fetchedAt);
  useEffect(() => {
    if (taken.current === fetchedAt) return;
    taken.current = fetchedAt;
    setPatterns(patternsOf(settings));
    setTemplates(templatesOf(settings));
  }, [fetchedAt, settings]);
  useEffect(() => setDefaults(defaultsOf(business)), [business]);

  const setDefault = (member: keyof Defaults, value: string) =>
    setDefaults((old) => ({ ...old, [member]: value }));
  const setTemplate = (kind: string, member: keyof Template, value: string) =>
    setTemplates((old) => ({ ...old, [kind]: { ...old[kind], [member]: value } }));

  // A day count is a whole number, and the business always has one: an empty field
  // does not read either. A stored null is shown empty and sent back as it is.
  const dayText = (member: "payment_terms_days" | "quote_validity_days") =>
    String(defaults[member] ?? "");
  const dayReads = (member: "payment_terms_days" | "quote_validity_days") =>
    defaults[member] === null || wholeNumberReads(defaults[member], DAYS);
  const daysRead = dayReads("payment_terms_days") && dayReads("quote_validity_days");

  // Each step waits for the one before; the first refusal ends the save, and what was
  // stored before it stays stored.
  const save = async () => {
    if (!daysRead) return;
    try {
      for (const kind of PATTERN_KINDS)
        await invokeCommand("set_setting", {
          business_id: businessId,
          key: `numbering.${kind}`,
          value: patterns[kind],
        });
      await invokeCommand("update_business", {
        business_id: businessId,
        input: businessInput(business, { ...defaults }),
      });
      await invokeCommand("set_setting", {
        business_id: businessId,
        key: "email_templates",
        value: templates,
      });
    } catch (error) {
      onError(error);
      return;
    }
    await reload();
    // A later visit must show what is stored now, not the answer cached before the save.
    invalidateAllQueries();
    toast.success(t("settings.saved", "Settings saved"));
  };

  const kindLabel: Record<PatternKind, string> = {
    invoice: t("kind.invoice", "Invoice"),
    quote: t("kind.quote", "Quote"),
    credit_note: t("kind.credit_note", "Credit note"),
  };
  return (
    <Form className="flex flex-col gap-4">
      <Card title={t("numbering.title", "Document numbers")}>
        <p className="mb-3 text-xs text-muted">
          {t(
            "numbering.hint",
            "Tokens: {YYYY} year, {YY} short year, {MM} month, {####} counter with zero padding (number of # = digits).",
          )}
        </p>
        <FieldRow className="grid-cols-3">
          {PATTERN_KINDS.map((kind) => (
            <Field
              key={kind}
              label={kindLabel[kind]}
              hint={t("common.label_value", "{{label}}: {{value}}", {
                label: t("numbering.next_looks", "Looks like"),
                value: samples[kind] ?? "",
              })}
            >
              <Input
                className="font-mono"
                spellCheck={false}
                value={patterns[kind]}
                onChange={(event) => setPatterns((old) => ({ ...old, [kind]: event.target.value }))}
              />
            </Field>
          ))}
        </FieldRow>
      </Card>

      <Card title={t("numbering.defaults", "Defaults for new documents")}>
        <div className="flex flex-col gap-4">
          <FieldRow>
            <WholeNumberField
              label={t("numbering.terms", "Payment terms (days)")}
              range={DAYS}
              value={dayText("payment_terms_days")}
              onChange={(text) => setDefault("payment_terms_days", text)}
            />
            <WholeNumberField
              label={t("numbering.validity", "Quotes valid for (days)")}
              range={DAYS}
              value={dayText("quote_validity_days")}
              onChange={(text) => setDefault("quote_validity_days", text)}
            />
          </FieldRow>
          <FieldRow>
            <Field label={t("documents.notes", "Notes to customer")}>
              <Textarea
                rows={3}
                value={defaults.default_notes}
                onChange={(event) => setDefault("default_notes", event.target.value)}
              />
            </Field>
            <Field label={t("documents.terms_conditions", "Terms & conditions")}>
              <Textarea
                rows={3}
                value={defaults.default_terms}
                onChange={(event) => setDefault("default_terms", event.target.value)}
              />
            </Field>
          </FieldRow>
          <Field
            label={t("documents.footer", "Footer")}
            hint={t("numbering.footer_hint", "e.g. company registration number, registered office")}
          >
            <Input
              value={defaults.default_footer}
              onChange={(event) => setDefault("default_footer", event.target.value)}
            />
          </Field>
        </div>
      </Card>

      <Card title={t("numbering.email_templates", "Email templates")}>
        <p className="mb-4 text-xs text-muted">
          {t(
            "numbering.email_hint",
            "Placeholders: {customer_name} {business_name} {document_number} {total} {amount_due} {due_date} {valid_until} {period}. Leave empty to use the default text.",
          )}
        </p>
        <div className="flex flex-col gap-4">
          {TEMPLATE_KINDS.map(([kind, labelKey, label]) => {
            const rowLabel = t(labelKey, label);
            return (
              <div key={kind} className="flex gap-3">
                <div className="w-[140px] shrink-0 pt-2 text-[13px] font-medium">{rowLabel}</div>
                <div className="flex min-w-0 flex-1 flex-col gap-2">
                  <Input
                    aria-label={t("common.label_value", "{{label}}: {{value}}", {
                      label: rowLabel,
                      value: t("email.subject", "Subject"),
                    })}
                    placeholder={t("email.subject", "Subject")}
                    value={templates[kind]?.subject ?? ""}
                    onChange={(event) => setTemplate(kind, "subject", event.target.value)}
                  />
                  <Textarea
                    rows={3}
                    aria-label={t("common.label_value", "{{label}}: {{value}}", {
                      label: rowLabel,
                      value: t("email.message", "Message"),
                    })}
                    placeholder={t("email.message", "Message")}
                    value={templates[kind]?.body ?? ""}
                    onChange={(event) => setTemplate(kind, "body", event.target.value)}
                  />
                </div>
              </div>
            );
          })}
        </div>
      </Card>

      <SettingsSaveBar onSave={() => void save()} disabled={!daysRead} />
    </Form>
  );
}
