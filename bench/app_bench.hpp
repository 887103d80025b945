/*
 * Sets up the application layer for benchmarks and times single commands through it. open_app_copy
 * gives a handle over a private copy of the database; measure_reply then sends a command through
 * call on each pass of the benchmark loop, and call blocks until the reply is there. A failed
 * set-up ends the process, while a failed command only marks its benchmark as skipped with the
 * reply's text.
 */
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "data/large_business.hpp"
#include "tv_app/app_handle.hpp"
#include "tv_app/commands/dispatch.hpp"
#include "tv_app/state.hpp"
#include "tv_core/document_input.hpp"

// The program's commands over a working copy of the large business, without
// a window, for the benchmarks that go through the application layer.
namespace tv_bench {

class BenchHandle final : public AppHandle {
  public:
    explicit BenchHandle(std::shared_ptr<state::AppState> state) : state_(std::move(state)) {}
    std::shared_ptr<state::AppState> app_state() const override { return state_; }
    // Events are dropped, so storing them adds nothing to the measured times.
    void emit(std::string_view, const nlohmann::json&) override {}
    std::expected<void, std::string> open_with_default(const std::string&) override {
        return std::unexpected(std::string("no desktop"));
    }
    std::expected<void, std::string> reveal(const std::filesystem::path&) override {
        return std::unexpected(std::string("no desktop"));
    }

  private:
    std::shared_ptr<state::AppState> state_;
};

// Leaves through std::exit, so the handler that removes copies opened earlier still runs. As it
// never returns, callers can use their result right after the check.
[[noreturn]] inline void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", what, text.c_str());
    std::exit(1);
}

// A copy of the large business (generated first when needed) named
// `{name}-{pid}.db` beside the cached one, opened as the program's state and
// removed when the process exits. Ends the process when it cannot.
inline std::shared_ptr<BenchHandle> open_app_copy(const std::string& name) {
    // Built before the exit handler is registered, and so destroyed after it has run: the handler
    // can still read the paths.
    static std::vector<std::string> copies;
    auto source = ensure_large_business();
    if (!source)
        fail("generating the benchmark database failed", source.error().text());
    // The process id keeps parallel runs apart, but within one process each call needs its own
    // name, or two states would share one file.
    const std::filesystem::path copy =
        large_business_path().parent_path() / fmt::format("{}-{}.db", name, getpid());
    auto db = open_copy(*source, copy);
    if (!db)
        fail("opening the benchmark database failed", db.error().text());
    // Only the first copy registers the handler, which goes through the whole list at exit. The
    // suffixes cover the database and the two side files SQLite keeps in WAL mode.
    if (copies.empty())
        std::atexit([] {
            for (const std::string& path : copies)
                for (const char* suffix : {"", "-wal", "-shm"})
                    std::remove((path + suffix).c_str());
        });
    copies.push_back(copy.string());
    auto state = std::make_shared<state::AppState>(copy.parent_path(), std::move(*db));
    return std::make_shared<BenchHandle>(std::move(state));
}

// One call through the dispatcher, waited for.
inline commands::Reply call(const std::shared_ptr<AppHandle>& app, const char* name,
                            nlohmann::json args) {
    std::promise<commands::Reply> done;
    auto reply = done.get_future();
    // A call that is not taken comes back as a reply with ok false, so callers have one kind of
    // failure to check.
    if (!commands::dispatch(commands::Call{name, std::move(args), app, [&done](commands::Reply r) {
                                               done.set_value(std::move(r));
                                           }}))
        return {false, "not dispatched"};
    return reply.get();
}

// Times one command over and over; the reply's size is reported beside it.
inline void measure_reply(benchmark::State& state, const std::shared_ptr<AppHandle>& app,
                          const char* name, const nlohmann::json& args) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        // `args` is copied for each call, and that copy is part of the measured time.
        commands::Reply reply = call(app, name, args);
        if (!reply.ok) {
            state.SkipWithError(reply.text.c_str());
            // SkipWithError does not end the loop by itself.
            break;
        }
        bytes = reply.text.size();
        benchmark::DoNotOptimize(reply.text.data());
    }
    // The size is that of the last good reply, in units of 1000 bytes: 2500 bytes show as 2.5.
    state.counters["reply_kB"] = static_cast<double>(bytes) / 1000.0;
}

// The document as the page sends it to save_document (5 % off the whole).
inline nlohmann::json document_args(const tv_core::DocumentInput& in) {
    using nlohmann::json;
    // Starts as an array, so a document without lines sends [] and not null.
    json lines = json::array();
    for (const tv_core::LineDoc& line : in.lines) {
        // Stays null for a line without a discount; otherwise it becomes an object with kind and
        // value, the value sent as text.
        json discount = nullptr;
        if (line.discount)
            discount = {{"kind", tv_core::to_string(line.discount->kind)},
                        {"value", line.discount->value.to_string()}};
        lines.push_back({{"item_id", line.item_id ? json(*line.item_id) : json(nullptr)},
                         {"name", line.name},
                         {"description", line.description.value_or("")},
                         {"quantity", line.quantity},
                         {"unit", "h"},
                         {"unit_price", line.unit_price},
                         {"tax_ids", line.tax_ids},
                         {"discount", discount}});
    }
    return {{"kind", in.kind},
            {"customer_id", in.customer_id},
            {"number", nullptr},
            {"status", in.status.value_or("draft")},
            {"issue_date", in.issue_date},
            {"due_date", in.due_date.value_or("")},
            {"currency", in.currency},
            {"price_mode", nullptr},
            {"tax_rounding", nullptr},
            {"tax_exempt", false},
            {"reverse_charge", false},
            {"discount", {{"kind", "percent"}, {"value", "5"}}},
            {"notes", in.notes.value_or("")},
            {"lines", lines}};
}

}  // namespace tv_bench
