/*
 * Reads one member of a JSON row as an integer or a text, giving none instead of throwing when it
 * is absent or of another type.
 */
#include "json_members.hpp"

#include <limits>

namespace tv_db {

std::optional<std::int64_t> integer_member(const nlohmann::json& row, const char* key) {
    if (!row.is_object())
        return std::nullopt;
    const auto it = row.find(key);
    if (it == row.end())
        return std::nullopt;
    // Tested first because is_number_integer() is true for unsigned numbers too:
    // 9223372036854775808 would pass there and not fit a signed 64-bit result.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(v);
    }
    // Negative integers arrive here; a float such as 3.0 gives none.
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::string> text_member(const nlohmann::json& row, const char* key) {
    if (!row.is_object())
        return std::nullopt;
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

}  // namespace tv_db
