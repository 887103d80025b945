/*
 * Answers the start screen and the report command for one business by running tv_db queries
 * through state.db. dashboard settles the currency first, since the figures are computed for it,
 * then adds the upcoming profiles to the object the query returns. report looks its kind up in
 * REPORTS and calls the function stored there, which gives back JSON text already written. A
 * database error ends either one early and goes up to the caller.
 */
#include "tv_app/commands/reports/reports.hpp"

#include <iterator>

#include "tv_core/try.hpp"
#include "tv_db/businesses.hpp"
#include "tv_db/payments.hpp"
#include "tv_db/recurring.hpp"
#include "tv_db/reports.hpp"

namespace commands::reports {

namespace {

constexpr std::size_t UPCOMING_PROFILES = 5;

// The business is read only when no currency was passed. A failed read is returned as the error
// and not covered by "USD"; that default serves a missing key or a value that is not a string,
// such as null.
std::expected<std::string, AppError> chosen_currency(state::AppState& state,
                                                     std::int64_t business_id,
                                                     std::optional<std::string> currency) {
    if (currency)
        return std::move(*currency);
    const nlohmann::json business = TV_TRY(state.db.run(tv_db::businesses::get, business_id));
    const auto it = business.find("currency");
    return it != business.end() && it->is_string() ? it->get<std::string>() : "USD";
}

// The active profiles come first in the list; paused ones are never shown.
std::expected<nlohmann::json, AppError> upcoming_profiles(state::AppState& state,
                                                          std::int64_t business_id) {
    tv_db::JsonRows profiles = TV_TRY(state.db.run(tv_db::recurring::list_profiles, business_id));
    nlohmann::json upcoming = nlohmann::json::array();
    for (auto& profile : profiles) {
        // The limit is tested before the profile is looked at: with eight active profiles the loop
        // stops at the sixth and the first five stay, in list order.
        if (upcoming.size() == UPCOMING_PROFILES)
            break;
        const auto active = profile.find("active");
        // Only the integer 1 counts as active; a missing key, null or a JSON true is passed over.
        // The profile can be moved out because the list is dropped on return.
        if (active != profile.end() && active->is_number_integer() && *active == 1)
            upcoming.push_back(std::move(profile));
    }
    return upcoming;
}

using Run = std::expected<tv_core::json::Written, AppError> (*)(state::AppState&, std::int64_t,
                                                                const std::string&,
                                                                const std::string&);

// A report built as a value is written as any reply would write it.
std::expected<tv_core::json::Written, AppError> written(const nlohmann::json& value) {
    auto text = tv_core::json::to_text(value);
    if (!text)
        return std::unexpected(AppError::message(std::move(text).error().message));
    return tv_core::json::Written{std::move(*text)};
}

// The query is a template argument, so each instance is a plain function that fits the Run pointer
// in REPORTS.
template <auto Report>
std::expected<tv_core::json::Written, AppError> over_period(state::AppState& state,
                                                            std::int64_t business_id,
                                                            const std::string& from,
                                                            const std::string& to) {
    return written(TV_TRY(state.db.run(Report, business_id, from, to)));
}

// The seven kinds by their exact names.
constexpr struct {
    std::string_view kind;
    Run run;
} REPORTS[] = {
    {"tax_summary", over_period<tv_db::reports::tax_summary_report>},
    {"profit_loss", over_period<tv_db::reports::profit_loss_report>},
    {"aging",
     [](state::AppState& state, std::int64_t business_id, const std::string&,
        const std::string&) -> std::expected<tv_core::json::Written, AppError> {
         return written(TV_TRY(state.db.run(tv_db::reports::aging_report, business_id)));
     }},
    {"sales_by_customer", over_period<tv_db::reports::sales_by_customer_report>},
    {"sales_by_item", over_period<tv_db::reports::sales_by_item_report>},
    {"expenses_by_category", over_period<tv_db::reports::expenses_by_category_report>},
    {"payments",
     [](state::AppState& state, std::int64_t business_id, const std::string& from,
        const std::string& to) -> std::expected<tv_core::json::Written, AppError> {
         // Often thousands of rows: written straight from the statement.
         return TV_TRY(state.db.run(tv_db::payments::list_text, business_id,
                                    std::optional<std::string>(from),
                                    std::optional<std::string>(to), std::optional<std::int64_t>()));
     }},
};

// A kind runs only with the reply it declares for the page.
static_assert(
    [] {
        // The sizes are compared first so that the loop cannot read past the shorter table.
        // Adding, renaming or moving a kind in one table alone stops the build.
        if (std::size(REPORTS) != std::size(REPLY_OF_KIND))
            return false;
        for (std::size_t i = 0; i < std::size(REPORTS); ++i)
            if (REPORTS[i].kind != REPLY_OF_KIND[i].name)
                return false;
        return true;
    }(),
    "REPORTS and REPLY_OF_KIND name the same kinds in the same order");

}  // namespace

std::expected<nlohmann::json, AppError> dashboard(state::AppState& state, std::int64_t business_id,
                                                  std::optional<std::string> currency) {
    const std::string chosen = TV_TRY(chosen_currency(state, business_id, std::move(currency)));
    nlohmann::json out = TV_TRY(state.db.run(tv_db::reports::dashboard, business_id, chosen));
    // This needs the query's reply to be an object, as a string key cannot be set on an array.
    out["recurring_upcoming"] = TV_TRY(upcoming_profiles(state, business_id));
    return out;
}

std::expected<tv_core::json::Written, AppError> report(state::AppState& state,
                                                       std::int64_t business_id, std::string kind,
                                                       std::string from, std::string to) {
    // Names match exactly, so "Aging" is unknown where "aging" runs. The period is handed on
    // unchecked, and an unknown kind fails without touching the database.
    for (const auto& entry : REPORTS) {
        if (entry.kind == kind)
            return entry.run(state, business_id, from, to);
    }
    return std::unexpected(AppError::message("Unknown report"));
}

}  // namespace commands::reports
