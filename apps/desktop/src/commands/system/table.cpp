/*
 * Pairs each command name of this module with the way it runs, its handler and the arguments that
 * handler reads. Saving the settings, backing up and restoring are marked calling; the rest are
 * marked reading.
 */
#include "tv_app/commands/system/table.hpp"

#include "tv_app/commands/system/backups.hpp"
#include "tv_app/commands/system/desktop.hpp"
#include "tv_app/services/backup.hpp"
#include "tv_app/services/restore.hpp"

namespace commands::system {

namespace {

// What the page sends and gets is backup_now's; the work is split.
constexpr Handler BACKUP_NOW = [] {
    // Starting from backup_now's own handler keeps its declared arguments, so backup_now_apart
    // must read the same ones: the state and an optional folder.
    Handler row = handler<services::backup_now, arg::state, arg::opt_string<"folder">>;
    row.run = &backup_now_apart;
    return row;
}();

constexpr CommandRow COMMANDS[] = {
    {"get_backup_config", Runs::reading, handler<get_backup_config, arg::state>, "BackupSettings"},
    {"save_backup_config", Runs::calling,
     handler<save_backup_config, arg::state,
             arg::record<"config", &services::BackupConfig::from_value>>},
    {"backup_now", Runs::calling, BACKUP_NOW},
    {"restore_backup", Runs::calling,
     handler<services::restore_backup, arg::state, arg::string<"path">>},
    {"open_url", Runs::reading, handler<open_url, arg::app, arg::string<"url">>},
    {"reveal_path", Runs::reading, handler<reveal_path, arg::app, arg::string<"path">>},
    {"open_data_folder", Runs::reading, handler<open_data_folder, arg::app, arg::state>},
};

}  // namespace

std::span<const CommandRow> command_table() {
    return COMMANDS;
}

}  // namespace commands::system
