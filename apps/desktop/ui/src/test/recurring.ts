import type { ProfileListRow, ProfileView } from "../core/commands";

// What list_recurring and get_recurring both give of the monthly retainer: one line of
// support, no discount.
export const RETAINER = {
  id: 3,
  customer_id: 5,
  customer_name: "Ada Lovelace",
  name: "Retainer",
  frequency: "monthly",
  interval: 1,
  start_date: "2026-01-05",
  end_date: null,
  max_count: null,
  due_days: 14,
  auto_send: 0,
  mark_sent: 1,
  active: 1,
  template: {
    currency: "USD",
    lines: [{ name: "Support", quantity: "1", unit_price: "120", tax_ids: [] }],
  },
  next_date: "2026-04-05",
} satisfies Partial<ProfileListRow & ProfileView>;
