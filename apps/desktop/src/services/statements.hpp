#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"
#include "tv_core/json_fields.hpp"
#include "tv_core/json_text.hpp"
#include "tv_pdf/data/statement.hpp"
#include "tv_pdf/render.hpp"

namespace services {

// The customer, period, currency and language of a statement: the `args`
// argument of the statement commands and of the statement e-mails.
struct StatementArgs {
    std::int64_t customer_id = 0;
    std::string from;  // YYYY-MM-DD
    std::string to;
    std::optional<std::string> currency;  // none or empty: the customer's
    std::optional<std::string> language;  // none: the customer's

    // `customer_id`, `from` and `to` must be there ("missing field `from`").
    [[nodiscard]] static tv_core::json::Result<StatementArgs> from_value(
        const nlohmann::json& value);
};

using tv_pdf::data::CustomerStatement;

// The statement of the customer for the period: every issued document and
// payment in the statement's currency, with the balance carried in from
// before the period. Refuses dates that are not YYYY-MM-DD ("Invalid date
// {}"), a period that ends before it starts, an unknown customer ("not
// found") and figures beyond the range of amounts ("Amount is too large").
[[nodiscard]] std::expected<CustomerStatement, AppError> statement_rows(state::AppState& state,
                                                                        std::int64_t business_id,
                                                                        const StatementArgs& args);

struct RenderedStatement {
    tv_pdf::Bytes pdf;
    std::string file_name;  // "Statement {customer} {from} to {to}.pdf", made safe
    nlohmann::json customer;
    std::int64_t closing_balance = 0;
};

// The statement as a PDF in the business's theme. Writes nothing anywhere.
[[nodiscard]] std::expected<RenderedStatement, AppError> render_statement_pdf(
    state::AppState& state, std::int64_t business_id, const StatementArgs& args);

// "Statement {customer} {from} to {to}.pdf", made safe.
[[nodiscard]] std::string statement_file_name(const nlohmann::json& customer,
                                              const StatementArgs& args);

// The statement's pages as page image texts.
[[nodiscard]] std::expected<tv_core::json::Written, AppError> preview_statement(
    state::AppState& state, std::int64_t business_id, StatementArgs args);

}  // namespace services

template <>
struct tv_core::json::RecordFields<services::StatementArgs> {
    using S = services::StatementArgs;
    static constexpr std::string_view name = "StatementArgs";
    static constexpr bool may_leave_out = true;
    static constexpr std::tuple fields{
        Member{"customer_id", &S::customer_id, required},
        Member{"from", &S::from, required},
        Member{"to", &S::to, required},
        Member{"currency", &S::currency},
        Member{"language", &S::language},
    };
};
