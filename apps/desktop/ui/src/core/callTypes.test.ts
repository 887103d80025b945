import { expect, it } from "vitest";
import { installBridge } from "../test/fakeBridge";
import { reply } from "../test/replies";
import { invokeCommand, invokeForBusiness } from "./bridge";
import type { SmtpAnswer } from "./commands";
import { useCommandQuery } from "./queries";
import { useSearchedRows } from "./searchedRows";

// The page's type check is this test: every marked call must fail it, so a key the back
// end would ignore, or a reply read as another command's, never reaches a screen. Never
// run; it only has to type-check.
function callsTheMapRefuses() {
  const fields = () => [];
  // @ts-expect-error a misspelt argument
  void invokeCommand("list_items", { business_id: 1, include_archive: true });
  // @ts-expect-error a misspelt argument of a business's command
  void invokeForBusiness(1, "save_customer", { id: null, inputs: {} });
  // @ts-expect-error a missing argument
  void invokeCommand("get_customer", { business_id: 1 });
  // @ts-expect-error a command that does not exist
  void invokeCommand("list_sent_emails", {});
  // @ts-expect-error the reply of one command read as another's
  const smtp: SmtpAnswer | undefined = useCommandQuery("email_log", { business_id: 1 }).data;
  // @ts-expect-error a caller choosing its own reply type
  void useCommandQuery<SmtpAnswer>("email_log", { business_id: 1 });
  // @ts-expect-error a reply declared by the back end read as something else
  const id: Promise<string> = invokeCommand("save_item", { business_id: 1, input: {} });
  // A list's arguments are returned from a callback, where the compiler alone lets an
  // unknown member through.
  useSearchedRows(
    "list_customers",
    // @ts-expect-error a misspelt "Show archived"
    (text) => ({ business_id: 1, search: text, archive: true }),
    "",
    fields,
  );
  useSearchedRows(
    "list_documents",
    // @ts-expect-error a misspelt filter member, inside the filter
    (text) => ({ business_id: 1, filter: { search: text, state: "paid" } }),
    "",
    fields,
  );
  useSearchedRows(
    "list_expenses",
    // @ts-expect-error a misspelt category
    (text) => ({ business_id: 1, search: text, category: 2 }),
    "",
    fields,
  );
  installBridge({
    // @ts-expect-error a faked command that does not exist
    list_recurring_runs: () => [],
    // @ts-expect-error a faked command reading an argument its command does not have
    get_customer: ({ customer_id }) => customer_id,
  });
  // A faked reply is its command's reply, member by member, at any depth.
  installBridge({
    // @ts-expect-error a list answered in its old shape, without whether its limit cut it
    list_documents: () => [],
  });
  installBridge({
    // @ts-expect-error a misspelt member
    list_documents: () => ({ rows: [], truncatd: false }),
  });
  installBridge({
    // @ts-expect-error a member the reply does not have, in a row of a list
    list_expense_categories: () => [{ id: 1, business_id: 1, name: "Travel", colour: "red" }],
  });
  installBridge({
    // @ts-expect-error a misspelt report column
    report: () => [{ currency: "EUR", income: 0, expenses: 0, proft: 0 }],
  });
  // @ts-expect-error a misspelt member of a partial reply
  void reply("get_customer", { nme: "Ada" });
  // @ts-expect-error a misspelt member of a row of a partial reply
  void reply("get_customer", { payments: [{ amont: 100 }] });
  return [smtp, id];
}

it("is checked by the page's type check", () => {
  expect(callsTheMapRefuses).toBeTypeOf("function");
});
