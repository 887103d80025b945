#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_config/capability.hpp"
#include "tv_config/page_files.hpp"

namespace config {

// The one window, by the shell's own setting names.
struct WindowConfig {
    std::string label;
    std::string url;
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool center = false;
    bool resizable = false;
    bool maximizable = false;
    bool minimizable = false;
    bool closable = false;
    bool decorations = false;
    bool shadow = false;
    bool visible = false;
    bool focus = false;
    bool focusable = false;
    bool fullscreen = false;
    bool maximized = false;
    bool transparent = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool skip_taskbar = false;
    bool content_protected = false;
    bool drag_drop_enabled = false;
    bool zoom_hotkeys_enabled = false;
    bool incognito = false;
};

// Everything the shell is built with; read once at start-up, read-only after.
struct AppContext {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string description;
    WindowConfig window;
    std::string csp;
    // Where a development build loads the page from; a release build embeds frontend_dist.
    std::string dev_url;
    std::string frontend_dist;
    std::vector<std::string> icons;
    std::span<const std::uint8_t, WINDOW_ICON_BYTES> window_icon = embedded_window_icon();
    // The update service's settings: exactly "endpoints" and "pubkey".
    nlohmann::ordered_json updater;
    Capability capability;
    std::span<const PageFile> page_files;
};

inline constexpr std::string_view CONTENT_SECURITY_POLICY =
    "default-src 'self' ipc: http://ipc.localhost; img-src 'self' asset: http://asset.localhost "
    "data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self' data:";

// Builds the whole configuration. Large (it carries the page), so start-up runs
// it on a thread with a big stack. Fails only on a fault in the built-in data.
[[nodiscard]] std::expected<AppContext, std::string> build_app_context();

}  // namespace config
