import type { ReactNode } from "react";
import type { TFunction } from "i18next";
import { CustomerDetail } from "../screens/customers/CustomerDetail";
import { CustomersScreen } from "../screens/customers/CustomersScreen";
import { DashboardScreen } from "../screens/dashboard/DashboardScreen";
import { DocumentListScreen } from "../screens/documents/DocumentListScreen";
import { DocumentEditor } from "../screens/documents/editor/DocumentEditor";
import { DocumentView } from "../screens/documents/view/DocumentView";
import { ExpensesScreen } from "../screens/expenses/ExpensesScreen";
import { ItemsScreen } from "../screens/items/ItemsScreen";
import { PaymentsScreen } from "../screens/payments/PaymentsScreen";
import { RecurringEditor } from "../screens/recurring/RecurringEditor";
import { RecurringListScreen } from "../screens/recurring/RecurringListScreen";
import { ReportsScreen } from "../screens/reports/ReportsScreen";
import { StatementsScreen } from "../screens/statements/StatementsScreen";
import { SettingsScreen } from "../screens/settings/SettingsScreen";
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
  // Rows that show one screen share it: moving between them keeps the screen's state.
  sharedScreen?: string;
}

export const ROUTES: RouteRow[] = [
  {
    pattern: "/invoices",
    screen: () => <DocumentListScreen kind="invoice" />,
    sharedScreen: "documents",
  },
  {
    pattern: "/quotes",
    screen: () => <DocumentListScreen kind="quote" />,
    sharedScreen: "documents",
  },
  {
    pattern: "/credit-notes",
    screen: () => <DocumentListScreen kind="credit_note" />,
    sharedScreen: "documents",
  },
  {
    pattern: "/documents/new",
    screen: ({ route }) => <DocumentEditor query={route.query} />,
    rebuildOn: "query",
  },
  {
    pattern: "/documents/:id/edit",
    screen: ({ id }) => <DocumentEditor id={id} />,
    rebuildOn: "id",
  },
  { pattern: "/documents/:id", screen: ({ id }) => <DocumentView id={id} />, rebuildOn: "id" },
  { pattern: "/customers", screen: () => <CustomersScreen /> },
  { pattern: "/customers/:id", screen: ({ id }) => <CustomerDetail id={id} />, rebuildOn: "id" },
  { pattern: "/items", screen: () => <ItemsScreen /> },
  { pattern: "/payments", screen: () => <PaymentsScreen /> },
  { pattern: "/recurring", screen: () => <RecurringListScreen /> },
  { pattern: "/recurring/new", screen: () => <RecurringEditor /> },
  {
    pattern: "/recurring/:id",
    screen: ({ id }) => <RecurringEditor id={id} />,
    rebuildOn: "id",
  },
  { pattern: "/expenses", screen: () => <ExpensesScreen /> },
  {
    pattern: "/statements",
    screen: () => <StatementsScreen />,
    // Another customer asked for through the query starts the screen over.
    rebuildOn: "query",
  },
  { pattern: "/reports", screen: () => <ReportsScreen /> },
  { pattern: "/settings", screen: () => <SettingsScreen /> },
];

// The dashboard stands for "/" and every path that no row takes.
export const DASHBOARD: RouteRow = {
  pattern: "/",
  screen: () => <DashboardScreen />,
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
    return { row, id, key: `${row.sharedScreen ?? index}:${rebuild}` };
  }
  return { row: DASHBOARD, id: NaN, key: "dashboard" };
}
