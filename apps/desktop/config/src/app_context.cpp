/*
 * Fills one AppContext from the identity constants, literal settings and data embedded in the
 * program, and returns it whole or not at all. Two steps can fail: resolving the main window's
 * capability, whose error text is passed on, and the count of embedded page files.
 */
#include "tv_config/app_context.hpp"

#include "tv_core/try.hpp"
#include "tv_identity/identity.hpp"

namespace config {

std::expected<AppContext, std::string> build_app_context() {
    AppContext context;
    context.product_name = identity::PRODUCT_NAME;
    context.version = identity::VERSION;
    context.identifier = identity::APP_IDENTIFIER;
    context.description = identity::DESCRIPTION;

    WindowConfig& window = context.window;
    // Must equal the window name that main_capability grants its commands to, or
    // Capability::allows answers false for this window.
    window.label = "main";
    window.url = "index.html";
    window.title = identity::PRODUCT_NAME;
    window.width = 1280;
    window.height = 820;
    window.min_width = 980;
    window.min_height = 640;
    window.center = true;
    window.resizable = true;
    window.maximizable = true;
    window.minimizable = true;
    window.closable = true;
    window.decorations = true;
    window.shadow = true;
    window.visible = true;
    window.focus = true;
    window.focusable = true;
    // False is already the default of the flags from here on; only drag_drop_enabled differs, and
    // dropping its line would turn it off.
    window.fullscreen = false;
    window.maximized = false;
    window.transparent = false;
    window.always_on_top = false;
    window.always_on_bottom = false;
    window.visible_on_all_workspaces = false;
    window.skip_taskbar = false;
    window.content_protected = false;
    window.drag_drop_enabled = true;
    window.zoom_hotkeys_enabled = false;
    window.incognito = false;

    context.csp = CONTENT_SECURITY_POLICY;
    context.dev_url = "http://localhost:1420";
    context.frontend_dist = "../dist";
    context.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                     "icons/icon.icns", "icons/icon.ico"};
    context.window_icon = embedded_window_icon();

    context.updater = nlohmann::ordered_json::object();
    // The braces make a JSON array holding one string, so a further address would be one more
    // element.
    context.updater["endpoints"] = {
        "https://github.com/tallyvane/tallyvane/releases/latest/download/latest.json"};
    context.updater["pubkey"] = std::string(identity::UPDATE_PUBLIC_KEY);

    context.capability = TV_TRY(main_capability());

    context.page_files = embedded_page_files();
    // A page build with more or fewer files makes the whole call fail.
    if (context.page_files.size() != 4)
        return std::unexpected("the embedded page does not have its four files");
    return context;
}

}  // namespace config
