import type { ReactNode } from "react";
import type { TFunction } from "i18next";
import { DashboardScreen } from "../screens/dashboard/DashboardScreen";
import { lazyScreen } from "./lazyScreen";
import { matchRoute, type Route } from "./router";

// The dashboard is the first screen of a start with a business, and onboarding of one without;
// every other screen's code is evaluated when it is first shown, or once the first screen is
// painted, so that the page's first screen waits only for its own.
const CustomerDetail = lazyScreen(() =>
  import("../screens/customers/CustomerDetail").then((m) => m.CustomerDetail),
);
const CustomersScreen = lazyScreen(() =>
  import("../screens/customers/CustomersScreen").then((m) => m.CustomersScreen),
);
const DocumentListScreen = lazyScreen(() =>
  import("../screens/documents/DocumentListScreen").then((m) => m.DocumentListScreen),
);
const DocumentEditor = lazyScreen(() =>
  import("../screens/documents/editor/DocumentEditor").then((m) => m.DocumentEditor),
);
const DocumentView = lazyScreen(() =>
  import("../screens/documents/view/DocumentView").then((m) => m.DocumentView),
);
const ExpensesScreen = lazyScreen(() =>
  import("../screens/expenses/ExpensesScreen").then((m) => m.ExpensesScreen),
);
const ItemsScreen = lazyScreen(() =>
  import("../screens/items/ItemsScreen").then((m) => m.ItemsScreen),
);
const PaymentsScreen = lazyScreen(() =>
  import("../screens/payments/PaymentsScreen").then((m) => m.PaymentsScreen),
);
const RecurringEditor = lazyScreen(() =>
  import("../screens/recurring/RecurringEditor").then((m) => m.RecurringEditor),
);
const RecurringListScreen = lazyScreen(() =>
  import("../screens/recurring/RecurringListScreen").then((m) => m.RecurringListScreen),
);
const ReportsScreen = lazyScreen(() =>
  import("../screens/reports/ReportsScreen").then((m) => m.ReportsScreen),
);
const StatementsScreen = lazyScreen(() =>
  import("../screens/statements/StatementsScreen").then((m) => m.StatementsScreen),
);
const SettingsScreen = lazyScreen(() =>
  import("../screens/settings/SettingsScreen").then((m) => m.SettingsScreen),
);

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
