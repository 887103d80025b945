#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace config {

// One file of the built page, Brotli-compressed when the program was built.
struct PageFile {
    std::string_view path;  // with its leading slash: "/index.html"
    std::string_view content_type;
    std::span<const std::uint8_t> compressed;
    std::size_t size;  // the decompressed length
};

inline constexpr std::size_t WINDOW_ICON_SIDE = 32;
inline constexpr std::size_t WINDOW_ICON_BYTES = WINDOW_ICON_SIDE * WINDOW_ICON_SIDE * 4;

// Generated at build time from the page build and the icons.
[[nodiscard]] std::span<const PageFile> embedded_page_files();
[[nodiscard]] std::span<const std::uint8_t, WINDOW_ICON_BYTES> embedded_window_icon();

}  // namespace config
