#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "tv_app/app_handle.hpp"
#include "tv_shell/dialog_options.hpp"
#include "tv_shell/service.hpp"
#include "tv_shell/updater.hpp"

namespace shell {

// Sends one event's JSON text to one of the page's handlers.
using DeliverFn = std::function<void(long long handler, const std::string& event_json)>;

// The page's event subscriptions and the delivery of back-end events to them.
class EventService final : public Service {
  public:
    explicit EventService(DeliverFn deliver) : deliver_(std::move(deliver)) {}
    [[nodiscard]] std::string_view name() const override { return "event"; }
    [[nodiscard]] bool serve(std::string_view command, const nlohmann::json& args,
                             Respond respond) override;
    // Main thread only. `payload_json` is the payload's JSON text.
    void emit(std::string_view event, const std::string& payload_json);
    // A new page has loaded: the old page's handlers are gone, and the new page
    // numbers its handlers from the start again.
    void forget_listeners() { listeners_.clear(); }

  private:
    struct Listener {
        long long id;
        std::string event;
        long long handler;
    };
    DeliverFn deliver_;
    std::vector<Listener> listeners_;
    long long next_id_ = 1;
};

// Native open, save and message dialogs; with a script, its answers instead.
class DialogService final : public Service {
  public:
    DialogService(std::function<GtkWindow*()> parent, std::optional<ScriptedAnswers> script)
        : parent_(std::move(parent)), script_(std::move(script)) {}
    [[nodiscard]] std::string_view name() const override { return "dialog"; }
    [[nodiscard]] bool serve(std::string_view command, const nlohmann::json& args,
                             Respond respond) override;

  private:
    void choose_file(bool save, const DialogOptions& options, Respond respond);
    void show_message(const nlohmann::json& args, Respond respond);

    std::function<GtkWindow*()> parent_;
    std::optional<ScriptedAnswers> script_;
};

// Files, folders and links in the desktop's own applications. The page calls
// none of its commands; the back end and the link handling use it directly.
class OpenerService final : public Service {
  public:
    [[nodiscard]] std::string_view name() const override { return "opener"; }
    [[nodiscard]] bool serve(std::string_view, const nlohmann::json&, Respond) override {
        return false;
    }
    // Any thread.
    [[nodiscard]] std::expected<void, std::string> open_with_default(const std::string& target);
    [[nodiscard]] std::expected<void, std::string> reveal(const std::filesystem::path& path);
};

// Starts the running program again.
class ProcessService final : public Service {
  public:
    explicit ProcessService(std::vector<std::string> argv) : argv_(std::move(argv)) {}
    [[nodiscard]] std::string_view name() const override { return "process"; }
    [[nodiscard]] bool serve(std::string_view command, const nlohmann::json& args,
                             Respond respond) override;

  private:
    std::vector<std::string> argv_;
};

// The signed self-update: checks, downloads and installs off the main thread
// and answers on it.
class UpdaterService final : public Service {
  public:
    explicit UpdaterService(updater::Settings settings) : settings_(std::move(settings)) {}
    [[nodiscard]] std::string_view name() const override { return "updater"; }
    [[nodiscard]] bool serve(std::string_view command, const nlohmann::json& args,
                             Respond respond) override;

  private:
    updater::Settings settings_;
    std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
    // Pending updates by the resource id the page was given.
    std::shared_ptr<std::map<std::int64_t, updater::Release>> pending_ =
        std::make_shared<std::map<std::int64_t, updater::Release>>();
    std::int64_t next_rid_ = 1;
};

// Test-only, present with --automation alone: makes the back end emit an event
// from a worker thread, the way the scheduler does.
class AutomationService final : public Service {
  public:
    explicit AutomationService(std::shared_ptr<AppHandle> host) : host_(std::move(host)) {}
    [[nodiscard]] std::string_view name() const override { return "automation"; }
    [[nodiscard]] bool serve(std::string_view command, const nlohmann::json& args,
                             Respond respond) override;

  private:
    std::shared_ptr<AppHandle> host_;
};

}  // namespace shell
