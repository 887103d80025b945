/*
 * Serves a customer's statement as JSON, as a suggested file name and as a PDF written to a given
 * path. The same StatementArgs drive all three, while services compute the rows, render the PDF
 * and build the name. What remains here is shaping the JSON and writing the file.
 */
#include "tv_app/commands/output/statements.hpp"

#include "tv_app/services/files.hpp"
#include "tv_app/services/pages.hpp"
#include "tv_core/try.hpp"
#include "tv_db/customers.hpp"

namespace commands::output {

namespace {

using nlohmann::json;
using services::StatementArgs;

// Dates become text, while the amounts are passed on without rounding or formatting. The currency
// is not part of this object, so statement_data puts it alongside.
json statement_json(const tv_core::Statement& s) {
    // Starting from json::array() makes a statement without rows reply []; a default json value
    // would reply null.
    json lines = json::array();
    for (const auto& row : s.rows) {
        lines.push_back({{"balance", row.balance},
                         {"credit", row.credit},
                         {"date", row.date.to_string()},
                         {"debit", row.debit},
                         {"description", row.description},
                         {"kind", row.kind},
                         {"reference", row.reference}});
    }
    return {{"closing_balance", s.closing_balance},
            {"from", s.from.to_string()},
            {"lines", std::move(lines)},
            {"opening_balance", s.opening_balance},
            {"to", s.to.to_string()},
            {"total_credits", s.total_credits},
            {"total_debits", s.total_debits}};
}

}  // namespace

std::expected<json, AppError> statement_data(state::AppState& state, std::int64_t business_id,
                                             StatementArgs args) {
    const services::CustomerStatement s =
        TV_TRY(services::statement_rows(state, business_id, args));
    return json{{"currency", s.currency}, {"statement", statement_json(s.statement)}};
}

std::expected<std::string, AppError> suggested_statement_name(state::AppState& state,
                                                              std::int64_t business_id,
                                                              StatementArgs args) {
    // Only the customer's record is fetched, so the name is ready without computing the
    // statement's rows.
    const json customer =
        TV_TRY(state.db.run(tv_db::customers::get, business_id, args.customer_id));
    return services::statement_file_name(customer, args);
}

std::expected<void, AppError> save_statement_pdf(state::AppState& state, std::int64_t business_id,
                                                 StatementArgs args, std::string path) {
    // Rendering comes first, so a failed render leaves the file at the path untouched.
    const services::RenderedStatement rendered =
        TV_TRY(services::render_statement_pdf(state, business_id, args));
    TV_TRY(services::write_whole_file(path, services::as_text(rendered.pdf)));
    return {};
}

}  // namespace commands::output
