/*
 * Turns a customer and a period into a statement, either as a PDF or as page images. Both outputs
 * start from statement_rows, which checks the period, loads the records and computes the balances,
 * and then go through prepare, which adds theme and logo. They part only at the last step, so a
 * change to the figures or the layout belongs in those shared functions to keep preview and PDF
 * alike.
 */
#include "tv_app/services/statements.hpp"

#include <fmt/format.h>

#include "tv_app/services/pages.hpp"
#include "tv_app/services/theme_loading.hpp"
#include "tv_core/date.hpp"
#include "tv_core/json_members.hpp"
#include "tv_core/try.hpp"
#include "tv_db/businesses.hpp"
#include "tv_db/customers.hpp"
#include "tv_db/statements.hpp"
#include "tv_pdf/data/statement.hpp"

namespace services {

namespace {

using nlohmann::json;

// Puts the offending text into the error, so the caller can tell which of the two dates was
// refused.
std::expected<tv_core::Date, AppError> period_day(const std::string& text) {
    auto day = tv_core::Date::parse(text);
    if (!day)
        return std::unexpected(AppError::message(fmt::format("Invalid date {}", text)));
    return *day;
}

// The argument's currency unless it is empty, else the customer's.
std::string statement_currency(const StatementArgs& args, const json& customer) {
    // The currency also selects the entries, so it is settled before they are read. With none in
    // the arguments and "EUR" on the customer the result is EUR; with neither it is USD.
    if (args.currency && !args.currency->empty())
        return *args.currency;
    return tv_core::json::text_member(customer, "currency").value_or("USD");
}

// What a statement render needs besides the statement itself.
struct StatementRender {
    json data;
    tv_pdf::ThemeConfig theme;
    std::optional<std::vector<std::uint8_t>> logo;
};

StatementRender prepare(state::AppState& state, std::int64_t business_id,
                        const CustomerStatement& statement) {
    // Statements have no theme of their own: the business's layout as it is.
    tv_pdf::ThemeConfig theme = apply_theme_choice(load_theme(state, business_id), std::nullopt);
    // Built before the return, since the theme is read here and moved away there.
    json data = tv_pdf::data::build_statement_data(statement, statement.business, theme);
    return {std::move(data), std::move(theme), load_logo(state.data_dir, statement.business)};
}

}  // namespace

std::string statement_file_name(const json& customer, const StatementArgs& args) {
    const std::string customer_name = tv_core::json::text_member(customer, "name").value_or("");
    return tv_pdf::pdf_file_name(
        fmt::format("Statement {} {} to {}", customer_name, args.from, args.to));
}

tv_core::json::Result<StatementArgs> StatementArgs::from_value(const json& value) {
    // The reader is built on the first call and shared by later ones.
    static const auto reader = tv_core::json::fields_reader<StatementArgs>();
    return reader.read(value);
}

std::expected<CustomerStatement, AppError> statement_rows(state::AppState& state,
                                                          std::int64_t business_id,
                                                          const StatementArgs& args) {
    const tv_core::Date from = TV_TRY(period_day(args.from));
    const tv_core::Date to = TV_TRY(period_day(args.to));
    // Equal dates pass: from 2024-03-01 to 2024-03-01 is a period of one day.
    if (from > to)
        return std::unexpected(AppError::message("Start date is after end date"));
    json customer = TV_TRY(state.db.run(tv_db::customers::get, business_id, args.customer_id));
    std::string currency = statement_currency(args, customer);
    tv_core::Statement statement;
    {
        // The inner block keeps the connection locked for reading the entries and building the
        // statement, and releases it before the business is looked up through state.db.run.
        auto conn = state.db.lock();
        auto entries =
            TV_TRY(tv_db::statements::entries(*conn, business_id, args.customer_id, currency));
        // The entries are not cut to the period beforehand: the builder gets them all with both
        // dates, as the opening balance depends on what came earlier.
        statement = TV_TRY(tv_core::build_statement(std::move(entries), from, to));
    }
    json business = TV_TRY(state.db.run(tv_db::businesses::get, business_id));
    return CustomerStatement{std::move(currency), std::move(statement), args.language,
                             std::move(customer), std::move(business)};
}

std::expected<RenderedStatement, AppError> render_statement_pdf(state::AppState& state,
                                                                std::int64_t business_id,
                                                                const StatementArgs& args) {
    CustomerStatement statement = TV_TRY(statement_rows(state, business_id, args));
    const StatementRender render = prepare(state, business_id, statement);
    tv_pdf::Bytes pdf =
        TV_TRY(tv_pdf::render_pdf(render.data, render.theme, logo_bytes(render.logo)));
    // Braced initialisers run from left to right, so the file name is made from the customer
    // before the next one moves it out. Swapping these members would break that.
    return RenderedStatement{std::move(pdf), statement_file_name(statement.customer, args),
                             std::move(statement.customer), statement.statement.closing_balance};
}

std::expected<tv_core::json::Written, AppError> preview_statement(state::AppState& state,
                                                                  std::int64_t business_id,
                                                                  StatementArgs args) {
    const CustomerStatement statement = TV_TRY(statement_rows(state, business_id, args));
    // Not const, unlike in the PDF path, because the preview takes over the data, theme and logo
    // by move.
    StatementRender render = prepare(state, business_id, statement);
    return png_data_urls(TV_TRY(preview_pages(std::move(render.data), std::move(render.theme),
                                              std::move(render.logo), DOCUMENT_PREVIEW)));
}

}  // namespace services
