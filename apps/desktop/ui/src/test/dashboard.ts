import type { DashboardData } from "../core/replyShapes";

// The dashboard of a business without documents.
export const NO_FIGURES: DashboardData = {
  currency: "USD",
  currencies: [],
  outstanding: 0,
  overdue: 0,
  overdue_count: 0,
  received_month: 0,
  received_year: 0,
  invoiced_month: 0,
  expenses_month: 0,
  monthly: [],
  top_customers: [],
  recent: [],
  overdue_list: [],
  recurring_upcoming: [],
};
