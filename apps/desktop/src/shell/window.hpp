#pragma once

#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "tv_config/app_context.hpp"
#include "tv_shell/long_replies.hpp"
#include "tv_shell/options.hpp"
#include "tv_shell/page_images.hpp"
#include "tv_shell/router.hpp"
#include "tv_shell/services.hpp"

namespace shell {

// The one window "main" with its web view: serves the embedded page, refuses
// every other page, and carries the page's messages to the router.
class MainWindow {
  public:
    MainWindow(const config::AppContext& context, const Options& options, Router& router,
               OpenerService& opener, PageImages& page_images);

    // Called whenever a new document replaces the page (a reload included).
    void on_new_page(std::function<void()> callback) { new_page_ = std::move(callback); }
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    [[nodiscard]] GtkWindow* window() const { return window_; }

    // Opens the entry document.
    void load();
    // The web view's own default language (navigator.language and Intl's default locale),
    // so what follows it matches the interface; an empty code keeps the system's.
    void use_interface_language(const std::string& code);
    // Hands one event to a handler of the page; main thread only.
    void deliver(long long handler, const std::string& event_json);

    // The address of the program's own page, e.g. "tallyvane://localhost".
    [[nodiscard]] const std::string& origin() const { return origin_; }
    [[nodiscard]] bool is_own_page(const char* uri) const;

  private:
    // The web view as a sequence of steps: website data, the page's scheme,
    // the command bridge, the view's settings and signals, automation.
    void create_view(const Options& options);
    void create_web_context();
    void register_page_scheme();
    [[nodiscard]] WebKitUserContentManager* create_bridge();
    void apply_view_settings(const Options& options);
    void connect_view_signals();
    void allow_automation();
    void create_window();
    static void serve_page_file(WebKitURISchemeRequest* request, gpointer self);
    static gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer self);
    // The number a long reply is fetched by; none for a reply that goes as it is.
    [[nodiscard]] std::optional<std::uint64_t> keep_long_reply(std::string_view text);
    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self);

    const config::AppContext& context_;
    Router& router_;
    OpenerService& opener_;
    PageImages& page_images_;
    std::string origin_;
    std::function<void()> new_page_;
    LongReplies long_replies_;
    WebKitWebContext* web_context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWindow* window_ = nullptr;
};

}  // namespace shell
