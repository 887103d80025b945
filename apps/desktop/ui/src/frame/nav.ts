import {
  ChartColumn,
  FilePen,
  FileText,
  LayoutDashboard,
  Package,
  Receipt,
  ReceiptText,
  Repeat,
  ScrollText,
  Settings,
  Users,
  Wallet,
  type LucideIcon,
} from "lucide-react";
import type { TFunction } from "i18next";
import type { Route } from "../core/router";

export interface NavEntry {
  to: string;
  // The translation key and its English text.
  labelKey: string;
  label: string;
  icon: LucideIcon;
  // The first path segments for which the entry is highlighted.
  match: string[];
}

export interface NavGroup {
  headingKey?: string;
  heading?: string;
  entries: NavEntry[];
}

function entry(
  to: string,
  labelKey: string,
  label: string,
  icon: LucideIcon,
  match = [to.slice(1)],
): NavEntry {
  return { to, labelKey, label, icon, match };
}

// Every navigation label is written here once: the sidebar and the screens' placeholder
// titles both read it.
export const NAV_GROUPS: NavGroup[] = [
  { entries: [entry("/", "nav.dashboard", "Dashboard", LayoutDashboard, [""])] },
  {
    headingKey: "nav.sales",
    heading: "Sales",
    entries: [
      entry("/invoices", "nav.invoices", "Invoices", FileText),
      entry("/quotes", "nav.quotes", "Quotes", FilePen),
      entry("/credit-notes", "nav.credit_notes", "Credit notes", ReceiptText),
      entry("/recurring", "nav.recurring", "Recurring", Repeat),
      entry("/payments", "nav.payments", "Payments", Wallet),
    ],
  },
  {
    headingKey: "nav.records",
    heading: "Records",
    entries: [
      entry("/customers", "nav.customers", "Customers", Users),
      entry("/items", "nav.items", "Products & services", Package),
      entry("/expenses", "nav.expenses", "Expenses", Receipt),
    ],
  },
  {
    headingKey: "nav.insights",
    heading: "Insights",
    entries: [
      entry("/statements", "nav.statements", "Statements", ScrollText),
      entry("/reports", "nav.reports", "Reports", ChartColumn),
    ],
  },
];

// Not one of the groups: it stands in the sidebar's footer.
export const SETTINGS_ENTRY = entry("/settings", "nav.settings", "Settings", Settings);

const ENTRIES = [...NAV_GROUPS.flatMap((group) => group.entries), SETTINGS_ENTRY];

// The translated label of the entry that leads to `to`.
export function navLabel(t: TFunction, to: string): string {
  const found = ENTRIES.find((candidate) => candidate.to === to);
  return found ? t(found.labelKey, found.label) : to;
}

// Written by the document lists; gone when the program closes.
export const LAST_DOC_KIND_KEY = "tv.lastDocKind";

function readLastDocKind(): string | null {
  try {
    return window.sessionStorage.getItem(LAST_DOC_KIND_KEY);
  } catch {
    return null;
  }
}

const KIND_SEGMENTS: Record<string, string> = { quote: "quotes", credit_note: "credit-notes" };

// The list of a document kind; anything else is an invoice.
export function kindListPath(kind: string): string {
  return `/${KIND_SEGMENTS[kind] ?? "invoices"}`;
}

// The first path segment whose entry is highlighted; a document screen counts under
// the list of its kind.
export function activeSegment(route: Route, lastDocKind = readLastDocKind()): string {
  const first = route.segments[0] ?? "";
  if (first !== "documents") return first;
  const kind = route.query.get("kind") ?? lastDocKind ?? "invoice";
  return KIND_SEGMENTS[kind] ?? "invoices";
}
