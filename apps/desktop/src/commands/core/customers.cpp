#include "tv_app/commands/core/customers.hpp"

#include "tv_core/try.hpp"
#include "tv_db/customers.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/payments.hpp"

namespace commands::core {

std::expected<nlohmann::json, AppError> get_customer(state::AppState& state,
                                                     std::int64_t business_id, std::int64_t id) {
    nlohmann::json customer = TV_TRY(state.db.run(tv_db::customers::get, business_id, id));
    tv_db::documents::ListFilter filter;
    filter.customer_id = id;
    customer["documents"] = TV_TRY(state.db.run(tv_db::documents::list, business_id, filter));
    customer["payments"] =
        TV_TRY(state.db.run(tv_db::payments::list, business_id, std::nullopt, std::nullopt, id));
    return customer;
}

std::expected<std::int64_t, AppError> save_customer(state::AppState& state,
                                                    std::int64_t business_id,
                                                    std::optional<std::int64_t> id,
                                                    CustomerInput input) {
    if (!id)
        return TV_TRY(state.db.run(tv_db::customers::create, business_id, input));
    TV_TRY(state.db.run(tv_db::customers::update, business_id, *id, input));
    return *id;
}

std::expected<nlohmann::ordered_json, AppError> import_customers_preview(
    state::AppState& state, std::int64_t business_id, std::vector<CustomerInput> rows) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& row :
         TV_TRY(state.db.run(tv_db::customers::preview_import, business_id, rows)))
        out.push_back(tv_db::customers::to_json(row));
    return out;
}

std::expected<nlohmann::json, AppError> import_customers_commit(state::AppState& state,
                                                                std::int64_t business_id,
                                                                std::vector<CustomerInput> rows) {
    const auto result = TV_TRY(state.db.run(tv_db::customers::import, business_id, rows));
    return nlohmann::json{{"imported", result.imported}, {"skipped", result.skipped}};
}

}  // namespace commands::core
