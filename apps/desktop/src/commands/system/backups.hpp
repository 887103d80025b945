#pragma once

#include <expected>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/commands/command.hpp"
#include "tv_app/services/backup_config.hpp"
#include "tv_app/state.hpp"
#include "tv_db/read_rows.hpp"

// The backup commands of the settings screen.
namespace commands::system {

// The stored settings and the archives of their folder, newest first.
[[nodiscard]] nlohmann::json get_backup_config(state::AppState& state);
inline constexpr tv_db::AddedMember BACKUP_SETTINGS_MEMBERS[] = {
    {"backups", tv_db::row_list("BackupFile")},
    {"config", tv_db::one_row("BackupConfig")},
};
inline constexpr tv_db::ReadRow BACKUP_SETTINGS{"BackupSettings", "", {}, BACKUP_SETTINGS_MEMBERS};
inline constexpr tv_db::AddedMember BACKUP_FILE_MEMBERS[] = {
    {"name", tv_db::TEXT},
    {"path", tv_db::TEXT},
    {"size", tv_db::NUMBER},
};
inline constexpr tv_db::ReadRow BACKUP_FILE{"BackupFile", "", {}, BACKUP_FILE_MEMBERS};
// backup_now: the snapshot taken on the calling worker, in order with the
// other commands, and the archive written on a thread of its own, which
// replies; the worker goes on with the next command meanwhile.
[[nodiscard]] Reply backup_now_apart(const Invocation& in);

// The user's settings, with the scheduler's fields kept as stored.
[[nodiscard]] std::expected<void, AppError> save_backup_config(state::AppState& state,
                                                               services::BackupConfig config);

}  // namespace commands::system
