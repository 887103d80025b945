#include "tv_app/commands/core/taxes.hpp"

#include <set>

#include "tv_app/commands/presets.hpp"
#include "tv_core/text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/references.hpp"
#include "tv_db/tax_rates.hpp"

namespace commands::core {

std::expected<std::int64_t, AppError> apply_tax_preset(state::AppState& state,
                                                       std::int64_t business_id,
                                                       std::string country) {
    // A business that is not there has no rates to add to, whatever the country.
    TV_TRY(state.db.run(tv_db::references::require_business, business_id));
    const CountryPreset* preset = find_country_preset(country);
    if (!preset)
        return 0;
    std::set<std::string> present;
    for (const auto& rate : TV_TRY(state.db.run(tv_db::tax_rates::list, business_id, false)))
        present.insert(tv_core::fold_case(rate.value("name", "")));
    // Each rate is its own write: a failure keeps the rates added before it,
    // and applying the preset again adds only the rest.
    std::int64_t added = 0;
    for (const PresetTax& tax : preset->taxes) {
        if (present.contains(tv_core::fold_case(tax.name)))
            continue;
        const TaxInput rate{std::string(tax.name), std::string(tax.rate), tax.compound, false};
        TV_TRY(state.db.run(tv_db::tax_rates::insert, business_id, rate, std::nullopt));
        ++added;
    }
    return added;
}

}  // namespace commands::core
