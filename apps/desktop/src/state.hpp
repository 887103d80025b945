#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "tv_db/shared_connection.hpp"

namespace state {

// SMTP passwords that the secret store did not take, by business id, for this
// process only: never written to the database, a file or a log. Its own mutex
// is held only for one lookup or update, never together with the connection's.
class TransientPasswords {
  public:
    [[nodiscard]] std::optional<std::string> find(std::int64_t business_id) const {
        std::lock_guard lock(mutex_);
        auto it = passwords_.find(business_id);
        return it == passwords_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void put(std::int64_t business_id, std::string password) {
        std::lock_guard lock(mutex_);
        passwords_[business_id] = std::move(password);
    }
    void erase(std::int64_t business_id) {
        std::lock_guard lock(mutex_);
        passwords_.erase(business_id);
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::int64_t, std::string> passwords_;
};

// The data folder's database file, also its name inside a backup archive.
inline constexpr std::string_view DATABASE_FILE = "tallyvane.db";
// The folder of the data folder that keeps the copied logos and receipts.
inline constexpr std::string_view FILES_DIR = "files";

// What every command shares: registered once at start-up and never replaced.
struct AppState {
    // Exactly as chosen at start-up: a relative folder stays relative.
    std::filesystem::path data_dir;
    // The one connection of the process that writes; every use holds its lock
    // (while a write runs apart, the worker reads beside it: write_apart.hpp).
    tv_db::SharedConnection db;
    TransientPasswords transient_smtp_passwords{};
    // What start-up could not do and the window tells the user; set before
    // the state is registered, read only after.
    std::optional<std::string> startup_notice{};
};

}  // namespace state
