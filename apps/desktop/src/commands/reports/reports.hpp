#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"
#include "tv_core/json_text.hpp"
#include "tv_db/read_rows.hpp"

// The start screen's figures and the seven reports of one business.
namespace commands::reports {

// The dashboard object for `currency` (given: used as it is, "" included;
// else the business's own, "USD" when it has none), with the first five
// active recurring profiles under `recurring_upcoming`.
[[nodiscard]] std::expected<nlohmann::json, AppError> dashboard(
    state::AppState& state, std::int64_t business_id, std::optional<std::string> currency);

// One report `kind` over the period `from`..`to`, both included; "aging"
// ignores the period.
[[nodiscard]] std::expected<tv_core::json::Written, AppError> report(state::AppState& state,
                                                                     std::int64_t business_id,
                                                                     std::string kind,
                                                                     std::string from,
                                                                     std::string to);
// What `report` answers for each kind, in the order of the kinds it runs: the
// page's map reads the reply of a kind from these.
inline constexpr tv_db::AddedMember REPLY_OF_KIND[] = {
    {"tax_summary", tv_db::one_row("TaxSummary")},
    {"profit_loss", tv_db::row_list("ProfitLossRow")},
    {"aging", tv_db::row_list("AgingRow")},
    {"sales_by_customer", tv_db::row_list("SalesByCustomerRow")},
    {"sales_by_item", tv_db::row_list("SalesByItemRow")},
    {"expenses_by_category", tv_db::row_list("ExpensesByCategoryRow")},
    {"payments", tv_db::row_list("PaymentListRow")},
};
inline constexpr tv_db::ReadRow REPORT_REPLIES{"ReportReplies", "", {}, REPLY_OF_KIND};

}  // namespace commands::reports
