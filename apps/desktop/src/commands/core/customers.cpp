#include "tv_app/commands/core/customers.hpp"

#include <fmt/format.h>

#include "tv_app/commands/core/search.hpp"
#include "tv_core/try.hpp"
#include "tv_db/customers.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/payments.hpp"
#include "tv_db/rows.hpp"

namespace commands::core {

std::expected<nlohmann::json, AppError> list_customers(state::AppState& state,
                                                       std::int64_t business_id,
                                                       std::optional<std::string> search,
                                                       std::optional<bool> archived) {
    static const std::string sql = fmt::format(
        "SELECT c.*, {} AS balance, "
        "(SELECT COUNT(*) FROM documents d WHERE d.customer_id = c.id AND d.kind = 'invoice') "
        "AS invoice_count "
        "FROM customers c WHERE c.business_id = ?1 AND "
        "(CASE WHEN ?3 THEN c.archived_at IS NOT NULL ELSE c.archived_at IS NULL END) AND "
        "(IFNULL(c.name, '') LIKE ?2 OR IFNULL(c.company, '') LIKE ?2 OR "
        "IFNULL(c.email, '') LIKE ?2 OR IFNULL(c.phone, '') LIKE ?2) "
        "ORDER BY c.name COLLATE NOCASE, c.id",
        tv_db::customers::CUSTOMER_BALANCE_SQL);
    auto conn = state.db.lock();
    return TV_TRY(tv_db::query_json(
        *conn, sql, {business_id, search_pattern(search), archived.value_or(false)}));
}

std::expected<nlohmann::json, AppError> get_customer(state::AppState& state,
                                                     std::int64_t business_id, std::int64_t id) {
    nlohmann::json customer = TV_TRY(tv_db::customers::get(state.db, business_id, id));
    tv_db::documents::ListFilter filter;
    filter.customer_id = id;
    customer["documents"] = TV_TRY(tv_db::documents::list(state.db, business_id, filter));
    customer["payments"] =
        TV_TRY(tv_db::query_payments(state.db, business_id, std::nullopt, std::nullopt, id));
    return customer;
}

std::expected<std::int64_t, AppError> save_customer(state::AppState& state,
                                                    std::int64_t business_id,
                                                    std::optional<std::int64_t> id,
                                                    CustomerInput input) {
    if (!id)
        return TV_TRY(tv_db::customers::create(state.db, business_id, input));
    TV_TRY(tv_db::customers::update(state.db, business_id, *id, input));
    return *id;
}

std::expected<void, AppError> archive_customer(state::AppState& state, std::int64_t business_id,
                                               std::int64_t id, bool archived) {
    auto conn = state.db.lock();
    TV_TRY(tv_db::execute(*conn,
                          "UPDATE customers SET archived_at = CASE WHEN ?3 THEN datetime('now') "
                          "END, updated_at = datetime('now') WHERE id = ?1 AND business_id = ?2",
                          {id, business_id, archived}));
    return {};
}

std::expected<void, AppError> delete_customer(state::AppState& state, std::int64_t business_id,
                                              std::int64_t id) {
    auto conn = state.db.lock();
    // Every document counts, void ones and those of any business included.
    const std::int64_t documents = TV_TRY(tv_db::query_row(
        *conn, "SELECT COUNT(*) FROM documents WHERE customer_id = ?1", {id}, tv_db::first_int64));
    if (documents > 0)
        return std::unexpected(
            AppError::message("This customer has documents. Archive them instead."));
    TV_TRY(tv_db::execute(*conn, "DELETE FROM customers WHERE id = ?1 AND business_id = ?2",
                          {id, business_id}));
    return {};
}

std::expected<nlohmann::ordered_json, AppError> import_customers_preview(
    state::AppState& state, std::int64_t business_id, std::vector<CustomerInput> rows) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& row : TV_TRY(tv_db::customers::preview_import(state.db, business_id, rows)))
        out.push_back(tv_db::customers::to_json(row));
    return out;
}

std::expected<nlohmann::json, AppError> import_customers_commit(state::AppState& state,
                                                                std::int64_t business_id,
                                                                std::vector<CustomerInput> rows) {
    const auto result = TV_TRY(tv_db::customers::import(state.db, business_id, rows));
    return nlohmann::json{{"imported", result.imported}, {"skipped", result.skipped}};
}

}  // namespace commands::core
