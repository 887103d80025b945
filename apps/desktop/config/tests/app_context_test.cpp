/*
 * Checks the built configuration against literal values: window settings, identity texts, policy,
 * page sources, update settings and a few pixels of the icon. The tests share one configuration,
 * built on first use by context() and only read afterwards, so their order does not matter. A
 * deliberate change to a setting has to be made here as well.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tv_config/app_context.hpp"

namespace {

const config::AppContext& context() {
    static const config::AppContext built = [] {
        // EXPECT is used because ASSERT returns from the function without a value and so needs a
        // void one. After a failed build the tests run on a default AppContext, whose empty texts
        // and zero sizes then fail their own checks.
        auto result = config::build_app_context();
        EXPECT_TRUE(result) << result.error();
        return result ? std::move(*result) : config::AppContext{};
    }();
    return built;
}

TEST(AppContext, TheWindowOpensAtItsSizeAndCannotShrinkBelowItsMinimum) {
    const config::WindowConfig& window = context().window;
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.url, "index.html");
    EXPECT_EQ(window.title, "Tallyvane");
    // The inner parentheses keep the preprocessor from splitting the braced lists at their commas.
    EXPECT_EQ((std::array{window.width, window.height}), (std::array{1280, 820}));
    EXPECT_EQ((std::array{window.min_width, window.min_height}), (std::array{980, 640}));
    // Covers each boolean of WindowConfig, 11 expected true and 10 false. A new flag is not picked
    // up by itself and needs a row here. The setting text serves only to name the flag in a
    // failure message.
    const struct {
        const char* setting;
        bool value;
        bool expected;
    } flags[] = {
        {"center", window.center, true},
        {"resizable", window.resizable, true},
        {"maximizable", window.maximizable, true},
        {"minimizable", window.minimizable, true},
        {"closable", window.closable, true},
        {"decorations", window.decorations, true},
        {"shadow", window.shadow, true},
        {"visible", window.visible, true},
        {"focus", window.focus, true},
        {"focusable", window.focusable, true},
        {"dragDropEnabled", window.drag_drop_enabled, true},
        {"fullscreen", window.fullscreen, false},
        {"maximized", window.maximized, false},
        {"transparent", window.transparent, false},
        {"alwaysOnTop", window.always_on_top, false},
        {"alwaysOnBottom", window.always_on_bottom, false},
        {"visibleOnAllWorkspaces", window.visible_on_all_workspaces, false},
        {"skipTaskbar", window.skip_taskbar, false},
        {"contentProtected", window.content_protected, false},
        {"zoomHotkeysEnabled", window.zoom_hotkeys_enabled, false},
        {"incognito", window.incognito, false},
    };
    for (const auto& flag : flags)
        EXPECT_EQ(flag.value, flag.expected) << flag.setting;
}

TEST(AppContext, IdentityPolicyAndPageSources) {
    const config::AppContext& app = context();
    EXPECT_EQ(app.product_name, "Tallyvane");
    EXPECT_EQ(app.version, "1.0.1");
    EXPECT_EQ(app.description, "Tallyvane — offline invoicing for small businesses");
    EXPECT_EQ(app.csp.size(), 159u);
    // The literals are cut at other places than in the header, but adjacent literals join into one
    // text, so only the joined result counts. A change of policy touches this text and the length
    // above.
    EXPECT_EQ(app.csp,
              "default-src 'self' ipc: http://ipc.localhost; img-src 'self' asset: "
              "http://asset.localhost data: blob:; style-src 'self' 'unsafe-inline'; font-src "
              "'self' data:");
    EXPECT_EQ(app.dev_url, "http://localhost:1420");
    EXPECT_EQ(app.frontend_dist, "../dist");
    EXPECT_EQ(app.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                   "icons/128x128@2x.png", "icons/icon.icns",
                                                   "icons/icon.ico"}));
    EXPECT_EQ(app.page_files.size(), 4u);
}

TEST(AppContext, TheUpdateServiceHasExactlyItsEndpointAndKey) {
    const nlohmann::ordered_json& updater = context().updater;
    ASSERT_TRUE(updater.is_object());
    // An ordered_json object yields its members in the order they were inserted, so this list pins
    // the order as well as the names, and an extra member fails it.
    std::vector<std::string> keys;
    for (const auto& [key, value] : updater.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"endpoints", "pubkey"}));
    // Stops the test on a wrong count, because the next line reads element 0 without a bounds
    // check.
    ASSERT_EQ(updater["endpoints"].size(), 1u);
    const std::string endpoint = updater["endpoints"][0].get<std::string>();
    EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
    EXPECT_TRUE(endpoint.ends_with("releases/latest/download/latest.json")) << endpoint;
    EXPECT_EQ(endpoint.find('{'), std::string::npos) << endpoint;
    EXPECT_EQ(updater["pubkey"].get<std::string>().size(), 152u);
}

// The window icon is the application mark: transparent corners, the blue
// square, the white letter and the amber dot.
TEST(AppContext, TheWindowIconShowsTheApplicationMark) {
    const auto icon = context().window_icon;
    const auto pixel = [&](std::size_t x, std::size_t y) {
        // Pixels lie row by row, four bytes each in the order red, green, blue, alpha. The amber
        // dot at x 23, y 9 starts at (9 * 32 + 23) * 4 = 1244, and the last pixel, 31, 31, at 4092
        // of 4096 bytes. Both coordinates must stay below 32, as the access is not checked.
        const std::size_t at = (y * config::WINDOW_ICON_SIDE + x) * 4;
        return std::array{icon[at], icon[at + 1], icon[at + 2], icon[at + 3]};
    };
    // Each check captures nothing, so it converts to the plain function pointer of the table. The
    // colours are tested by ranges, which leaves room for small shifts in shade, while alpha must
    // be exactly 0 or 255.
    const struct {
        const char* where;
        std::size_t x, y;
        bool (*looks_right)(std::array<std::uint8_t, 4>);
    } cases[] = {
        {"top-left corner", 0, 0, [](auto p) { return p[3] == 0; }},
        {"bottom-right corner", 31, 31, [](auto p) { return p[3] == 0; }},
        {"blue square", 5, 27,
         [](auto p) { return p[3] == 255 && p[2] > 200 && p[0] < 120 && p[1] < 120; }},
        {"white letter", 16, 20,
         [](auto p) { return p[3] == 255 && p[0] > 240 && p[1] > 240 && p[2] > 240; }},
        {"amber dot", 23, 9,
         [](auto p) { return p[3] == 255 && p[0] > 230 && p[1] > 160 && p[2] < 90; }},
    };
    for (const auto& c : cases) {
        const auto p = pixel(c.x, c.y);
        // The casts to int print the channels as numbers; a std::uint8_t would be written as a
        // character.
        EXPECT_TRUE(c.looks_right(p)) << c.where << ": " << int(p[0]) << "," << int(p[1]) << ","
                                      << int(p[2]) << "," << int(p[3]);
    }
}

}  // namespace
