#pragma once

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tv_app/app_handle.hpp"
#include "tv_app/commands/dispatch.hpp"
#include "tv_db/shared_connection.hpp"

namespace tv_test {

// Holds an import at its record whose name starts with "Hold", the rows before it inserted
// and not yet committed, until released: a temporary trigger on the
// program's own connection calls an SQL function that waits, on whichever
// thread the import runs. A record whose name starts with "Fail" fails the
// import there. One hold is reached once: one import per hold.
class ImportHold {
  public:
    explicit ImportHold(tv_db::SharedConnection db) : db_(std::move(db)) {
        auto conn = db_.lock();
        EXPECT_EQ(sqlite3_create_function_v2(conn->raw(), "hold_import", 0, SQLITE_UTF8, this,
                                             &ImportHold::wait_here, nullptr, nullptr, nullptr),
                  SQLITE_OK);
        auto made = conn->execute_batch(
            "CREATE TEMP TRIGGER hold_import AFTER INSERT ON customers WHEN NEW.name GLOB 'Hold*' "
            "BEGIN SELECT hold_import(); END; "
            "CREATE TEMP TRIGGER fail_import AFTER INSERT ON customers WHEN NEW.name GLOB 'Fail*' "
            "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END;");
        EXPECT_TRUE(made) << made.error().text();
    }
    // Releases the import, waits for it to leave the connection, and takes
    // the trigger and the function away again.
    ~ImportHold() {
        release();
        auto conn = db_.lock();
        static_cast<void>(
            conn->execute_batch("DROP TRIGGER IF EXISTS hold_import; DROP TRIGGER IF EXISTS "
                                "fail_import;"));
        sqlite3_create_function_v2(conn->raw(), "hold_import", 0, SQLITE_UTF8, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
    }
    ImportHold(const ImportHold&) = delete;
    ImportHold& operator=(const ImportHold&) = delete;

    // Whether the import has come to its "Hold" record; a guard against a
    // hang, not a measure.
    [[nodiscard]] bool reached() {
        return reached_future_.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    }
    void release() {
        if (!released_) {
            released_ = true;
            release_.set_value();
        }
    }

  private:
    static void wait_here(sqlite3_context* context, int, sqlite3_value**) {
        auto* hold = static_cast<ImportHold*>(sqlite3_user_data(context));
        hold->reached_.set_value();
        hold->release_future_.wait();
        sqlite3_result_null(context);
    }

    tv_db::SharedConnection db_;
    std::promise<void> reached_;
    std::future<void> reached_future_ = reached_.get_future();
    std::promise<void> release_;
    std::shared_future<void> release_future_ = release_.get_future().share();
    bool released_ = false;
};

// Calls sent without waiting, each reply kept by its tag in the order the
// replies come. The replies outlive the object, for calls still running.
class Replies {
  public:
    void send(const std::string& tag, std::string name, nlohmann::json args,
              std::shared_ptr<AppHandle> app) {
        const bool handled =
            commands::dispatch(commands::Call{std::move(name), std::move(args), std::move(app),
                                              [kept = kept_, tag](commands::Reply r) {
                                                  {
                                                      std::lock_guard lock(kept->mutex);
                                                      kept->replies.emplace(tag, std::move(r));
                                                      kept->order.push_back(tag);
                                                  }
                                                  kept->changed.notify_all();
                                              }});
        EXPECT_TRUE(handled) << tag;
    }
    // Whether the reply of `tag` is in at this moment.
    [[nodiscard]] bool answered(const std::string& tag) const {
        std::lock_guard lock(kept_->mutex);
        return kept_->replies.contains(tag);
    }
    // Waits for the reply of `tag`: none when it does not come (a guard
    // against a hang, not a measure).
    [[nodiscard]] std::optional<commands::Reply> wait(const std::string& tag) const {
        std::unique_lock lock(kept_->mutex);
        if (!kept_->changed.wait_for(lock, std::chrono::seconds(60),
                                     [&] { return kept_->replies.contains(tag); }))
            return std::nullopt;
        return kept_->replies.at(tag);
    }
    [[nodiscard]] std::vector<std::string> order() const {
        std::lock_guard lock(kept_->mutex);
        return kept_->order;
    }

  private:
    struct Kept {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::map<std::string, commands::Reply> replies;
        std::vector<std::string> order;
    };
    std::shared_ptr<Kept> kept_ = std::make_shared<Kept>();
};

}  // namespace tv_test
