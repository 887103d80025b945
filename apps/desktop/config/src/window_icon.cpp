#include "tv_config/page_files.hpp"

namespace embedded {
// icons/window-icon.rgba; the build checks that it holds exactly 32 x 32 RGBA pixels.
extern const std::uint8_t window_icon_rgba[];
}  // namespace embedded

namespace config {

std::span<const std::uint8_t, WINDOW_ICON_BYTES> embedded_window_icon() {
    return std::span<const std::uint8_t, WINDOW_ICON_BYTES>(embedded::window_icon_rgba,
                                                            WINDOW_ICON_BYTES);
}

}  // namespace config
