#include "tv_app/commands/core/taxes.hpp"

#include <set>

#include "tv_app/commands/presets.hpp"
#include "tv_core/try.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/tax_rates.hpp"
#include "tv_db/text.hpp"
#include "tv_db/transaction.hpp"

namespace commands::core {

std::expected<nlohmann::json, AppError> list_taxes(state::AppState& state, std::int64_t business_id,
                                                   std::optional<bool> include_archived) {
    return TV_TRY(tv_db::list_tax_rates(state.db, business_id, include_archived.value_or(false)));
}

std::expected<std::int64_t, AppError> save_tax(state::AppState& state, std::int64_t business_id,
                                               std::optional<std::int64_t> id, TaxInput input) {
    auto conn = state.db.lock();
    auto tx = TV_TRY(tv_db::Transaction::begin(*conn));
    std::int64_t saved = 0;
    if (!id) {
        saved = TV_TRY(tv_db::insert_tax_rate(*conn, business_id, input));
    } else {
        const auto found = TV_TRY(tv_db::query_optional_row(
            *conn, "SELECT id FROM tax_rates WHERE id = ?1 AND business_id = ?2",
            {*id, business_id}, tv_db::first_int64));
        if (!found)
            return std::unexpected(tv_db::DbError::not_found());
        TV_TRY(tv_db::update_tax_rate(*conn, business_id, *id, input));
        saved = *id;
    }
    TV_TRY(tx.commit());
    return saved;
}

std::expected<void, AppError> archive_tax(state::AppState& state, std::int64_t business_id,
                                          std::int64_t id) {
    auto conn = state.db.lock();
    TV_TRY(tv_db::execute(*conn,
                          "UPDATE tax_rates SET archived_at = datetime('now'), is_default = 0 "
                          "WHERE id = ?1 AND business_id = ?2",
                          {id, business_id}));
    return {};
}

std::expected<std::int64_t, AppError> apply_tax_preset(state::AppState& state,
                                                       std::int64_t business_id,
                                                       std::string country) {
    const CountryPreset* preset = find_country_preset(country);
    if (!preset)
        return 0;
    std::set<std::string> present;
    for (const auto& rate : TV_TRY(tv_db::list_tax_rates(state.db, business_id, false)))
        present.insert(tv_db::fold_case(rate.value("name", "")));
    // Each rate is its own write: a failure keeps the rates added before it,
    // and applying the preset again adds only the rest.
    std::int64_t added = 0;
    for (const PresetTax& tax : preset->taxes) {
        if (present.contains(tv_db::fold_case(tax.name)))
            continue;
        TV_TRY(tv_db::insert_tax_rate(
            state.db, business_id,
            TaxInput{std::string(tax.name), std::string(tax.rate), tax.compound, false}));
        ++added;
    }
    return added;
}

}  // namespace commands::core
