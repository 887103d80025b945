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

// A backup's copy of the database, made with VACUUM INTO under the
// connection's lock, and the logo and receipt paths the books held in that
// same hold. The file, in the temporary folder, carries this process's id and
// a unique part, is held locked while it lives and is removed with it.
struct BackupSnapshot {
    BackupSnapshot() = default;
    BackupSnapshot(BackupSnapshot&& other) noexcept;
    BackupSnapshot& operator=(BackupSnapshot&&) = delete;
    BackupSnapshot(const BackupSnapshot&) = delete;
    ~BackupSnapshot();

    std::filesystem::path path;
    tv_core::Fd held;
    // The local time the backup started, as the archive's name gives it.
    std::string stamp;
    std::vector<std::string> named;
};

// The only step of a backup that needs the database: the caller keeps it in
// order with the other commands, and writes the archive wherever it likes.
[[nodiscard]] std::expected<BackupSnapshot, AppError> take_backup_snapshot(state::AppState& state);

// Which files the books name a backup must hold: every one, or, for the
// safety archive of a restore (which keeps every live file), those present.
enum class NamedFiles { every, present };

// The snapshot, the manifest and every file under files/ (links the user made
// followed), written under a hidden name and renamed to
// "Tallyvane-backup-{time}.zip" in `folder` once complete, so a failed backup
// never leaves an archive that looks whole. Fails, naming how many and the
// first, when a file the books name is not in it or a file could not be read.
// Pieces that a process which has gone left in `folder` are removed first.
[[nodiscard]] std::expected<std::filesystem::path, AppError> write_snapshot_archive(
    state::AppState& state, const BackupSnapshot& snapshot, const std::filesystem::path& folder,
    ArchiveNaming naming = ArchiveNaming::replace, NamedFiles named_files = NamedFiles::every);

// take_backup_snapshot, then write_snapshot_archive, on the calling thread.
[[nodiscard]] std::expected<std::filesystem::path, AppError> write_backup_archive(
    state::AppState& state, const std::filesystem::path& folder,
    ArchiveNaming naming = ArchiveNaming::replace, NamedFiles named_files = NamedFiles::every);

// Removes the hidden archives that backups of processes which have gone left
// in `folder` (a kill during a restore's safety backup leaves one there).
void remove_abandoned_archives(const std::filesystem::path& folder);

// Adds every file under `dir` with its path relative to `base` as its name.
// Links are followed, except to a folder that holds `base` or lies in `dir`;
// dangling ones and a folder met again are skipped. A file that cannot be
// read fails the walk.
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

// A backup by hand once its snapshot is taken: the data folder's lock (so no
// restore changes files/ before they are read), the snapshot, and where the
// archive goes.
struct BackupInHand {
    DataFolderLock held;
    BackupSnapshot snapshot;
    std::string target;
    BackupConfig config;
};

// backup_now's part that touches the database, in the order of the commands:
// the settings, the target folder ("Choose a folder for the backup") and the
// snapshot.
[[nodiscard]] std::expected<BackupInHand, AppError> begin_backup_now(
    state::AppState& state, std::optional<std::string> folder);

// The rest, on any thread: the archive written, pruned when it is the
// configured folder and backups are on; its path as text. The data folder's
// lock is given up before it returns.
[[nodiscard]] std::expected<std::string, AppError> finish_backup_now(state::AppState& state,
                                                                     BackupInHand backup);

// An archive into `folder`, or the configured folder when none is given:
// begin_backup_now then finish_backup_now on the calling thread.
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
