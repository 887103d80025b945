/*
 * Makes, lists and prunes the backup archives in a folder. backup_now takes the backup lock, picks
 * the folder and calls write_backup_archive, which snapshots the database into the temporary
 * folder and zips a manifest, that snapshot and the stored files into a hidden partial file. The
 * partial file gets its final name only once it is synced, so a failure before that leaves nothing
 * that the listing would show. prune_backups works from the same list as get_backup_config, but
 * deletes only regular files whose names have the exact archive shape.
 */
#include "tv_app/commands/system/archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "tv_app/commands/system/backup_config.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/timestamp.hpp"
#include "tv_core/try.hpp"
#include "tv_db/schema.hpp"
#include "tv_db/text.hpp"
#include "tv_identity/identity.hpp"

namespace commands::system {

namespace {

namespace fs = std::filesystem;

// Prefix and suffix both build the names and recognise them again, so after a change here older
// archives would no longer be listed or pruned.
constexpr std::string_view ARCHIVE_PREFIX = "Tallyvane-backup-";
constexpr std::string_view ARCHIVE_SUFFIX = ".zip";

// Removes a file when the step that made it ends, whatever the outcome.
class RemoveOnExit {
  public:
    explicit RemoveOnExit(fs::path path) : path_(std::move(path)) {}
    ~RemoveOnExit() {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    // After this the destructor does nothing. It is for a file that has moved to its final name.
    void release() { path_.clear(); }
    // A copy would remove the same path a second time, perhaps after another file has taken it.
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

  private:
    fs::path path_;
};

// The snapshot's name is cleared first (a link there is removed, never
// followed) and the file made private before SQLite fills it.
std::expected<void, AppError> create_private_snapshot(const fs::path& path) {
    // A missing file is the normal case; another failure means the name could not be cleared.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(AppError::message(std::strerror(errno)));
    // O_EXCL makes the open fail if something took the name again after the unlink. The file stays
    // empty because SQLite's VACUUM INTO accepts an existing file only when it has no content.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(AppError::from_errno(errno));
    ::close(fd);
    return {};
}

std::expected<void, AppError> take_snapshot(state::AppState& state, const fs::path& path) {
    // The connection is held until this function returns, so it is free again while the archive is
    // being zipped.
    auto conn = state.db.lock();
    TV_TRY(tv_db::vacuum_into(*conn, path));
    return {};
}

// A name no other backup uses, hidden so that listing and pruning never see it.
std::expected<fs::path, AppError> create_partial(const fs::path& folder, const std::string& stamp) {
    // The counter is shared by the threads of this process and the process id keeps two processes
    // apart. The first call in process 4321 tries ".Tallyvane-backup-{stamp}.zip.4321-0.partial",
    // and a retry takes the next number.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path =
            folder / fmt::format(".{}{}{}.{}-{}.partial", ARCHIVE_PREFIX, stamp, ARCHIVE_SUFFIX,
                                 ::getpid(), counter.fetch_add(1));
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another attempt; a full disk or a missing permission would
        // fail the same way each time.
        if (errno != EEXIST)
            return std::unexpected(AppError::from_errno(errno));
    }
    return std::unexpected(AppError::from_errno(EEXIST));
}

// Gives `from` the name `to` unless a file of that name exists: false then.
std::expected<bool, AppError> rename_no_replace(const fs::path& from, const fs::path& to) {
    // The kernel checks for the name and renames in one step, so no other process can create `to`
    // in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // EINVAL points to a file system without the flag and ENOSYS to a kernel without the call;
    // both go on to the hard link below.
    if (errno != EINVAL && errno != ENOSYS)
        return std::unexpected(AppError::from_errno(errno));
    // A file system without the flag: a hard link is made only where no name is.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno == EEXIST ? std::expected<bool, AppError>(false)
                               : std::unexpected(AppError::from_errno(errno));
    ::unlink(from.c_str());
    return true;
}

// The complete archive reaches the disk before it takes its name. Kept apart,
// it takes the first of "{name}.zip", "{name}-2.zip", ... that no file has.
std::expected<fs::path, AppError> sync_and_rename(const fs::path& from, const fs::path& to,
                                                  ArchiveNaming naming) {
    // A descriptor opened for reading is enough: fsync flushes the file's data whichever
    // descriptor wrote it.
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(AppError::from_errno(errno));
    const int synced = ::fsync(fd);
    // Saved at once because close may overwrite errno.
    const int sync_errno = errno;
    ::close(fd);
    if (synced != 0)
        return std::unexpected(AppError::from_errno(sync_errno));
    fs::path named = to;
    if (naming == ArchiveNaming::replace) {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return std::unexpected(AppError::from_errno(errno));
    } else {
        // Each new name is built from `to`, not from the last try, so the numbers do not pile up:
        // with "a.zip" and "a-2.zip" taken, the file becomes "a-3.zip". An error other than a
        // taken name leaves the function.
        for (int n = 2; !TV_TRY(rename_no_replace(from, named)); ++n)
            named = to.parent_path() /
                    fmt::format("{}-{}{}", to.stem().string(), n, to.extension().string());
    }
    // Syncing the folder makes the new name itself last through a power cut. Failures are ignored,
    // since the archive is already complete under its name. A bare file name has no parent path,
    // hence ".".
    const int dir = ::open(to.parent_path().empty() ? "." : to.parent_path().c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return named;
}

std::string manifest_text() {
    const nlohmann::json manifest = {
        {"app", identity::PRODUCT_NAME},
        {"created_at", tv_core::timestamp::format_local(tv_core::timestamp::now())},
        {"version", identity::VERSION},
    };
    return tv_core::json::to_text_replacing(manifest);
}

// The path below `base` with '/' between its parts, as an entry name.
std::expected<std::string, AppError> entry_name(const fs::path& base, const fs::path& path) {
    // Both paths are walked part by part: base "/data" and path "/data/files/a.pdf" give
    // "files/a.pdf". Whole parts are compared, so "/database/x" does not count as lying below
    // "/data".
    auto b = base.begin();
    auto p = path.begin();
    for (; b != base.end(); ++b, ++p) {
        if (b->empty())
            continue;
        if (p == path.end() || *p != *b)
            return std::unexpected(AppError::message("prefix not found"));
    }
    std::string name;
    for (; p != path.end(); ++p) {
        if (p->empty())
            continue;
        if (!name.empty())
            name += '/';
        name += p->string();
    }
    std::replace(name.begin(), name.end(), '\\', '/');
    return tv_db::utf8_lossy(name);
}

// Links are followed, so a linked file or folder is stored under the link's own name. `visited` is
// never cleared during the walk, so a folder reachable by two ways is stored once, under the first
// one found. Empty folders leave no entry.
std::expected<void, AppError> add_dir(ZipWriter& writer, const fs::path& base, const fs::path& dir,
                                      const EntryOptions& options,
                                      std::set<std::pair<dev_t, ino_t>>& visited) {
    struct stat dir_stat {};
    // A folder that does not exist is no error, so a backup also works before any file has been
    // stored.
    if (::stat(dir.c_str(), &dir_stat) != 0 || !S_ISDIR(dir_stat.st_mode))
        return {};
    // A link back to a folder already on the way would make the walk endless.
    if (!visited.insert({dir_stat.st_dev, dir_stat.st_ino}).second)
        return {};
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return {};
    // On an error increment turns the iterator into the end one, so the loop just stops; the check
    // of ec after it tells a failed walk from a finished one.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path path = it->path();
        struct stat st {};
        // A dangling link, or a file deleted during the walk, fails the whole backup instead of
        // being left out unnoticed.
        if (::stat(path.c_str(), &st) != 0)
            return std::unexpected(AppError::from_errno(errno));
        if (S_ISDIR(st.st_mode)) {
            TV_TRY(add_dir(writer, base, path, options, visited));
            continue;
        }
        // Pipes, sockets and devices hold no data of the program; reading a
        // pipe would wait for ever.
        if (!S_ISREG(st.st_mode))
            continue;
        const std::string name = TV_TRY(entry_name(base, path));
        TV_TRY(writer.add_file(name, path, options));
    }
    if (ec)
        return std::unexpected(AppError(ec));
    return {};
}

bool is_exact_archive_name(std::string_view name) {
    // Tallyvane-backup-YYYY-MM-DD_HHMMSS.zip, or a safety archive's
    // Tallyvane-backup-YYYY-MM-DD_HHMMSS-N.zip.
    constexpr std::string_view shape = "0000-00-00_000000";
    // The length test keeps the fixed-size cuts below within the name: 17 characters of prefix, 17
    // of stamp and 4 of suffix make 38 at least.
    if (name.size() < ARCHIVE_PREFIX.size() + shape.size() + ARCHIVE_SUFFIX.size() ||
        !name.starts_with(ARCHIVE_PREFIX) || !name.ends_with(ARCHIVE_SUFFIX))
        return false;
    const std::string_view stamp = name.substr(ARCHIVE_PREFIX.size(), shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        // A '0' in the shape stands for a digit and other characters must match as they are. Only
        // the form is tested, so month 99 would pass.
        if (shape[i] == '0' ? !digit : stamp[i] != shape[i])
            return false;
    }
    std::string_view rest = name.substr(ARCHIVE_PREFIX.size() + shape.size());
    rest.remove_suffix(ARCHIVE_SUFFIX.size());
    if (rest.empty())
        return true;
    return rest.size() >= 3 && rest[0] == '-' && rest[1] >= '1' && rest[1] <= '9' &&
           rest.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

std::string path_text(const fs::path& path) {
    return tv_db::utf8_lossy(path.string());
}

}  // namespace

// Device and inode name the file itself, so two spellings of a path compare equal. Links are
// followed, and a path that cannot be read gives no id.
std::optional<FileId> file_id(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// One mutex serves the whole process, and it is held for as long as the caller keeps the returned
// lock. It is not recursive: taking it again on the same thread would block for ever.
std::unique_lock<std::mutex> lock_backups() {
    static std::mutex mutex;
    return std::unique_lock<std::mutex>(mutex);
}

// An empty TMPDIR counts as unset.
fs::path system_temp_dir() {
    const char* tmp = std::getenv("TMPDIR");
    return (tmp && *tmp) ? fs::path(tmp) : fs::path("/tmp");
}

std::expected<void, AppError> add_dir_to_zip(ZipWriter& writer, const fs::path& base,
                                             const fs::path& dir, const EntryOptions& options) {
    std::set<std::pair<dev_t, ino_t>> visited;
    return add_dir(writer, base, dir, options, visited);
}

// This function does not take the backup lock itself. The snapshot's name holds only the stamp, so
// two runs within the same second would clear each other's snapshot; backup_now holds the lock
// around the call.
std::expected<fs::path, AppError> write_backup_archive(state::AppState& state,
                                                       const fs::path& folder,
                                                       ArchiveNaming naming) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return std::unexpected(AppError(ec));
    const std::string stamp = tv_core::timestamp::local_file_stamp(tv_core::timestamp::now());
    const fs::path archive = folder / fmt::format("{}{}{}", ARCHIVE_PREFIX, stamp, ARCHIVE_SUFFIX);
    const fs::path snapshot = system_temp_dir() / fmt::format("tallyvane-snapshot-{}.db", stamp);

    TV_TRY(create_private_snapshot(snapshot));
    // The guard is set up only after the file was created, and from here on an early return
    // removes the snapshot too.
    RemoveOnExit snapshot_cleanup(snapshot);
    TV_TRY(take_snapshot(state, snapshot));

    const fs::path partial = TV_TRY(create_partial(folder, stamp));
    RemoveOnExit partial_cleanup(partial);
    {
        // The inner block ends the writer's life before the archive is synced and renamed.
        ZipWriter writer = TV_TRY(ZipWriter::open(partial));
        const EntryOptions options;
        TV_TRY(writer.add_bytes("manifest.json", manifest_text(), options));
        // The copy goes in under the database's usual name, not the snapshot's.
        TV_TRY(writer.add_file(state::DATABASE_FILE, snapshot, options));
        TV_TRY(add_dir_to_zip(writer, state.data_dir, state.data_dir / state::FILES_DIR, options));
        TV_TRY(writer.finish());
    }
    const fs::path named = TV_TRY(sync_and_rename(partial, archive, naming));
    // Released only after the rename succeeded; if it failed, the guard still removes the partial
    // file.
    partial_cleanup.release();
    return named;
}

// A folder that cannot be opened gives an empty list. The name test is looser than the one for
// pruning: "Tallyvane-backup-old.zip" is listed but never pruned.
std::vector<BackupFileEntry> list_backup_files(const fs::path& folder) {
    std::vector<BackupFileEntry> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return found;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(ARCHIVE_PREFIX) || !name.ends_with(ARCHIVE_SUFFIX))
            continue;
        struct stat st {};
        const fs::path path = folder / name;
        // lstat gives a link's own size, not its target's, and a file that vanished meanwhile is
        // listed with size 0.
        const std::uint64_t size =
            ::lstat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        found.push_back({name, path, size});
    }
    // The stamp has a fixed width and runs from year to second, so descending names put the newest
    // first.
    std::stable_sort(
        found.begin(), found.end(),
        [](const BackupFileEntry& a, const BackupFileEntry& b) { return a.name > b.name; });
    return found;
}

nlohmann::json to_json(const BackupFileEntry& entry) {
    return {{"name", tv_db::utf8_lossy(entry.name)},
            {"path", path_text(entry.path)},
            {"size", entry.size}};
}

// The written archive counts towards `keep`, the spared one stays on top of it. With keep 3,
// archives A to E from newest to oldest, A written and C spared, A, B and D fill the three places,
// C stays and E is deleted.
void prune_backups(const fs::path& folder, std::uint64_t keep, const PruneGuard& guard) {
    struct Candidate {
        fs::path path;
        FileId id;
    };
    std::vector<Candidate> candidates;
    for (const auto& entry : list_backup_files(folder)) {
        struct stat st {};
        // Links are neither counted nor deleted, so a link named like an archive takes no place
        // from a real one.
        if (!is_exact_archive_name(entry.name) || ::lstat(entry.path.c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        candidates.push_back({entry.path, FileId{st.st_dev, st.st_ino}});
    }
    std::uint64_t kept = 0;
    // A keep of 0 is raised to 1, so pruning does not empty the folder.
    const std::uint64_t to_keep = std::max<std::uint64_t>(keep, 1);
    // The written archive is counted before the main loop because it need not come first: after
    // the clock was set back, others carry later stamps and would use up its place.
    for (const auto& c : candidates)
        if (guard.written == c.id)
            ++kept;
    for (const auto& c : candidates) {
        if (guard.written == c.id || guard.spared == c.id)
            continue;
        if (kept < to_keep) {
            ++kept;
            continue;
        }
        ::unlink(c.path.c_str());
    }
}

nlohmann::json get_backup_config(state::AppState& state) {
    const BackupConfig config = state.db.run(load_backup_config);
    nlohmann::json backups = nlohmann::json::array();
    // With no folder chosen the page gets an empty array, not a missing key.
    if (!config.folder.empty())
        for (const auto& entry : list_backup_files(config.folder))
            backups.push_back(to_json(entry));
    // Built as a generic map: its keys, and the record's, come out in byte order.
    return {{"backups", std::move(backups)},
            {"config", nlohmann::json::parse(tv_core::json::to_text_replacing(config.to_json()))}};
}

std::expected<std::string, AppError> backup_now(state::AppState& state,
                                                std::optional<std::string> folder) {
    // Held until the function returns, so writing and pruning form one step and no other holder of
    // the lock can add an archive between them.
    auto serialised = lock_backups();
    const BackupConfig config = state.db.run(load_backup_config);
    // A folder passed in wins over the configured one, but an empty string counts as none.
    const std::string target = folder && !folder->empty() ? *folder : config.folder;
    if (target.empty())
        return std::unexpected(AppError::message("Choose a folder for the backup"));
    const fs::path archive = TV_TRY(write_backup_archive(state, target));
    // Old archives are deleted only in the configured folder and only while backups are enabled; a
    // single backup to another place removes nothing there. The folders are compared as text, so
    // "/b/" and "/b" count as different and nothing is pruned.
    if (config.enabled && target == config.folder)
        prune_backups(target, config.keep, PruneGuard{file_id(archive), std::nullopt});
    return path_text(archive);
}

}  // namespace commands::system
