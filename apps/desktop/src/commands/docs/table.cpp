/*
 * Binds the command names for documents, payments, expenses and recurring invoices to the code
 * that carries them out. A row gives the name, the way the call is run and the function, with its
 * arguments described as template parameters: JSON key and type, in the order the function takes
 * them. Rows built with `store` go straight to a store function, so the rules for those commands
 * live there. Rows built with `handler` call this namespace's own functions, which add checks,
 * receipt files, JSON shaping or a service. command_table hands out the whole array.
 */
#include "tv_app/commands/docs/table.hpp"

#include <nlohmann/json.hpp>

#include "tv_app/commands/docs/documents.hpp"
#include "tv_app/commands/docs/expenses.hpp"
#include "tv_app/commands/docs/payments.hpp"
#include "tv_app/commands/docs/records.hpp"
#include "tv_app/commands/docs/recurring.hpp"
#include "tv_core/calc.hpp"
#include "tv_db/credits.hpp"
#include "tv_db/document_actions.hpp"
#include "tv_db/document_defaults.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/expense_categories.hpp"
#include "tv_db/expenses.hpp"
#include "tv_db/payments.hpp"
#include "tv_db/recurring.hpp"

namespace commands::docs {

namespace {

// The totals keep their declared member order, which a generic JSON map would sort.
std::expected<nlohmann::ordered_json, AppError> calc_document_reply(state::AppState& state,
                                                                    std::int64_t business_id,
                                                                    tv_core::DocumentInput input) {
    // The input is moved because nothing here needs it afterwards. A refused calculation, such as
    // an overflow, returns at this point, so no partial totals are ever turned into JSON.
    auto totals = TV_TRY(calc_document(state, business_id, std::move(input)));
    return tv_core::calc::to_json(totals);
}

using DocumentArg = arg::record<"input", &tv_core::DocumentInput::from_value>;
using PaymentArg = arg::record<"input", &tv_core::PaymentInput::from_value>;

// The key texts must match what the page sends: renaming one still compiles but breaks the call.
// An opt_ argument arrives as a std::optional, so save_expense takes `id` and `receipt_source`
// that may be missing, while its `business_id` may not. Rows that change stored data are marked
// `calling` and lookups `reading`; both kinds share the serial worker, so they never overlap.
// run_recurring_now is the one `task`: it goes to the pool, and its work on every due invoice does
// not hold up that worker. delete_expense needs a handler because a receipt file may have to go
// with the row.
constexpr CommandRow COMMANDS[] = {
    {"list_documents", Runs::reading,
     store<tv_db::documents::list_text, arg::i64<"business_id">,
           arg::record<"filter", &ListFilter::from_value>>,
     "DocumentList"},
    {"get_document", Runs::reading,
     store<tv_db::documents::load, arg::i64<"business_id">, arg::i64<"id">>, "DocumentView"},
    {"document_defaults", Runs::reading,
     store<tv_db::documents::defaults, arg::i64<"business_id">, arg::string<"kind">,
           arg::opt_i64<"customer_id">>},
    {"calc_document", Runs::reading,
     handler<calc_document_reply, arg::state, arg::i64<"business_id">, DocumentArg>},
    {"save_document", Runs::calling,
     handler<save_document, arg::state, arg::i64<"business_id">, arg::opt_i64<"id">, DocumentArg>},
    {"set_document_status", Runs::calling,
     handler<set_document_status, arg::state, arg::i64<"business_id">, arg::i64<"id">,
             arg::string<"status">>},
    {"delete_document", Runs::calling,
     store<tv_db::documents::remove, arg::i64<"business_id">, arg::i64<"id">>},
    {"duplicate_document", Runs::calling,
     store<tv_db::documents::duplicate, arg::i64<"business_id">, arg::i64<"id">>},
    {"convert_quote", Runs::calling,
     store<tv_db::documents::convert_quote, arg::i64<"business_id">, arg::i64<"id">>},
    {"create_credit_note", Runs::calling,
     store<tv_db::documents::create_credit_note, arg::i64<"business_id">, arg::i64<"invoice_id">>},
    {"apply_credit", Runs::calling,
     store<tv_db::documents::apply_credit_note, arg::i64<"business_id">, arg::i64<"credit_note_id">,
           arg::i64<"invoice_id">, arg::i64<"amount">>},
    {"remove_credit_application", Runs::calling,
     store<tv_db::documents::delete_credit_application, arg::i64<"business_id">, arg::i64<"id">>},
    {"add_payment", Runs::calling,
     handler<add_payment, arg::state, arg::i64<"business_id">, arg::i64<"document_id">,
             PaymentArg>},
    {"update_payment", Runs::calling,
     handler<update_payment, arg::state, arg::i64<"business_id">, arg::i64<"id">, PaymentArg>},
    {"delete_payment", Runs::calling,
     store<tv_db::payments::remove, arg::i64<"business_id">, arg::i64<"id">>},
    {"list_payments", Runs::reading,
     store<tv_db::payments::list_text, arg::i64<"business_id">, arg::opt_string<"from">,
           arg::opt_string<"to">, arg::opt_i64<"customer_id">>,
     "PaymentListRow[]"},
    {"list_expenses", Runs::reading,
     store<tv_db::expenses::list, arg::i64<"business_id">, arg::opt_string<"from">,
           arg::opt_string<"to">, arg::opt_i64<"category_id">, arg::opt_string<"search">>,
     "ExpenseListRow[]"},
    {"save_expense", Runs::calling,
     handler<save_expense, arg::state, arg::i64<"business_id">, arg::opt_i64<"id">,
             arg::record<"input", &ExpenseInput::from_value>, arg::opt_string<"receipt_source">>},
    {"delete_expense", Runs::calling,
     handler<delete_expense, arg::state, arg::i64<"business_id">, arg::i64<"id">>},
    {"open_receipt", Runs::reading,
     handler<open_receipt, arg::state, arg::app, arg::string<"rel_path">>},
    {"list_expense_categories", Runs::reading,
     store<tv_db::expense_categories::list, arg::i64<"business_id">>, "ExpenseCategoryRow[]"},
    {"save_expense_category", Runs::calling,
     store<tv_db::expense_categories::save, arg::i64<"business_id">, arg::opt_i64<"id">,
           arg::string<"name">>},
    {"delete_expense_category", Runs::calling,
     store<tv_db::expense_categories::remove, arg::i64<"business_id">, arg::i64<"id">>},
    {"list_recurring", Runs::reading,
     store<tv_db::recurring::list_profiles, arg::i64<"business_id">>, "ProfileListRow[]"},
    {"get_recurring", Runs::reading,
     store<tv_db::recurring::get_profile, arg::i64<"business_id">, arg::i64<"id">>, "ProfileView"},
    {"save_recurring", Runs::calling,
     store<tv_db::recurring::save_profile, arg::i64<"business_id">, arg::opt_i64<"id">,
           arg::record<"input", &tv_db::recurring::ProfileInput::from_value>>},
    {"set_recurring_active", Runs::calling,
     store<tv_db::recurring::set_active, arg::i64<"business_id">, arg::i64<"id">,
           arg::boolean<"active">>},
    {"delete_recurring", Runs::calling,
     store<tv_db::recurring::delete_profile, arg::i64<"business_id">, arg::i64<"id">>},
    {"run_recurring_now", Runs::task, handler<run_recurring_now, arg::app>},
};

}  // namespace

// The span only points at the table. That array lives as long as the program, so callers may keep
// the span, but they cannot change a row through it.
std::span<const CommandRow> command_table() {
    // The span takes its length from the array type, so an added row is included without a count
    // to update.
    return COMMANDS;
}

}  // namespace commands::docs
