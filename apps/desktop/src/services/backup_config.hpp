#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_core/error.hpp"
#include "tv_core/json_fields.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"

namespace services {

// The installation's backup settings and the outcome of the last automatic
// backup, stored as the application-wide setting "backup".
struct BackupConfig {
    bool enabled = false;
    std::string folder;
    std::string frequency = "daily";
    std::uint64_t keep = 14;
    // Written by the scheduler only; the interface never sets them.
    std::optional<std::string> last_run_at;
    std::optional<std::string> last_path;
    std::optional<std::string> last_error;

    // The stored value or a command argument: an object only, members read by
    // their field list (below); a value that breaks any rule is refused whole.
    [[nodiscard]] static std::expected<BackupConfig, tv_core::CoreError> from_value(
        const nlohmann::json& value);
    // The stored form: fields in declared order, absent texts as null.
    [[nodiscard]] nlohmann::ordered_json to_json() const;

    friend bool operator==(const BackupConfig&, const BackupConfig&) = default;
};

inline constexpr std::string_view BACKUP_SETTING_KEY = "backup";

// The stored record, or the default one when there is none or it cannot be read.
// Like a store function, each takes the locked connection: without the lock,
// state.db.run(load_backup_config).
[[nodiscard]] BackupConfig load_backup_config(tv_db::Connection& conn);

[[nodiscard]] std::expected<void, tv_db::DbError> store_backup_config(tv_db::Connection& conn,
                                                                      const BackupConfig& config);

// Reads the stored record, lets `change` edit it and stores it, all under one
// hold of the connection's lock, so two writers never lose each other's change.
[[nodiscard]] std::expected<void, tv_db::DbError> update_backup_config(
    tv_db::Connection& conn, const std::function<void(BackupConfig&)>& change);

}  // namespace services

template <>
struct tv_core::json::RecordFields<services::BackupConfig> {
    using B = services::BackupConfig;
    static constexpr std::string_view name = "BackupConfig";
    static constexpr std::tuple fields{
        Member{"enabled", &B::enabled},         Member{"folder", &B::folder},
        Member{"frequency", &B::frequency},     Member{"keep", &B::keep},
        Member{"last_run_at", &B::last_run_at}, Member{"last_path", &B::last_path},
        Member{"last_error", &B::last_error},
    };
};
