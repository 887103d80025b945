#include "tv_core/json_parse.hpp"

#include <set>
#include <string>
#include <vector>

namespace tv_core::json {

namespace {

// Counts the levels without building anything, so that a text too deep never
// reaches the parser or a walk over its value. Brackets inside strings do not
// count; a text that is not JSON may be miscounted, and is refused either way.
bool nests_too_deeply(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_DEPTH)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

CoreError too_deep() {
    return {CoreErrorKind::invalid_input, std::string(TOO_DEEP)};
}

}  // namespace

std::expected<nlohmann::json, CoreError> parse(std::string_view text) {
    if (nests_too_deeply(text))
        return std::unexpected(too_deep());
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::unexpected(CoreError(CoreErrorKind::invalid_input, "Not valid JSON"));
    return value;
}

std::optional<nlohmann::json> parse_unique_members(std::string_view text) {
    if (nests_too_deeply(text))
        return std::nullopt;
    using Event = nlohmann::json::parse_event_t;
    // The keys seen so far in each object that is open, innermost last.
    std::vector<std::set<std::string>> open_objects;
    bool repeated = false;
    auto watch = [&](int, Event event, nlohmann::json& parsed) {
        if (event == Event::object_start)
            open_objects.emplace_back();
        else if (event == Event::object_end)
            open_objects.pop_back();
        else if (event == Event::key &&
                 !open_objects.back().insert(parsed.get<std::string>()).second)
            repeated = true;
        return true;
    };
    auto value = nlohmann::json::parse(text, watch, false);
    if (value.is_discarded() || repeated)
        return std::nullopt;
    return value;
}

}  // namespace tv_core::json
