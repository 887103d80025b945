#include "tv_core/json_parse.hpp"

#include <set>
#include <string>
#include <vector>

namespace tv_core::json {

std::optional<nlohmann::json> parse_unique_members(std::string_view text) {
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
