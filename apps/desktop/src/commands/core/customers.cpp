#include "tv_app/commands/core/customers.hpp"

#include <fmt/format.h>

#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/customers.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/payments.hpp"
#include "tv_db/rows.hpp"

namespace commands::core {

namespace {

// Where the value of the member `key`, written as 0, stands in `object`. An
// unescaped quote only ever closes a key or a text, so the member is the one
// place where `"key":0` stands in the object's text.
std::size_t value_at(std::string_view object, std::string_view key) {
    const std::string member = fmt::format("\"{}\":0", key);
    return object.find(member) + member.size() - 1;
}

}  // namespace

std::expected<tv_core::json::Written, AppError> get_customer(state::AppState& state,
                                                             std::int64_t business_id,
                                                             std::int64_t id) {
    nlohmann::json customer = TV_TRY(state.db.run(tv_db::customers::get, business_id, id));
    customer["documents"] = 0;
    customer["payments"] = 0;
    const std::string object = tv_core::json::to_text_replacing(customer);
    // Members are written in byte order, so the documents come before the payments.
    const std::size_t documents = value_at(object, "documents");
    const std::size_t payments = value_at(object, "payments");
    // The two lists are written from their statements straight into the reply,
    // rather than built as row objects, or as texts of their own, to be copied in.
    tv_core::json::Written reply;
    reply.text.reserve(tv_db::LIST_TEXT_ROOM);
    reply.text.append(object, 0, documents);
    TV_TRY(state.db.run(tv_db::documents::append_customer_rows, business_id, id, reply.text));
    reply.text.append(object, documents + 1, payments - documents - 1);
    TV_TRY(state.db.run(tv_db::payments::append_customer_list, business_id, id, reply.text));
    reply.text.append(object, payments + 1);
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
