#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_db/error.hpp"

namespace commands::core {

// The compact JSON text a column stores. Values read from the page are valid
// UTF-8, so the writer's refusal is only a safeguard, reported as a data error.
[[nodiscard]] inline std::expected<std::string, tv_db::DbError> json_text(
    const nlohmann::json& value) {
    try {
        return value.dump();
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(tv_db::DbError::data(e.what()));
    }
}

}  // namespace commands::core
