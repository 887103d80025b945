#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"
#include "tv_db/error.hpp"
#include "tv_db/shared_connection.hpp"

namespace services {

// An archive entry's name as parts below the unpacking folder: '/' and a backslash
// both separate, "." is dropped and ".." resolved; none for a name that is
// absolute, holds a NUL or climbs above the top at any point. An entry below
// files/ then takes files_relative_path as well.
[[nodiscard]] std::optional<std::vector<std::string>> safe_relative_path(std::string_view name);

// Replaces the database and the files/ tree (the archive's files merged over
// the live ones) with those of the archive at `archive`, all or nothing, after
// writing a safety archive of the current data. Returns the safety archive.
//
// The archive is unpacked and checked whole in a staging folder inside the
// data folder, and only then is the safety archive written: a refused archive
// leaves nothing behind. A files/ that is a link or a mount point cannot be
// swapped and is refused first. Then a journal naming the staging folder is
// written, the database is copied in (one transaction, carrying a mark with the
// staging folder's name) and files/ is swapped by rename. Whenever the process
// dies, the next start finds either the old data or the new, whole
// (settle_unfinished_restore). An error means the data was left as it was,
// and its safety archive is removed; unless its text says the backup was
// restored, or that the next start decides.
[[nodiscard]] std::expected<std::filesystem::path, AppError> restore_from_archive(
    state::AppState& state, const std::filesystem::path& archive);

// Why a start could not settle a restore, and whether files/ holds every file
// already (only the database's mark was left to clear).
struct SettleFailure {
    AppError error;
    bool files_in_place = false;
    SettleFailure(AppError e, bool in_place = false)
        : error(std::move(e)), files_in_place(in_place) {}
    SettleFailure(tv_db::DbError e) : error(std::move(e)) {}
};

// Finishes or undoes a restore that did not end: when the live database holds
// the journal's mark its copy was made and files/ is swapped in, otherwise
// nothing was replaced and the staging folder goes; a mark whose journal never
// reached the disk finishes from the staging folder it names. Also removes
// what dead restores left, never through a link or into another disk. Start-up
// calls it before any command is served and before it makes files/; while
// another process holds the data folder's lock it does nothing, and when the
// lock cannot be taken at all it fails if a restore waits to be settled.
[[nodiscard]] std::expected<void, SettleFailure> settle_unfinished_restore(
    const std::filesystem::path& data_dir, const tv_db::SharedConnection& db);

// The restore command's work: the data folder's lock held around
// restore_from_archive; the safety archive's path as text.
[[nodiscard]] std::expected<std::string, AppError> restore_backup(state::AppState& state,
                                                                  std::string path);

}  // namespace services
