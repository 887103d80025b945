import { createElement } from "react";
import { AppRoot } from "../core/AppRoot";
import type {
  BackupConfig,
  BackupFile,
  BusinessRow,
  TaxRateRow,
  ThemeConfig,
} from "../core/commands";
import { installCommands, type FakeBridge, type FakeCommands, type Faked } from "./fakeBridge";
import { boot, business, REF } from "./fixtures";
import { renderInApp } from "./render";
import { reply } from "./replies";

export interface SettingsState {
  businesses: BusinessRow[];
  appSettings: Record<string, unknown>;
  // Per business id: the settings object that get_settings returns.
  settings: Record<number, Record<string, unknown>>;
  // Listed in order, those not archived.
  taxes: (Omit<TaxRateRow, "sort" | "archived_at"> & { archived: boolean })[];
  // Logo files by their path under files/.
  files: Record<string, string>;
  backupConfig: Partial<BackupConfig> | null;
  // Archives by folder, newest first.
  archives: Record<string, BackupFile[]>;
}

export interface SettingsBackend extends FakeBridge {
  state: SettingsState;
}

const DAY_COUNTS = ["payment_terms_days", "quote_validity_days"];
const KEPT_WHEN_BLANK = ["date_format", "price_mode", "tax_rounding"];

// The reference data with the design's presets, fonts and defaults.
export const DESIGN_REF = {
  ...REF,
  fonts: ["Inter", "Poppins", "IBM Plex Serif", "Lato", "Noto Sans"],
  themes: [
    {
      id: "classic",
      name: "Classic",
      description: "Timeless layout with a coloured rule and tinted table header.",
      primary: "#1e40af",
      accent: "#0ea5e9",
      font: "Inter",
      heading_font: "Inter",
    },
    {
      id: "modern",
      name: "Modern",
      description: "Full-width colour band header with striped rows.",
      primary: "#0f766e",
      accent: "#14b8a6",
      font: "Inter",
      heading_font: "Poppins",
    },
    {
      id: "elegant",
      name: "Elegant",
      description: "Centred serif letterhead with fine double rules.",
      primary: "#7c2d12",
      accent: "#a16207",
      font: "IBM Plex Serif",
      heading_font: "IBM Plex Serif",
    },
  ],
  theme_defaults: {
    theme: "classic",
    primary: "#1e40af",
    accent: "#0ea5e9",
    text_color: "#1f2937",
    font: "Inter",
    heading_font: "Inter",
    size: 10,
    paper: "a4",
    margin: "normal",
    logo_height: 16,
    show_logo: true,
    show_shipping: true,
    show_item_description: true,
    tax_column: "auto",
    show_unit: false,
    show_payment_details: true,
    show_status_stamp: true,
    show_page_numbers: true,
    show_amount_due_meta: true,
    labels: {},
  } satisfies ThemeConfig,
};

// The image the preview gives: the members the tests look at, readable from its text.
export function previewImage(config: ThemeConfig, kind?: string | null): string {
  return `data:image/png;base64,${btoa(JSON.stringify([kind, config.theme, config.size]))}`;
}

// The sample number the back end gives for the counter 42 (on a fixed day).
export function sampleNumber(pattern: string): string {
  return pattern
    .replaceAll("{YYYY}", "2026")
    .replaceAll("{YY}", "26")
    .replaceAll("{MM}", "03")
    .replaceAll("{DD}", "04")
    .replaceAll("{N}", "42")
    .replace(/\{(#+)\}/g, (_, hashes: string) => "42".padStart(hashes.length, "0"));
}

// The settings commands over state held in memory, with the back end's checks; `overrides`
// replace single commands.
export function settingsBackend<C extends FakeCommands = FakeCommands>(
  start: Partial<SettingsState> = {},
  overrides: Faked<C> = {} as Faked<C>,
): SettingsBackend {
  const state: SettingsState = {
    businesses: [business(1, "Acme Studio")],
    appSettings: {},
    settings: {},
    taxes: [],
    files: {},
    backupConfig: null,
    archives: {},
    ...start,
  };
  let nextTax = 100;
  const find = (id: unknown) => {
    const found = state.businesses.find((candidate) => candidate.id === id);
    if (!found) throw "not found";
    return found;
  };
  const activeTaxes = (id: unknown) =>
    state.taxes.filter((tax) => tax.business_id === id && !tax.archived);
  const bridge = installCommands({
    bootstrap: () => boot(structuredClone(state.businesses), structuredClone(state.appSettings)),
    reference_data: () => DESIGN_REF,
    set_app_setting: ({ key, value }) => {
      state.appSettings = { ...state.appSettings, [key]: value };
      return null;
    },
    update_business: ({ business_id, input }) => {
      const row = input as Record<string, unknown>;
      if (String(row.name ?? "").trim() === "") throw "Business name is required";
      const stored = find(business_id) as unknown as Record<string, unknown>;
      for (const [member, value] of Object.entries(row)) {
        if (!(member in stored) || member === "id" || member === "created_at") continue;
        if (DAY_COUNTS.includes(member) && value === null) continue;
        if (KEPT_WHEN_BLANK.includes(member) && (value === null || value === "")) continue;
        stored[member] = member === "name" ? String(value).trim() : value;
      }
      return null;
    },
    archive_business: ({ business_id }) => {
      if (state.businesses.length < 2) throw "You can't archive your only business";
      state.businesses = state.businesses.filter((candidate) => candidate.id !== business_id);
      return null;
    },
    set_business_logo: ({ business_id, source_path }) => {
      const stored = find(business_id);
      if (source_path === null) {
        stored.logo_path = null;
        return null;
      }
      const path = String(source_path);
      if (!/\.(png|jpe?g|svg|webp|gif)$/.test(path))
        throw "Logo must be a PNG, JPG, SVG, WebP or GIF image";
      stored.logo_path = `logos/business-${business_id}-1.png`;
      state.files[stored.logo_path] = `data:image/png;base64,${btoa(path)}`;
      return stored.logo_path;
    },
    read_file_data_url: ({ rel_path }) => state.files[rel_path] ?? null,
    // The stored files stand for the pictures the program draws of them.
    draw_business_logo: ({ business_id }) => {
      const path = find(business_id).logo_path;
      return path ? (state.files[path] ?? null) : null;
    },
    get_settings: ({ business_id }) => structuredClone(state.settings[business_id] ?? {}),
    set_setting: ({ business_id, key, value }) => {
      const name = key;
      if (name.startsWith("numbering.")) {
        const pattern = typeof value === "string" ? value : "";
        if (!pattern.includes("{N}") && !pattern.includes("{#"))
          throw "The number format must include a counter such as {####}";
      }
      const id = business_id;
      state.settings[id] = { ...state.settings[id], [name]: structuredClone(value) };
      return null;
    },
    preview_number: ({ pattern }) => sampleNumber(pattern),
    preview_theme: ({ config, kind }) => previewImage(config, kind),
    list_taxes: ({ business_id }) =>
      activeTaxes(business_id).map(({ archived: _, ...row }, sort) => ({
        ...row,
        sort,
        archived_at: null,
      })),
    save_tax: ({ business_id, id, input }) => {
      const tax = input as { name: string; rate: string; compound: boolean; is_default: boolean };
      if (tax.name.trim() === "") throw "Tax name is required";
      const rate = Number(tax.rate);
      if (tax.rate.trim() === "" || !Number.isFinite(rate) || rate < -100 || rate > 100)
        throw "Tax rate must be a number between -100 and 100";
      if (tax.is_default)
        for (const other of state.taxes)
          if (other.business_id === business_id) other.is_default = 0;
      const row = {
        business_id,
        name: tax.name,
        rate: tax.rate,
        compound: tax.compound ? 1 : 0,
        is_default: tax.is_default ? 1 : 0,
      };
      const existing = state.taxes.find((candidate) => candidate.id === id);
      if (existing) {
        Object.assign(existing, row);
        return existing.id;
      }
      state.taxes.push({ id: nextTax, archived: false, ...row });
      return nextTax++;
    },
    archive_tax: ({ id }) => {
      const tax = state.taxes.find((candidate) => candidate.id === id);
      if (tax) Object.assign(tax, { archived: true, is_default: 0 });
      return null;
    },
    apply_tax_preset: ({ business_id, country }) => {
      const preset = REF.presets.find(
        (candidate) => candidate.code.toLowerCase() === country.toLowerCase(),
      );
      let added = 0;
      for (const tax of preset?.taxes ?? []) {
        const names = activeTaxes(business_id).map((other) => other.name.toLowerCase());
        if (names.includes(tax.name.toLowerCase())) continue;
        state.taxes.push({
          id: nextTax++,
          business_id,
          name: tax.name,
          rate: tax.rate,
          compound: tax.compound ? 1 : 0,
          is_default: 0,
          archived: false,
        });
        added++;
      }
      return added;
    },
    get_backup_config: () => {
      const config = { ...reply("get_backup_config").config, ...state.backupConfig };
      return { config, backups: structuredClone(state.archives[config.folder] ?? []) };
    },
    save_backup_config: ({ config }) => {
      const sent: Record<string, unknown> = { ...config };
      if (typeof sent.keep !== "number" || sent.keep < 0 || !Number.isInteger(sent.keep))
        throw `invalid value: ${String(sent.keep)}, expected u64`;
      if (sent.enabled && !(String(sent.folder) in state.archives))
        throw "Choose a folder that exists for scheduled backups";
      if (sent.keep < 1 || sent.keep > 365) throw "Enter a whole number from 1 to 365";
      const { last_run_at, last_path, last_error } = state.backupConfig ?? {};
      state.backupConfig = {
        ...sent,
        last_run_at: last_run_at ?? null,
        last_path: last_path ?? null,
        last_error: last_error ?? null,
      };
      return null;
    },
    backup_now: ({ folder }) => {
      const target = String(folder ?? "");
      if (!(target in state.archives)) throw `File error: ${target}: No such file or directory`;
      const name = `tallyvane-backup-${state.archives[target].length + 1}.zip`;
      const path = `${target}/${name}`;
      state.archives[target].unshift({ name, path, size: 2048 });
      return path;
    },
    restore_backup: ({ path }) => {
      if (!path.endsWith(".zip")) throw "This file is not a Tallyvane backup";
      return "/data/safety-backups/safety.zip";
    },
    reveal_path: () => null,
    open_data_folder: () => null,
    ...overrides,
  });
  return { ...bridge, state };
}

// The whole page at `hash` over a fresh settings back end.
export function openSettings<C extends FakeCommands = FakeCommands>(
  hash: string,
  start: Partial<SettingsState> = {},
  overrides: Faked<C> = {} as Faked<C>,
): SettingsBackend {
  window.location.hash = hash;
  const backend = settingsBackend<C>(start, overrides);
  renderInApp(createElement(AppRoot));
  return backend;
}
