/*
 * Puts one WebKit view in one GTK window and connects the page in it to the back end. The
 * constructor builds the view first and the window around it; load() then starts the page. Page
 * files, long replies and preview images reach the page through its own URI scheme, commands
 * arrive as script messages that the router answers, and events are pushed in as script calls. The
 * origin set at construction decides which addresses count as the program's own, both for
 * navigation and for commands. WebKit and GTK objects are used on the main thread, even when an
 * answer was made on another.
 */
#include "tv_shell/window.hpp"

#include <cstdio>
#include <memory>
#include <string_view>

#include <libsoup/soup.h>

#include "tv_core/json_text.hpp"
#include "tv_identity/identity.hpp"
#include "tv_shell/bridge_script.hpp"
#include "tv_shell/main_thread.hpp"
#include "tv_shell/page_store.hpp"
#include "tv_shell/updater.hpp"

namespace shell {

namespace {

constexpr const char* SCHEME = "tallyvane";
constexpr const char* MESSAGE_CHANNEL = "tallyvane";

// Links the desktop opens for the page instead of navigating it.
bool is_external_link(const char* uri) {
    const char* scheme = g_uri_peek_scheme(uri);
    if (!scheme)
        return false;
    const std::string_view s(scheme);
    // The scheme is compared in lower case, as GLib returns it, so a link written "HTTPS:" matches
    // too. Other schemes, such as "file", are not handed to the desktop.
    const bool external = s == "http" || s == "https" || s == "mailto" || s == "tel";
    g_free(const_cast<char*>(scheme));
    return external;
}

void finish_with(WebKitURISchemeRequest* request, guint status, const char* reason,
                 std::string_view content_type, std::string body, std::string_view csp) {
    // WebKit reads the stream after this function has returned, so the body moves to the heap and
    // the GBytes owns it: the callback deletes the string once the last reference to the bytes is
    // gone. No second copy of a large body is made.
    auto* owned = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
        owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    // The stream holds its own reference by now, and the size has been read, so this one can go.
    g_bytes_unref(bytes);
    webkit_uri_scheme_response_set_status(response, status, reason);
    // Setting the headers replaces all of them, the content type included, so
    // both go into the one set.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", std::string(content_type).c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", std::string(csp).c_str());
    // The response takes over the headers, which is why they are not released below like the
    // response and the stream.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// One page call waiting for its answer; the answer may come much later.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    // Takes its own reference to both objects, because the ones passed to the message handler are
    // not kept for it once it returns.
    PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
    // A copy would release the same two references a second time.
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    // The last owner may be a worker thread, but WebKit objects belong to the main one.
    ~PendingReply() {
        // The pointers are copied into the closure, since the members no longer exist by the time
        // a posted release runs.
        auto release = [reply = reply, context = context] {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        };
        if (on_main_thread())
            release();
        else
            post_to_main(release);
    }
};

}  // namespace

MainWindow::MainWindow(const config::AppContext& context, const Options& options, Router& router,
                       OpenerService& opener, PageImages& page_images)
    : context_(context), router_(router), opener_(opener), page_images_(page_images) {
#ifdef TV_DEVELOPMENT_BUILD
    origin_ = context_.dev_url;
#else
    origin_ = std::string(SCHEME) + "://localhost";
#endif
    // The view has to exist before the window, which takes it as its child and connects to its
    // "close" signal.
    create_view(options);
    create_window();
}

// A matching prefix is not enough; the origin must be the whole text or be followed by a slash.
// The built-in origin is 21 characters long, so the character at index 21 decides: "localhost/a"
// passes, while "localhosts/a" has an "s" there and fails. A null address is not the program's
// own.
bool MainWindow::is_own_page(const char* uri) const {
    if (!uri)
        return false;
    const std::string_view text(uri);
    return text.starts_with(origin_) &&
           (text.size() == origin_.size() || text[origin_.size()] == '/');
}

void MainWindow::create_view(const Options& options) {
    create_web_context();
    register_page_scheme();
    WebKitUserContentManager* bridge = create_bridge();
    // The context, the content manager and the automation flag can be set only while the view is
    // constructed, so the first two are prepared above. The view takes its own reference to the
    // manager, and the local one is dropped after it.
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                     bridge, "is-controlled-by-automation", options.automation, nullptr));
    g_object_unref(bridge);
    apply_view_settings(options);
    connect_view_signals();
    if (options.automation)
        allow_automation();
}

// The page's storage persists in the user's data and cache folders, unless the
// window is incognito.
void MainWindow::create_web_context() {
    const std::string app_folder(identity::APP_IDENTIFIER);
    WebKitWebsiteDataManager* data = nullptr;
    if (context_.window.incognito) {
        // An ephemeral manager keeps cookies, storage and cache in memory, so nothing of them
        // outlives the program.
        data = webkit_website_data_manager_new_ephemeral();
    } else {
        char* data_dir =
            g_build_filename(g_get_user_data_dir(), app_folder.c_str(), "webview", nullptr);
        char* cache_dir =
            g_build_filename(g_get_user_cache_dir(), app_folder.c_str(), "webview", nullptr);
        data = webkit_website_data_manager_new("base-data-directory", data_dir,
                                               "base-cache-directory", cache_dir, nullptr);
        g_free(data_dir);
        g_free(cache_dir);
    }
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
}

void MainWindow::register_page_scheme() {
    // The window is passed as a bare pointer with no destroy callback, so it must stay alive as
    // long as the web context can serve requests.
    webkit_web_context_register_uri_scheme(web_context_, SCHEME, serve_page_file, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    // Being secure spares the scheme mixed-content warnings, and being CORS-enabled lets pages
    // send it cross-origin requests.
    webkit_security_manager_register_uri_scheme_as_secure(security, SCHEME);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, SCHEME);
}

// The bridge script, injected before the page's own, and the message channel
// it posts commands to; the caller owns the returned manager.
WebKitUserContentManager* MainWindow::create_bridge() {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Embedded frames do not get the script. The two null lists mean it is not limited by address,
    // so on_message checks which page is calling.
    WebKitUserScript* bridge =
        webkit_user_script_new(BRIDGE_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, bridge);
    webkit_user_script_unref(bridge);
    // The part after "::" must equal MESSAGE_CHANNEL, or the handler is never called. Connecting
    // before the channel is registered leaves no moment in which a message could arrive unheard.
    g_signal_connect(content, "script-message-with-reply-received::tallyvane",
                     G_CALLBACK(on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, MESSAGE_CHANNEL,
                                                                           nullptr);
    return content;
}

void MainWindow::apply_view_settings(const Options& options) {
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // Under automation the page's console goes to standard output: the start-up
    // benchmark reads the page's word that its first screen is painted there.
    if (options.automation)
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
#ifdef TV_DEVELOPMENT_BUILD
    webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
}

void MainWindow::connect_view_signals() {
    g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy), this);
    // A commit is the point where a new document replaces the old one, reloads included. Replies
    // and images kept for the old page are dropped before the callback runs, so whatever the
    // callback keeps for the new page is not cleared with them.
    g_signal_connect(view_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         auto* window = static_cast<MainWindow*>(self);
                         if (event != WEBKIT_LOAD_COMMITTED)
                             return;
                         window->long_replies_.clear();
                         window->page_images_.clear();
                         if (window->new_page_)
                             window->new_page_();
                     }),
                     this);
    // No second window, whatever the page asks.
    g_signal_connect(view_, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*,
                                    gpointer) -> GtkWidget* { return nullptr; }),
                     nullptr);
}

// WebDriver sessions (end-to-end tests only) drive this one view.
void MainWindow::allow_automation() {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(
        web_context_, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
            WebKitApplicationInfo* info = webkit_application_info_new();
            webkit_application_info_set_name(info, std::string(identity::PACKAGE_NAME).c_str());
            // The version goes to WebDriver as three numbers: "1.4.2-beta" gives 1, 4 and 2,
            // without the pre-release part. A text that does not parse gives 0, 0 and 0.
            const updater::Version version =
                updater::parse_version(identity::VERSION).value_or(updater::Version{});
            webkit_application_info_set_version(info, version.major, version.minor, version.patch);
            webkit_automation_session_set_application_info(session, info);
            webkit_application_info_unref(info);
            // The session gets the existing view instead of a new one. WebKit accepts it only
            // because the view was constructed with the automation flag set.
            g_signal_connect(session, "create-web-view",
                             G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) {
                                 return static_cast<MainWindow*>(self)->view_;
                             }),
                             self);
        }),
        this);
}

void MainWindow::create_window() {
    const config::WindowConfig& config = context_.window;
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, config.title.c_str());
    gtk_window_set_default_size(window_, config.width, config.height);
    // The other fields stay zero and are not read, because the hint mask names the minimum size
    // alone.
    GdkGeometry geometry{};
    geometry.min_width = config.min_width;
    geometry.min_height = config.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    if (config.center)
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window_, config.resizable);
    gtk_window_set_decorated(window_, config.decorations);
    gtk_window_set_deletable(window_, config.closable);
    gtk_window_set_keep_above(window_, config.always_on_top);
    gtk_window_set_keep_below(window_, config.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window_, config.skip_taskbar);
    gtk_window_set_accept_focus(window_, config.focusable);
    if (config.maximized)
        gtk_window_maximize(window_);
    if (config.fullscreen)
        gtk_window_fullscreen(window_);

    const auto icon = context_.window_icon;
    // The pixbuf borrows the pixels: they are not copied, and without a destroy function it does
    // not free them, so they must outlive it. Each pixel is four bytes, red, green, blue and
    // alpha, and rows follow each other without padding; a side of 32 would mean 128 bytes a row
    // and 4096 in all.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 config::WINDOW_ICON_SIDE, config::WINDOW_ICON_SIDE,
                                                 config::WINDOW_ICON_SIDE * 4, nullptr, nullptr);
    gtk_window_set_icon(window_, pixbuf);
    g_object_unref(pixbuf);

    // The new view has only a floating reference until here; the container takes it over and so
    // owns the view.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // Closing the window ends the program; so does the page (or WebDriver) closing the view.
    g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // Swapped, so the window and not the view is the argument of the destroy call. That raises
    // "destroy" on the window, which ends the main loop through the handler above.
    g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);
    // For a window configured as hidden, nothing here shows either the window or the view inside
    // it, and focus is not considered.
    if (config.visible) {
        gtk_widget_show_all(GTK_WIDGET(window_));
        if (config.focus)
            gtk_window_present(window_);
    }
}

// Construction loads nothing, so the page starts only with this call. A configured "index.html"
// becomes the origin followed by "/index.html", and that slash is what is_own_page expects after
// the origin.
void MainWindow::load() {
    webkit_web_view_load_uri(view_, (origin_ + "/" + context_.window.url).c_str());
}

void MainWindow::use_interface_language(const std::string& code) {
    // With no code, WebKit's own choice of languages stays in force.
    if (code.empty())
        return;
    const char* const languages[] = {code.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(web_context_, languages);
}

// The event is already JSON and is encoded once more as a JSON string, so the page receives text
// that it has to parse: {"a":1} arrives as "{\"a\":1}". No callback is given, so the result of the
// script, or an exception in it, is not reported back.
void MainWindow::deliver(long long handler, const std::string& event_json) {
    // Both values enter the script as JSON literals, so no payload can become code.
    const std::string script = "window.__TALLYVANE_DELIVER__(" + std::to_string(handler) + "," +
                               tv_core::json::to_text_replacing(nlohmann::json(event_json)) + ");";
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Finds the body for a path of the page's scheme, trying the prefixes of long replies and preview
// images before the built-in files; a page file under either prefix would therefore never be
// reached. Every answer, errors included, carries the configured content security policy.
void MainWindow::serve_page_file(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    const std::string_view csp = self->context_.csp;
    const char* path = webkit_uri_scheme_request_get_path(request);
    // Long replies and preview pages are fetched by the path the back end handed the page.
    const auto serve_kept = [&](std::optional<std::string> kept, const char* content_type) {
        if (kept)
            finish_with(request, 200, "OK", content_type, std::move(*kept), csp);
        else
            finish_with(request, 404, "Not Found", "text/plain", "Not found", csp);
    };
    const std::string_view kept_path = path ? path : "";
    if (kept_path.starts_with(LongReplies::PREFIX))
        return serve_kept(self->long_replies_.take(kept_path), "application/octet-stream");
    if (kept_path.starts_with(PageImages::PREFIX))
        return serve_kept(self->page_images_.find(kept_path), "image/png");
    const config::PageFile* file = find_page_file(self->context_.page_files, path ? path : "/");
    if (!file) {
        finish_with(request, 404, "Not Found", "text/plain", "Not found", csp);
        return;
    }
    // Files are unpacked on each request. A failure reaches the page as a 500 with the error as
    // its text, so it can be told from an unknown path, which is a 404.
    auto body = decompress(*file);
    if (!body) {
        finish_with(request, 500, "Internal Server Error", "text/plain", body.error(), csp);
        return;
    }
    finish_with(request, 200, "OK", file->content_type, std::move(*body), csp);
}

// Decides every navigation, new window and response of the view. Each path both settles the
// decision and returns TRUE, which stops WebKit's default handling from running after it.
gboolean MainWindow::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        WebKitURIRequest* request = webkit_response_policy_decision_get_request(response_decision);
        // Nothing is ever downloaded or shown from elsewhere.
        if (self->is_own_page(webkit_uri_request_get_uri(request)) &&
            webkit_response_policy_decision_is_mime_type_supported(response_decision))
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // With responses handled above, the remaining types are navigations and new windows, and both
    // carry this kind of decision, so the cast holds.
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Tested before the modifier keys, so a link to the program's own page opens in place even
    // when it is clicked with Ctrl.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->is_own_page(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // A link meant for a new window, or clicked with Ctrl or Shift, goes to the desktop.
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    // Counts only the left button, with Ctrl or Shift held and neither Alt nor Meta: Ctrl+click
    // passes, Ctrl+Alt+click does not. A plain click on an external link gives false and ends at
    // the ignore below.
    const bool link_click = webkit_navigation_action_get_navigation_type(action) ==
                                WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                            webkit_navigation_action_get_mouse_button(action) == 1 &&
                            (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0 &&
                            (modifiers & (GDK_META_MASK | GDK_MOD1_MASK)) == 0;
    // The user gesture is required so that a script cannot start the desktop's programs by itself.
    if ((type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || link_click) &&
        webkit_navigation_action_is_user_gesture(action) && is_external_link(uri)) {
        // A failed opening is only logged; the page is not told.
        if (auto opened = self->opener_.open_with_default(uri); !opened)
            std::fprintf(stderr, "could not open %s: %s\n", uri, opened.error().c_str());
    }
    // Also reached after a link was handed to the desktop, so the view stays on its page.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

std::optional<std::uint64_t> MainWindow::keep_long_reply(std::string_view text) {
#ifdef TV_DEVELOPMENT_BUILD
    // The development server's page is another origin than the page's own scheme.
    (void)text;
    return std::nullopt;
#else
    // An empty result tells on_message to send the text itself; a number stands for text kept here
    // for the page to fetch.
    return long_replies_.keep(text);
#endif
}

// Passes one command from the page to the router and returns TRUE at once, which tells WebKit that
// the reply is dealt with, now or later. Until the answer comes, the PendingReply keeps the reply
// object and its script context alive.
gboolean MainWindow::on_message(WebKitUserContentManager*, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    // Only the program's own page may reach the back end.
    if (!self->is_own_page(webkit_web_view_get_uri(self->view_))) {
        webkit_script_message_reply_return_error_message(reply, "Not allowed from this page");
        return TRUE;
    }
    if (!jsc_value_is_string(value)) {
        webkit_script_message_reply_return_error_message(reply,
                                                         "The page sent a malformed command call");
        return TRUE;
    }
    // The returned text belongs to the caller, so it is copied into a string and freed before the
    // router is called.
    char* text = jsc_value_to_string(value);
    const std::string message(text);
    g_free(text);
    // Shared ownership lets the callback be copied although PendingReply itself cannot be; the
    // references are released with the last copy.
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    // The callback uses WebKit objects, so it has to run on the main thread. It also holds the
    // window as a bare pointer, so the window must outlive every unanswered call.
    self->router_.handle(message, [self, pending](commands::Reply answer) {
        if (!answer.ok) {
            webkit_script_message_reply_return_error_message(pending->reply, answer.text.c_str());
            return;
        }
        const auto long_reply = self->keep_long_reply(answer.text);
        // The type of the value tells the page what it got: a string is the answer itself, a
        // number identifies a kept long reply. A script number is a double, which is exact for
        // whole numbers up to 2^53.
        JSCValue* result =
            long_reply ? jsc_value_new_number(pending->context, static_cast<double>(*long_reply))
                       : jsc_value_new_string(pending->context, answer.text.c_str());
        webkit_script_message_reply_return_value(pending->reply, result);
        g_object_unref(result);
    });
    return TRUE;
}

}  // namespace shell
