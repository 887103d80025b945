#include "tv_app/commands/core/customers.hpp"

#include <fmt/format.h>

#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/customers.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/payments.hpp"

namespace commands::core {

namespace {

// Puts `text` as the value of the member `key`, written as 0 in `object`. An
// unescaped quote only ever closes a key or a text, so the member is the one
// place where `"key":0` stands in the object's text.
void put_member(std::string& object, std::string_view key, std::string_view text) {
    const std::string member = fmt::format("\"{}\":0", key);
    const std::size_t at = object.find(member);
    object.replace(at + member.size() - 1, 1, text);
}

}  // namespace

std::expected<tv_core::json::Written, AppError> get_customer(state::AppState& state,
                                                             std::int64_t business_id,
                                                             std::int64_t id) {
    nlohmann::json customer = TV_TRY(state.db.run(tv_db::customers::get, business_id, id));
    tv_db::documents::ListFilter filter;
    filter.customer_id = id;
    // The two lists are written straight from their statements, as their own
    // commands write them, rather than built as row objects to be written again.
    const auto documents =
        TV_TRY(state.db.run(tv_db::documents::list_rows_text, business_id, filter));
    const auto payments = TV_TRY(
        state.db.run(tv_db::payments::list_text, business_id, std::nullopt, std::nullopt, id));
    customer["documents"] = 0;
    customer["payments"] = 0;
    tv_core::json::Written reply{tv_core::json::to_text_replacing(customer)};
    put_member(reply.text, "documents", documents.text);
    put_member(reply.text, "payments", payments.text);
    return reply;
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
