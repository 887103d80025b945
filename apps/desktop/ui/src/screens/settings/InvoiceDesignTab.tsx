import { Check } from "lucide-react";
import { useEffect, useRef, useState, type InputHTMLAttributes } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Card } from "../../components/Card";
import { Field, useFieldControl } from "../../components/Field";
import { Form } from "../../components/Form";
import { Input } from "../../components/Input";
import { LoadingBlock } from "../../components/LoadingBlock";
import { Select } from "../../components/Select";
import { Switch } from "../../components/Switch";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import type { ThemeConfig as ThemeRecord } from "../../core/commands";
import { invalidateAllQueries, useCommandQuery } from "../../core/queries";
import type { ThemePreset } from "../../core/types";
import { mergeClasses } from "../../lib/mergeClasses";
import { SettingsSaveBar } from "./SettingsSaveBar";

// The design as the back end reads it, with the stored members it does not know carried
// along; the tab sends every member, also those the sample preview does not draw.
export interface ThemeConfig extends ThemeRecord {
  [member: string]: unknown;
}

export const CUSTOM_LABEL_KEYS = [
  "invoice",
  "quote",
  "credit_note",
  "bill_to",
  "ship_to",
  "balance_due",
  "notes",
  "terms",
  "payment_details",
] as const;

type SwitchMember = Extract<keyof ThemeRecord, `show_${string}`>;

// The display switches in their order on the page, each with its label key and English text.
const SWITCHES: [member: SwitchMember, key: string, label: string][] = [
  ["show_logo", "design.show_logo", "Show logo"],
  ["show_shipping", "design.show_shipping", "Show shipping address"],
  ["show_item_description", "design.show_desc", "Show item descriptions"],
  ["show_unit", "design.show_unit", "Show unit column"],
  ["show_payment_details", "design.show_payment", "Show payment details"],
  ["show_status_stamp", "design.show_stamp", "PAID / OVERDUE stamp"],
  ["show_page_numbers", "design.show_pages", "Page numbers"],
  ["show_amount_due_meta", "design.show_amount_due", "Amount due in header"],
];

const PREVIEW_DELAY_MS = 200;
const SIX_DIGIT_COLOUR = /^#[0-9a-f]{6}$/i;

// The defaults with every member of the stored theme laid over them; a stored `labels`
// replaces the default one whole.
export function themeConfigFrom(defaults: Record<string, unknown>, stored: unknown): ThemeConfig {
  const over = stored && typeof stored === "object" && !Array.isArray(stored) ? stored : {};
  const config = { ...defaults, ...over } as ThemeConfig;
  if (!config.labels || typeof config.labels !== "object") config.labels = {};
  return config;
}

// A theme card sets the preset's colours and fonts; everything else stays as it is.
export function ThemeChoice(config: ThemeConfig, preset: ThemePreset): ThemeConfig {
  return {
    ...config,
    theme: preset.id,
    primary: preset.primary,
    accent: preset.accent,
    font: preset.font,
    heading_font: preset.heading_font,
  };
}

// The sample's first page drawn with `config`, 200 ms after the last change. Only the
// reply to the newest call replaces the image, and an empty reply keeps the last one.
function usePreview(config: ThemeConfig, kind: string) {
  const { businessId, onError } = useApp();
  const [image, setImage] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const changes = useRef(0);
  const sent = useRef(0);
  useEffect(() => {
    const change = ++changes.current;
    setBusy(true);
    const timer = window.setTimeout(() => {
      const call = ++sent.current;
      invokeCommand("preview_theme", { business_id: businessId, config, kind })
        .then(
          (url) => {
            if (call === sent.current && url) setImage(url);
          },
          (error) => onError(error),
        )
        .finally(() => {
          if (change === changes.current) setBusy(false);
        });
    }, PREVIEW_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [config, kind, businessId, onError]);
  return { image, busy };
}

export function InvoiceDesignTab() {
  const { businessId } = useApp();
  const settings = useCommandQuery("get_settings", {
    business_id: businessId,
  });
  // The object is built once, from an answer that is current: a stale cached one (from
  // before a save) is fetched again first. Later answers leave the open tab's object alone.
  const [start, setStart] = useState<Record<string, unknown> | null>(null);
  const current = settings.data && !(settings.isStale && settings.isFetching);
  useEffect(() => {
    if (start === null && current) setStart(settings.data!);
  }, [start, current, settings.data]);
  if (start === null) return <LoadingBlock />;
  return <DesignForm stored={start.theme} />;
}

function DesignForm({ stored }: { stored: unknown }) {
  const { t } = useTranslation();
  const { ref, businessId, onError } = useApp();
  const [config, setConfig] = useState(() => themeConfigFrom(ref.theme_defaults, stored));
  const [kind, setKind] = useState("invoice");
  const [saving, setSaving] = useState(false);
  const preview = usePreview(config, kind);

  const set = (change: Partial<ThemeConfig>) => setConfig((old) => ({ ...old, ...change }));
  const setLabel = (key: string, text: string) =>
    setConfig((old) => ({ ...old, labels: { ...old.labels, [key]: text } }));

  const save = async () => {
    setSaving(true);
    try {
      await invokeCommand("set_setting", { business_id: businessId, key: "theme", value: config });
      // A later visit builds from what is stored now, not from the answer before the save.
      void invalidateAllQueries();
      toast.success(t("settings.saved", "Settings saved"));
    } catch (error) {
      onError(error);
    } finally {
      setSaving(false);
    }
  };

  const colour = (member: "primary" | "accent" | "text_color", labelKey: string, label: string) => (
    <Field label={t(labelKey, label)}>
      <ColourInput value={config[member]} onChange={(value) => set({ [member]: value })} />
    </Field>
  );
  const fontSelect = (member: "font" | "heading_font", labelKey: string, label: string) => (
    <Field label={t(labelKey, label)}>
      <Select value={config[member]} onChange={(event) => set({ [member]: event.target.value })}>
        {!ref.fonts.includes(config[member]) && (
          <option value={config[member]}>{config[member]}</option>
        )}
        {ref.fonts.map((font) => (
          <option key={font} value={font}>
            {font}
          </option>
        ))}
      </Select>
    </Field>
  );

  return (
    // Beside the form the preview leaves it too little room below the widest windows: there
    // the preview follows the form.
    <Form className="flex flex-col gap-4 xl:flex-row xl:items-start">
      <div className="flex min-w-0 flex-1 flex-col gap-4">
        <Card title={t("design.theme", "Theme")}>
          <div className="grid grid-cols-2 gap-3 2xl:grid-cols-4">
            {ref.themes.map((preset) => (
              <ThemeCard
                key={preset.id}
                preset={preset}
                chosen={preset.id === config.theme}
                onChoose={() => setConfig((old) => ThemeChoice(old, preset))}
              />
            ))}
          </div>
        </Card>

        <Card title={t("design.style", "Colours & typography")}>
          <div className="grid grid-cols-2 gap-4 2xl:grid-cols-3">
            {colour("primary", "design.primary", "Primary colour")}
            {colour("accent", "design.accent", "Accent colour")}
            {colour("text_color", "design.text", "Text colour")}
            {fontSelect("font", "design.font", "Body font")}
            {fontSelect("heading_font", "design.heading_font", "Heading font")}
            <Field label={t("design.size", "Text size ({{n}} pt)", { n: config.size })}>
              <Range
                min={8}
                max={12}
                step={0.5}
                value={config.size}
                onChange={(event) => set({ size: Number(event.target.value) })}
              />
            </Field>
          </div>
        </Card>

        <Card title={t("design.layout", "Layout")}>
          <div className="flex flex-col gap-4">
            <div className="grid grid-cols-2 gap-4 2xl:grid-cols-3">
              <Field label={t("design.paper", "Paper size")}>
                <Select
                  value={config.paper}
                  onChange={(event) => set({ paper: event.target.value })}
                >
                  <option value="a4">A4</option>
                  <option value="us-letter">US Letter</option>
                </Select>
              </Field>
              <Field label={t("design.margins", "Margins")}>
                <Select
                  value={config.margin}
                  onChange={(event) => set({ margin: event.target.value })}
                >
                  <option value="narrow">{t("design.narrow", "Narrow")}</option>
                  <option value="normal">{t("design.normal", "Normal")}</option>
                  <option value="wide">{t("design.wide", "Wide")}</option>
                </Select>
              </Field>
              <Field
                label={t("design.logo_size", "Logo height ({{n}} mm)", { n: config.logo_height })}
              >
                <Range
                  min={8}
                  max={36}
                  step={1}
                  value={config.logo_height}
                  onChange={(event) => set({ logo_height: Number(event.target.value) })}
                />
              </Field>
              {/* Its first choice is a sentence: it takes two columns. */}
              <Field label={t("design.tax_column", "Tax column")} className="col-span-2">
                <Select
                  value={config.tax_column}
                  onChange={(event) => set({ tax_column: event.target.value })}
                >
                  <option value="auto">
                    {t("design.tax_auto", "When lines have different taxes")}
                  </option>
                  <option value="always">{t("design.always", "Always")}</option>
                  <option value="never">{t("design.never", "Never")}</option>
                </Select>
              </Field>
            </div>
            <div className="grid grid-cols-1 gap-x-6 gap-y-3 2xl:grid-cols-2">
              {SWITCHES.map(([member, key, label]) => (
                <Switch
                  key={member}
                  checked={config[member] === true}
                  onChange={(checked) => set({ [member]: checked })}
                  label={t(key, label)}
                />
              ))}
            </div>
          </div>
        </Card>

        <Card title={t("design.labels", "Custom labels")}>
          <p className="mb-3 text-xs text-muted">
            {t(
              "design.labels_hint",
              "Rename headings on your PDFs, e.g. “Tax Invoice” instead of “Invoice”. Leave empty for the default (translated automatically).",
            )}
          </p>
          <div className="grid grid-cols-2 gap-4 2xl:grid-cols-3">
            {CUSTOM_LABEL_KEYS.map((key) => (
              <Field key={key} label={key.replaceAll("_", " ")}>
                <Input
                  value={config.labels[key] ?? ""}
                  onChange={(event) => setLabel(key, event.target.value)}
                />
              </Field>
            ))}
          </div>
        </Card>

        <SettingsSaveBar onSave={() => void save()} busy={saving} />
      </div>

      <aside className="flex flex-col gap-3 xl:sticky xl:top-0 xl:w-[clamp(280px,32%,400px)] xl:shrink-0 2xl:w-[500px]">
        <div className="flex items-center justify-between gap-3">
          <h2 className="text-[13px] font-semibold">{t("design.preview", "Preview")}</h2>
          {/* The kit's select fills its box: the box takes the width, so the arrow sits inside. */}
          <div className="w-40">
            <Select
              aria-label={t("design.preview", "Preview")}
              value={kind}
              onChange={(event) => setKind(event.target.value)}
            >
              <option value="invoice">{t("kind.invoice", "Invoice")}</option>
              <option value="quote">{t("kind.quote", "Quote")}</option>
              <option value="credit_note">{t("kind.credit_note", "Credit note")}</option>
              <option value="statement">{t("kind.statement", "Statement")}</option>
            </Select>
          </div>
        </div>
        {preview.image ? (
          <img
            src={preview.image}
            alt={t("design.preview", "Preview")}
            data-testid="theme-preview"
            className={mergeClasses(
              "w-full border border-app bg-white shadow-md transition-opacity",
              preview.busy && "opacity-70",
            )}
          />
        ) : (
          <LoadingBlock />
        )}
        <p className="text-xs text-muted">
          {t(
            "design.preview_note",
            "Sample data with your business details. PDFs render identically on every computer.",
          )}
        </p>
      </aside>
    </Form>
  );
}

interface ThemeCardProps {
  preset: ThemePreset;
  chosen: boolean;
  onChoose: () => void;
}

function ThemeCard({ preset, chosen, onChoose }: ThemeCardProps) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      aria-pressed={chosen}
      onClick={onChoose}
      className={mergeClasses(
        "relative flex flex-col gap-1.5 rounded-lg border p-3 text-left",
        "focus-visible:ring-2 focus-visible:ring-brand-500/40 focus-visible:outline-none",
        chosen
          ? "border-brand-500 ring-2 ring-brand-500/30"
          : "border-app hover:bg-[var(--surface-2)]",
      )}
    >
      {chosen && (
        <Check
          aria-hidden
          className="absolute top-2 right-2 size-4 text-brand-600 dark:text-brand-300"
        />
      )}
      <span className="flex gap-1">
        {/* A ring keeps a near-black colour visible on the dark card. */}
        <span
          className="size-3.5 rounded-full ring-1 ring-black/10 dark:ring-white/30"
          style={{ background: preset.primary }}
        />
        <span
          className="size-3.5 rounded-full ring-1 ring-black/10 dark:ring-white/30"
          style={{ background: preset.accent }}
        />
      </span>
      <span className="text-[13px] font-bold">{preset.name}</span>
      {/* Whole, however many lines a language takes: a cut description says nothing. */}
      <span className="text-xs text-muted">{t(`theme.${preset.id}`, preset.description)}</span>
    </button>
  );
}

// The platform's colour picker beside a text field, both writing the same text; the text
// takes anything, so an unfinished colour reaches the preview as typed.
function ColourInput({ value, onChange }: { value: string; onChange: (value: string) => void }) {
  return (
    <div className="flex gap-2">
      <input
        type="color"
        tabIndex={-1}
        aria-hidden
        value={SIX_DIGIT_COLOUR.test(value) ? value.toLowerCase() : "#000000"}
        onChange={(event) => onChange(event.target.value)}
        className="h-[34px] w-10 shrink-0 cursor-pointer rounded-md border border-app bg-transparent p-0.5"
      />
      <Input
        className="font-mono"
        spellCheck={false}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}

// The platform's range input, named by its field.
function Range(props: InputHTMLAttributes<HTMLInputElement>) {
  const field = useFieldControl();
  return (
    <input
      type="range"
      {...field}
      {...props}
      className="h-[34px] w-full cursor-pointer accent-brand-600"
    />
  );
}
