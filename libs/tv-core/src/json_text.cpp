#include "tv_core/json_text.hpp"

namespace tv_core::json {

namespace {

template <class Json>
std::expected<std::string, CoreError> strict_text(const Json& value) {
    try {
        return value.dump();
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(CoreError{CoreErrorKind::invalid_text, e.what()});
    }
}

template <class Json>
std::string lossy_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::expected<std::string, CoreError> to_text(const nlohmann::json& value) {
    return strict_text(value);
}

std::expected<std::string, CoreError> to_text(const nlohmann::ordered_json& value) {
    return strict_text(value);
}

std::string to_text_replacing(const nlohmann::json& value) {
    return lossy_text(value);
}

std::string to_text_replacing(const nlohmann::ordered_json& value) {
    return lossy_text(value);
}

}  // namespace tv_core::json
