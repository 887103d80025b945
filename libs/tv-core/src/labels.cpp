#include "tv_core/labels.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace tv_core::locale {

namespace detail {
extern const std::string_view LABELS_JSON;
}

const nlohmann::json& labels() {
    static std::once_flag once;
    static nlohmann::json table;
    std::call_once(once, [] {
        try {
            table = nlohmann::json::parse(detail::LABELS_JSON);
        } catch (const nlohmann::json::exception& e) {
            // The embedded text is fixed; failing here means the build embedded a broken file.
            std::fprintf(stderr, "labels.json: %s\n", e.what());
            std::abort();
        }
    });
    return table;
}

}  // namespace tv_core::locale
