#include "tv_app/commands/docs/documents.hpp"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "tv_core/date.hpp"
#include "tv_core/one_of.hpp"
#include "tv_core/text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/document_actions.hpp"
#include "tv_db/documents.hpp"
#include "tv_db/transaction.hpp"

namespace commands::docs {

namespace {

// `converted` is left to convert_quote, which also links the invoice.
constexpr std::array<std::string_view, 5> SETTABLE_STATUSES = {"draft", "sent", "void", "accepted",
                                                               "declined"};

}  // namespace

std::expected<tv_core::calc::DocumentTotals, AppError> calc_document(state::AppState& state,
                                                                     std::int64_t business_id,
                                                                     tv_core::DocumentInput input) {
    const tv_core::calc::CalcInput calc =
        TV_TRY(state.db.run(tv_db::documents::tax_context, business_id, input));
    // An overflow of any figure is refused ("Amount is too large") rather
    // than shown as a wrong total.
    return TV_TRY(tv_core::calc::compute_totals(calc));
}

std::expected<std::int64_t, AppError> save_document(state::AppState& state,
                                                    std::int64_t business_id,
                                                    std::optional<std::int64_t> id,
                                                    tv_core::DocumentInput input) {
    // The store's save checks the input first, each date once.
    return TV_TRY(
        state.db.run(tv_db::in_transaction, tv_db::documents::save, business_id, id, input));
}

std::expected<void, AppError> set_document_status(state::AppState& state, std::int64_t business_id,
                                                  std::int64_t id, std::string status) {
    if (!tv_core::one_of(SETTABLE_STATUSES, status))
        return std::unexpected(AppError::message("Invalid status"));
    TV_TRY(state.db.run(tv_db::documents::set_status, business_id, id, status));
    return {};
}

}  // namespace commands::docs
