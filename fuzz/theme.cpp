// The theme reader, sanitize_theme and the compile of a document. The input
// is a theme JSON text on its first line and a data object JSON text after it;
// a part that is no JSON falls back to the default theme or is skipped.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check.hpp"
#include "tv_core/text.hpp"
#include "tv_core/try.hpp"
#include "tv_core/utf8.hpp"
#include "tv_pdf/render.hpp"
#include "tv_pdf/theme.hpp"

namespace {

using tv_pdf::ThemeConfig;

bool is_hex_color(std::string_view text) {
    if (text.size() != 7 || text[0] != '#')
        return false;
    for (char c : text.substr(1))
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

void check_sanitized(const ThemeConfig& c) {
    for (const std::string* color : {&c.primary, &c.accent, &c.text_color})
        FUZZ_CHECK(is_hex_color(*color), *color);
    FUZZ_CHECK(c.paper == "a4" || c.paper == "us-letter", c.paper);
    FUZZ_CHECK(c.size >= 7.0 && c.size <= 13.0, std::to_string(c.size));
    FUZZ_CHECK(c.logo_height >= 6.0 && c.logo_height <= 40.0, std::to_string(c.logo_height));
    bool known = false;
    for (const auto& preset : tv_pdf::THEME_PRESETS)
        known = known || preset.id == c.theme;
    FUZZ_CHECK(known, c.theme);
}

ThemeConfig read_theme(std::string_view text) {
    const auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded())
        return ThemeConfig::defaults();
    auto config = ThemeConfig::from_value(value);
    if (!config)
        return ThemeConfig::defaults();
    // What is stored reads back the same.
    auto again = ThemeConfig::from_value(tv_pdf::theme_to_json(*config));
    FUZZ_CHECK(again && *again == *config, std::string(text));

    ThemeConfig sanitized = *config;
    tv_pdf::sanitize_theme(sanitized);
    check_sanitized(sanitized);
    ThemeConfig twice = sanitized;
    tv_pdf::sanitize_theme(twice);
    FUZZ_CHECK(twice == sanitized, std::string(text));
    const auto cfg = nlohmann::json::parse(tv_pdf::theme_cfg_text(sanitized), nullptr, false);
    FUZZ_CHECK(cfg.is_object(), tv_pdf::theme_cfg_text(sanitized));

    const std::string name = tv_pdf::sanitize_file_name(config->theme);
    FUZZ_CHECK(tv_core::is_valid_utf8(name), name);
    FUZZ_CHECK(name.find('/') == std::string::npos, name);
    FUZZ_CHECK(name.empty() || (name.front() != ' ' && name.back() != ' '), name);
    return *config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const ThemeConfig config = read_theme(input.substr(0, newline));
    if (newline == std::string_view::npos)
        return 0;
    const auto object = nlohmann::json::parse(input.substr(newline + 1), nullptr, false);
    if (object.is_discarded())
        return 0;
    // A template error is an answer; only a crash, a hang or a sanitizer report is a finding.
    tv_core::ignore_result(tv_pdf::compile_document(object, config, {}));
    return 0;
}
