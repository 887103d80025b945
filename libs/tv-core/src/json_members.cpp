/*
 * Looks up one member of a JSON object and returns it with a definite type. Every lookup goes
 * through find_member, so a value that is not an object and an absent key give the same answer: an
 * empty optional, or JSON null from member_or_null. A member of the wrong type also comes back as
 * an empty optional, and nothing is converted: "5" is no integer.
 */
#include "tv_core/json_members.hpp"

#include <limits>

namespace tv_core::json {

namespace {

const nlohmann::json* find_member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::int64_t> integer_member(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* member = find_member(object, key);
    if (member == nullptr)
        return std::nullopt;
    // is_number_integer is also true for unsigned values, so this case must come first, or
    // 9223372036854775808 would skip the range check.
    if (member->is_number_unsigned()) {
        const auto v = member->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (member->is_number_integer())
        return member->get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::string> text_member(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* member = find_member(object, key);
    if (member == nullptr || !member->is_string())
        return std::nullopt;
    return member->get<std::string>();
}

nlohmann::json member_or_null(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* member = find_member(object, key);
    return member == nullptr ? nlohmann::json(nullptr) : *member;
}

}  // namespace tv_core::json
