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
  Users,
  Wallet,
  type LucideIcon,
} from "lucide-react";
import type { Route } from "../core/router";

export interface NavEntry {
  to: string;
  labelKey: string;
  label: string;
  icon: LucideIcon;
  match: string[];
}

export interface NavGroup {
  headingKey?: string;
  heading?: string;
  entries: NavEntry[];
}

// Labels are English defaults; the sidebar translates them by key.
export const NAV_GROUPS: NavGroup[] = [
  {
    entries: [
      {
        to: "/",
        labelKey: "nav.dashboard",
        label: "Dashboard",
        icon: LayoutDashboard,
        match: [""],
      },
    ],
  },
  {
    headingKey: "nav.sales",
    heading: "Sales",
    entries: [
      {
        to: "/invoices",
        labelKey: "nav.invoices",
        label: "Invoices",
        icon: FileText,
        match: ["invoices"],
      },
      { to: "/quotes", labelKey: "nav.quotes", label: "Quotes", icon: FilePen, match: ["quotes"] },
      {
        to: "/credit-notes",
        labelKey: "nav.credit_notes",
        label: "Credit notes",
        icon: ReceiptText,
        match: ["credit-notes"],
      },
      {
        to: "/recurring",
        labelKey: "nav.recurring",
        label: "Recurring",
        icon: Repeat,
        match: ["recurring"],
      },
      {
        to: "/payments",
        labelKey: "nav.payments",
        label: "Payments",
        icon: Wallet,
        match: ["payments"],
      },
    ],
  },
  {
    headingKey: "nav.records",
    heading: "Records",
    entries: [
      {
        to: "/customers",
        labelKey: "nav.customers",
        label: "Customers",
        icon: Users,
        match: ["customers"],
      },
      {
        to: "/items",
        labelKey: "nav.items",
        label: "Products & services",
        icon: Package,
        match: ["items"],
      },
      {
        to: "/expenses",
        labelKey: "nav.expenses",
        label: "Expenses",
        icon: Receipt,
        match: ["expenses"],
      },
    ],
  },
  {
    headingKey: "nav.insights",
    heading: "Insights",
    entries: [
      {
        to: "/statements",
        labelKey: "nav.statements",
        label: "Statements",
        icon: ScrollText,
        match: ["statements"],
      },
      {
        to: "/reports",
        labelKey: "nav.reports",
        label: "Reports",
        icon: ChartColumn,
        match: ["reports"],
      },
    ],
  },
];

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

// The first path segment whose entry is highlighted; a document screen counts under
// the list of its kind.
export function activeSegment(route: Route, lastDocKind = readLastDocKind()): string {
  const first = route.segments[0] ?? "";
  if (first !== "documents") return first;
  const kind = route.query.get("kind") ?? lastDocKind ?? "invoice";
  return KIND_SEGMENTS[kind] ?? "invoices";
}
