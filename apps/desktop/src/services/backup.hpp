#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/services/backup_config.hpp"
#include "tv_app/services/zip_archive.hpp"
#include "tv_app/state.hpp"
#include "tv_core/file.hpp"
#include "tv_core/timestamp.hpp"
#include "tv_db/error.hpp"

namespace services {

// One archive of a folder, as the settings screen lists it.
struct BackupFileEntry {
    std::string name;
    std::filesystem::path path;
    std::uint64_t size = 0;
};

// A file by its device and inode, which a rename or another spelling of its
// path does not change.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};
[[nodiscard]] std::optional<FileId> file_id(const std::filesystem::path& path);

// Archives that pruning must leave in place.
struct PruneGuard {
    // The archive just written: it counts towards `keep` and is never deleted,
    // even when a clock set back makes it sort oldest.
    std::optional<FileId> written;
    // A file that must survive without counting (the archive being restored).
    std::optional<FileId> spared;
};

// One backup, restore or automatic backup at a time in this process.
[[nodiscard]] std::unique_lock<std::mutex> lock_backups();

// The data folder's lock file: an exclusive flock on it is held around every
// backup and restore, so two processes on one data folder (the window and
// tv-cmd) take turns.
inline constexpr std::string_view DATA_FOLDER_LOCK_FILE = ".tallyvane-backup.lock";

// A backup or restore under way. Holds the data folder's lock and counts as
// running for stop_backups until destroyed.
class DataFolderLock {
  public:
    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&&) = delete;
    DataFolderLock(const DataFolderLock&) = delete;
    ~DataFolderLock();

  private:
    friend std::expected<DataFolderLock, AppError> lock_data_folder(const state::AppState& state);
    explicit DataFolderLock(tv_core::Fd fd) : fd_(std::move(fd)) {}
    tv_core::Fd fd_;
};

// Waits for the lock (another process may hold it), unless the program is
// closing.
[[nodiscard]] std::expected<DataFolderLock, AppError> lock_data_folder(
    const state::AppState& state);

// At exit: a backup that has not begun writing its archive stops and removes
// what it made; one already writing, and a restore, are waited for. No backup
// or restore starts afterwards.
void stop_backups();
[[nodiscard]] bool backups_stopping();

// How a finished archive takes its name when a file of that name exists: a
// backup replaces one of the same second; a safety archive never replaces a
// file (it may be the very archive being restored) and takes a "-2", "-3" ...
// before ".zip" instead.
enum class ArchiveNaming { replace, keep_existing };

// The database snapshot, the manifest and every file under files/, written
// under a hidden name and renamed to "Tallyvane-backup-{time}.zip" in `folder`
// once complete, so a failed backup never leaves an archive that looks whole.
// The snapshot and the hidden archive carry this process's id and a unique
// part; pieces that a process which has gone left in `folder` or the
// temporary folder are removed first.
[[nodiscard]] std::expected<std::filesystem::path, AppError> write_backup_archive(
    state::AppState& state, const std::filesystem::path& folder,
    ArchiveNaming naming = ArchiveNaming::replace);

// Removes the hidden archives that backups of processes which have gone left
// in `folder` (a kill during a restore's safety backup leaves one there).
void remove_abandoned_archives(const std::filesystem::path& folder);

// Adds every file under `dir` with its path relative to `base` as its name.
// A link is followed only when its target lies inside `base`; other links,
// dangling ones and a folder met again are skipped.
[[nodiscard]] std::expected<void, AppError> add_dir_to_zip(ZipWriter& writer,
                                                           const std::filesystem::path& base,
                                                           const std::filesystem::path& dir,
                                                           const EntryOptions& options);

// Entries named "Tallyvane-backup-*.zip", newest first; never fails.
[[nodiscard]] std::vector<BackupFileEntry> list_backup_files(const std::filesystem::path& folder);
[[nodiscard]] nlohmann::json to_json(const BackupFileEntry& entry);

// Deletes the archives beyond the newest `keep` (at least one). Only regular
// files named exactly like an archive count or are deleted; nothing is
// reported. Archives named after the one just written (a clock set back) are
// kept and do not count.
void prune_backups(const std::filesystem::path& folder, std::uint64_t keep,
                   const PruneGuard& guard = {});

// An archive into `folder`, or the configured folder when none is given,
// pruned when it is the configured folder and backups are on; its path as text.
[[nodiscard]] std::expected<std::string, AppError> backup_now(state::AppState& state,
                                                              std::optional<std::string> folder);

using Clock = std::function<tv_core::timestamp::Instant()>;

// The automatic backup: an archive into the configured folder, pruned, and
// the outcome recorded in the three last_ fields, re-read under one lock hold
// so that settings saved meanwhile are kept. False when the closing program
// stopped it: that is no attempt, and nothing is recorded.
[[nodiscard]] std::expected<bool, tv_db::DbError> take_automatic_backup(state::AppState& state,
                                                                        const BackupConfig& config,
                                                                        const Clock& now);

}  // namespace services
