/*
 * Reads single members out of parsed JSON without failing on a wrong shape. The typed readers fall
 * back to a default, and `get` hands out a reference rather than a copy.
 */
#include "data/members.hpp"

#include "tv_core/json_members.hpp"

namespace tv_pdf::data::members {

const json& get(const json& object, std::string_view key) {
    // Static, so that the returned reference outlives the call; a found member's reference is good
    // only while `object` lives unchanged.
    static const json null_value;
    if (!object.is_object())
        return null_value;
    const auto it = object.find(key);
    return it == object.end() ? null_value : *it;
}

std::optional<std::string> string(const json& object, std::string_view key) {
    return tv_core::json::text_member(object, key);
}

std::string text_or(const json& object, std::string_view key, std::string_view fallback) {
    return string(object, key).value_or(std::string(fallback));
}

std::int64_t integer(const json& object, std::string_view key) {
    return tv_core::json::integer_member(object, key).value_or(0);
}

bool flag(const json& object, std::string_view key) {
    const json& v = get(object, key);
    return v.is_number_integer() && v.get<std::int64_t>() == 1;
}

}  // namespace tv_pdf::data::members
