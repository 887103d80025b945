/*
 * Turns JSON objects into the typed records for list filters and expenses. Each function keeps one
 * reader, a table that pairs JSON keys with struct members, and runs the given value through it. A
 * wrong shape comes back as an error result, not as a half-filled record.
 */
#include "tv_app/commands/docs/records.hpp"

namespace commands::docs {

namespace json = tv_core::json;

json::Result<ListFilter> read_list_filter(const json::Json& value) {
    using F = ListFilter;
    // Being static, the reader is built on the first call and reused afterwards; the language
    // makes that first construction safe across threads. The key is plain text while the member is
    // a checked pointer, so a misspelt key compiles where a misspelt member does not.
    static const json::RecordReader<F> reader("struct ListFilter",
                                              {
                                                  json::field("kind", &F::kind),
                                                  json::field("search", &F::search),
                                                  json::field("status", &F::status),
                                                  json::field("from", &F::from),
                                                  json::field("to", &F::to),
                                                  json::field("customer_id", &F::customer_id),
                                                  json::field("limit", &F::limit),
                                              });
    return reader.read(value);
}

// `receipt_path` is taken as mere text here; save_expense is what holds it to the receipts folder.
json::Result<ExpenseInput> read_expense_input(const json::Json& value) {
    using E = ExpenseInput;
    // A new member of ExpenseInput needs its own line here, or this reader will never fill it.
    static const json::RecordReader<E> reader("struct ExpenseInput",
                                              {
                                                  json::field("date", &E::date),
                                                  json::field("category_id", &E::category_id),
                                                  json::field("vendor", &E::vendor),
                                                  json::field("description", &E::description),
                                                  json::field("amount", &E::amount),
                                                  json::field("tax_amount", &E::tax_amount),
                                                  json::field("currency", &E::currency),
                                                  json::field("payment_method", &E::payment_method),
                                                  json::field("reference", &E::reference),
                                                  json::field("customer_id", &E::customer_id),
                                                  json::field("receipt_path", &E::receipt_path),
                                                  json::field("notes", &E::notes),
                                              });
    return reader.read(value);
}

}  // namespace commands::docs
