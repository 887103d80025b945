// Runs program commands through the real start-up and dispatcher, without a
// window: one command from the command line, or one request per input line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tv_app/app_handle.hpp"
#include "tv_app/commands/describe.hpp"
#include "tv_app/commands/dispatch.hpp"
#include "tv_app/lib.hpp"
#include "tv_app/state.hpp"
#include "tv_certs/root_certificates.hpp"
#include "tv_core/json_parse.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/schema.hpp"
#include "tv_pdf/render.hpp"

namespace {

using nlohmann::json;

constexpr std::string_view USAGE =
    "usage: tv-cmd [--data-dir DIR] [--automation] COMMAND [JSON]\n"
    "       tv-cmd [--data-dir DIR] [--automation] < requests   (one {\"cmd\": NAME, \"args\": "
    "{...}} per line)\n"
    "       tv-cmd --describe   (the page's command map, as TypeScript)\n"
    "       --automation: a test run; the certificate authority that TALLYVANE_TEST_CA names is\n"
    "       trusted beside the built-in ones\n";

// The host of the commands: no window, so nothing can be opened or shown.
class CmdHandle final : public AppHandle {
  public:
    std::shared_ptr<state::AppState> app_state() const override {
        std::lock_guard lock(mutex_);
        return state_;
    }
    void manage(std::shared_ptr<state::AppState> state) {
        std::lock_guard lock(mutex_);
        state_ = std::move(state);
    }
    void emit(std::string_view, const json&) override {}
    std::expected<void, std::string> open_with_default(const std::string&) override {
        return std::unexpected(std::string("Opening files and links needs the program's window"));
    }
    std::expected<void, std::string> reveal(const std::filesystem::path&) override {
        return std::unexpected(std::string("Showing files needs the program's window"));
    }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<state::AppState> state_;
};

commands::Reply run(const std::shared_ptr<CmdHandle>& app, std::string name, json args) {
    std::promise<commands::Reply> done;
    auto reply = done.get_future();
    std::string shown = name;
    bool handled = commands::dispatch(
        commands::Call{std::move(name), std::move(args), app,
                       [&done](commands::Reply r) { done.set_value(std::move(r)); }});
    if (!handled)
        return {false, commands::not_found_text(shown)};
    return reply.get();
}

// Error texts may carry bytes from the input; they are written, never refused.
std::string request_line(const std::shared_ptr<CmdHandle>& app, const std::string& line) {
    auto parsed = tv_core::json::parse(line);
    if (!parsed && parsed.error().message == tv_core::json::TOO_DEEP)
        return tv_core::json::to_text_replacing(json{{"err", parsed.error().message}});
    json request = parsed ? std::move(*parsed) : json();
    if (!request.is_object())
        return tv_core::json::to_text_replacing(
            json{{"err", "invalid request: expected one JSON object per line"}});
    auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string())
        return tv_core::json::to_text_replacing(
            json{{"err", "invalid request: `cmd` must be a command name"}});
    auto args = request.find("args");
    auto reply = run(app, cmd->get<std::string>(), args == request.end() ? json::object() : *args);
    if (reply.ok)
        return "{\"ok\":" + reply.text + "}";
    return tv_core::json::to_text_replacing(json{{"err", reply.text}});
}

int serve_lines(const std::shared_ptr<CmdHandle>& app) {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::cout << request_line(app, line) << '\n';
        // A caller that waits for each answer gets it at once; a batch is written in blocks.
        if (std::cin.rdbuf()->in_avail() <= 0)
            std::cout.flush();
    }
    return 0;
}

// tv-cmd ends without closing the database, and SQLite then reads all of its
// write-ahead log at the next start, counting none of it as folded into the
// file: once the log passed SQLite's 1000 pages, every later write folded all
// of them again and synced the disk. A log grown this long is folded and
// emptied before the process ends.
constexpr std::uintmax_t LONG_LOG_BYTES = 1 << 20;

void fold_long_log(const CmdHandle& app) {
    const auto state = app.app_state();
    if (!state)
        return;
    std::error_code ec;
    const auto size = std::filesystem::file_size(
        state->data_dir / (std::string(state::DATABASE_FILE) + "-wal"), ec);
    if (ec || size < LONG_LOG_BYTES)
        return;
    // A log that cannot be folded now is folded by a later run.
    tv_core::ignore_result(tv_db::fold_log(*state->db.lock()));
}

int usage_error(std::string_view message) {
    std::cerr << "tv-cmd: " << message << '\n' << USAGE;
    return 2;
}

int run_tv_cmd(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    std::optional<std::filesystem::path> data_dir;
    bool automation = false;
    std::optional<std::string> command;
    std::optional<std::string> args_text;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!command && arg == "--data-dir") {
            if (++i == argc)
                return usage_error("--data-dir needs a folder");
            data_dir = argv[i];
        } else if (!command && arg == "--describe") {
            std::cout << commands::page_command_map();
            return 0;
        } else if (!command && arg == "--automation") {
            automation = true;
        } else if (!command && (arg == "-h" || arg == "--help")) {
            std::cout << USAGE;
            return 0;
        } else if (!command && arg.starts_with("-")) {
            return usage_error(fmt::format("unknown option {}", arg));
        } else if (!command) {
            command = arg;
        } else if (!args_text) {
            args_text = arg;
        } else {
            return usage_error("too many arguments");
        }
    }

    json args = json::object();
    if (args_text) {
        auto parsed = tv_core::json::parse(*args_text);
        if (!parsed)
            return usage_error(parsed.error().message == tv_core::json::TOO_DEEP
                                   ? tv_core::json::TOO_DEEP
                                   : "the arguments are not valid JSON");
        args = std::move(*parsed);
    }

    // Like the window's: only a test run that says so trusts the tests' authority.
    if (const char* authority =
            automation ? std::getenv(tv_certs::TEST_AUTHORITY_VARIABLE) : nullptr) {
        if (auto added = tv_certs::add_test_authority_file(authority); !added)
            return usage_error(added.error());
    }

    auto app = std::make_shared<CmdHandle>();
    auto setup = lib::setup_app(lib::SetupHost{
        [&app](std::shared_ptr<state::AppState> state) { app->manage(std::move(state)); }, app,
        data_dir});
    if (!setup) {
        std::cerr << lib::setup_failure_line(setup.error()) << '\n';
        return 2;
    }

    if (!command) {
        const int status = serve_lines(app);
        fold_long_log(*app);
        return status;
    }

    auto reply = run(app, *command, std::move(args));
    std::cout << (reply.ok ? reply.text : tv_core::json::to_text_replacing(json(reply.text)))
              << '\n';
    fold_long_log(*app);
    return reply.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int status = run_tv_cmd(argc, argv);
    std::cout.flush();
    std::cerr.flush();
    lib::shutdown();
    // The scheduler's thread may still be in an e-mail: end the process
    // without tearing down what that thread still uses.
    std::_Exit(status);
}
