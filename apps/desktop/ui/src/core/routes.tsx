import type { ReactNode } from "react";
import type { TFunction } from "i18next";
import { ComingScreen } from "../screens/ComingScreen";
import { matchRoute, type Route } from "./router";

export interface RouteScreenProps {
  id: number;
  route: Route;
  t: TFunction;
}

export interface RouteRow {
  // A pattern with ":id" is matched by matchRoute; any other must equal the path exactly.
  pattern: string;
  screen: (props: RouteScreenProps) => ReactNode;
  // What, when it changes, builds the screen anew with its form state thrown away.
  rebuildOn?: "query" | "id";
}

const coming = (key: string, english: string) => (props: RouteScreenProps) => (
  <ComingScreen title={props.t(key, english)} />
);

export const ROUTES: RouteRow[] = [
  { pattern: "/invoices", screen: coming("nav.invoices", "Invoices") },
  { pattern: "/quotes", screen: coming("nav.quotes", "Quotes") },
  { pattern: "/credit-notes", screen: coming("nav.credit_notes", "Credit notes") },
  { pattern: "/documents/new", screen: coming("nav.invoices", "Invoices"), rebuildOn: "query" },
  { pattern: "/documents/:id/edit", screen: coming("nav.invoices", "Invoices"), rebuildOn: "id" },
  { pattern: "/documents/:id", screen: coming("nav.invoices", "Invoices"), rebuildOn: "id" },
  { pattern: "/customers", screen: coming("nav.customers", "Customers") },
  { pattern: "/customers/:id", screen: coming("nav.customers", "Customers"), rebuildOn: "id" },
  { pattern: "/items", screen: coming("nav.items", "Products & services") },
  { pattern: "/payments", screen: coming("nav.payments", "Payments") },
  { pattern: "/recurring", screen: coming("nav.recurring", "Recurring") },
  { pattern: "/recurring/new", screen: coming("nav.recurring", "Recurring") },
  { pattern: "/recurring/:id", screen: coming("nav.recurring", "Recurring"), rebuildOn: "id" },
  { pattern: "/expenses", screen: coming("nav.expenses", "Expenses") },
  { pattern: "/statements", screen: coming("nav.statements", "Statements") },
  { pattern: "/reports", screen: coming("nav.reports", "Reports") },
  { pattern: "/settings", screen: coming("nav.settings", "Settings") },
];

// The dashboard stands for "/" and every path that no row takes.
export const DASHBOARD: RouteRow = {
  pattern: "/",
  screen: coming("nav.dashboard", "Dashboard"),
};

export interface ChosenRoute {
  row: RouteRow;
  id: number;
  // Changes exactly when the screen must be built anew.
  key: string;
}

export function chooseRoute(route: Route): ChosenRoute {
  for (const [index, row] of ROUTES.entries()) {
    const params = row.pattern.includes(":")
      ? matchRoute(row.pattern, route.path)
      : row.pattern === route.path
        ? {}
        : null;
    if (!params) continue;
    const id = Number(params.id);
    const rebuild =
      row.rebuildOn === "query"
        ? route.query.toString()
        : row.rebuildOn === "id"
          ? (params.id ?? "")
          : "";
    return { row, id, key: `${index}:${rebuild}` };
  }
  return { row: DASHBOARD, id: NaN, key: "dashboard" };
}
