#include "tv_app/services/restore.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tv_app/services/backup.hpp"
#include "tv_app/services/backup_config.hpp"
#include "tv_app/services/files.hpp"
#include "tv_app/services/zip_archive.hpp"
#include "tv_core/file.hpp"
#include "tv_core/text.hpp"
#include "tv_core/try.hpp"
#include "tv_core/utf8.hpp"
#include "tv_db/schema.hpp"
#include "tv_db/settings.hpp"

namespace services {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t SAFETY_ARCHIVES_KEPT = 5;
constexpr std::string_view SAFETY_DIR = "safety-backups";

// Inside the data folder, so that every swap is a rename on one file system;
// hidden, and beside files/, so that no backup ever archives them.
constexpr std::string_view STAGING_PREFIX = ".tallyvane-restore-";
constexpr std::string_view JOURNAL = ".tallyvane-restore.journal";
constexpr std::string_view JOURNAL_DRAFT = ".tallyvane-restore.journal.draft";
// Inside a staging folder: the unpacked archive, and the live files/ once
// swapped out.
constexpr std::string_view UNPACKED_DIR = "archive";
constexpr std::string_view OLD_FILES_DIR = "old-files";

// Free space asked beyond the unpacked size, for the file system's own needs.
constexpr std::uint64_t FREE_SPACE_MARGIN = 64ull * 1024 * 1024;

using tv_core::Fd;

AppError last_errno() {
    return AppError::from_errno(errno);
}

std::expected<Fd, AppError> open_dir(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::unexpected(last_errno());
    return fd;
}

std::expected<Fd, AppError> open_dir_at(int parent, const char* name) {
    Fd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return std::unexpected(last_errno());
    return fd;
}

// A name's entry reaches the disk with its folder.
void sync_dir(const fs::path& dir) {
    tv_core::ignore_result(tv_core::sync_folder(dir));
}

std::expected<void, AppError> write_all(int fd, std::span<const char> bytes) {
    TV_TRY(tv_core::write_all(fd, std::string_view(bytes.data(), bytes.size())));
    return {};
}

bool exists_no_follow(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void remove_tree(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// ".tallyvane-restore-{pid}-{ms}": the process that made it, so a folder left
// by a process that is gone can be told from one in use.
std::optional<pid_t> staging_owner(std::string_view name) {
    if (!name.starts_with(STAGING_PREFIX))
        return std::nullopt;
    name.remove_prefix(STAGING_PREFIX.size());
    const auto dash = name.find('-');
    if (dash == 0 || dash > 9 || dash == std::string_view::npos ||
        name.find('/') != std::string_view::npos)
        return std::nullopt;
    pid_t pid = 0;
    for (char c : name.substr(0, dash)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0)
        return std::nullopt;
    return pid;
}

bool is_running_elsewhere(pid_t pid) {
    return pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
}

std::expected<fs::path, AppError> make_staging_dir(const fs::path& data_dir) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    for (int attempt = 0; attempt < 1000; ++attempt, ++ms) {
        const fs::path dir = data_dir / fmt::format("{}{}-{}", STAGING_PREFIX, ::getpid(), ms);
        if (::mkdir(dir.c_str(), 0700) == 0)
            return dir;
        if (errno != EEXIST)
            return std::unexpected(last_errno());
    }
    return std::unexpected(AppError::from_errno(EEXIST));
}

class RemoveTreeOnExit {
  public:
    explicit RemoveTreeOnExit(fs::path path) : path_(std::move(path)) {}
    ~RemoveTreeOnExit() {
        if (!path_.empty())
            remove_tree(path_);
    }
    void release() { path_.clear(); }
    RemoveTreeOnExit(const RemoveTreeOnExit&) = delete;
    RemoveTreeOnExit& operator=(const RemoveTreeOnExit&) = delete;

  private:
    fs::path path_;
};

// Where an entry lands below the unpacking folder, or none for an entry left
// out. Below files/ the rest must also be a path the program takes there, so
// nothing is brought back that no logo or receipt path could name.
std::optional<std::vector<std::string>> landing_parts(std::string_view name) {
    auto parts = safe_relative_path(name);
    if (!parts || parts->size() < 2 || parts->front() != state::FILES_DIR)
        return parts;
    std::string rel = (*parts)[1];
    for (std::size_t i = 2; i < parts->size(); ++i)
        rel += "/" + (*parts)[i];
    if (!files_relative_path(rel))
        return std::nullopt;
    return parts;
}

// The archive unpacked whole must fit beside the live data, and the copy into
// the live database passes through its write-ahead log once more.
std::expected<void, AppError> require_free_space(const ZipReader& reader,
                                                 const fs::path& data_dir) {
    std::uint64_t declared = 0;
    std::uint64_t database = 0;
    for (std::uint64_t i = 0; i < reader.size(); ++i) {
        const ZipEntryInfo entry = TV_TRY(reader.entry(i));
        declared += entry.size;
        const auto parts = landing_parts(entry.name);
        if (parts && parts->size() == 1 && parts->front() == state::DATABASE_FILE)
            database = std::max(database, entry.size);
    }
    const std::uint64_t needed = declared + database + declared / 20 + FREE_SPACE_MARGIN;
    struct statvfs fs_info {};
    if (::statvfs(data_dir.c_str(), &fs_info) != 0)
        return std::unexpected(last_errno());
    const std::uint64_t available =
        static_cast<std::uint64_t>(fs_info.f_bavail) * static_cast<std::uint64_t>(fs_info.f_frsize);
    if (needed > available)
        return std::unexpected(archive_error(
            fmt::format("the backup needs {} MB of free space", (needed + 999'999) / 1'000'000)));
    return {};
}

// Opens (creating where missing) each folder of `parts` below `top`, never
// through a link.
std::expected<Fd, AppError> open_folders(int top, std::span<const std::string> parts) {
    Fd current(::dup(top));
    if (current.get() < 0)
        return std::unexpected(last_errno());
    for (const auto& part : parts) {
        if (::mkdirat(current.get(), part.c_str(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(last_errno());
        current = TV_TRY(open_dir_at(current.get(), part.c_str()));
    }
    return current;
}

// Unpacks every entry below `top`; true when one of them was the database.
// Each entry's bytes are counted against its recorded size by the reader.
std::expected<bool, AppError> unpack(const ZipReader& reader, const fs::path& top) {
    const Fd top_fd = TV_TRY(open_dir(top));
    bool found_database = false;
    for (std::uint64_t i = 0; i < reader.size(); ++i) {
        const ZipEntryInfo entry = TV_TRY(reader.entry(i));
        const auto parts = landing_parts(entry.name);
        if (!parts)
            continue;
        const bool folder = entry.name.ends_with('/') || entry.name.ends_with('\\');
        if (folder) {
            TV_TRY(open_folders(top_fd.get(), *parts));
            continue;
        }
        if (parts->empty())
            continue;
        const std::span<const std::string> all(*parts);
        const Fd parent = TV_TRY(open_folders(top_fd.get(), all.first(all.size() - 1)));
        // A repeated name replaces the earlier file, so the database checked is
        // the one copied.
        const Fd out(::openat(parent.get(), parts->back().c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0)
            return std::unexpected(last_errno());
        TV_TRY(reader.read(
            entry, [&out](std::span<const char> piece) { return write_all(out.get(), piece); }));
        if (parts->size() == 1 && parts->front() == state::DATABASE_FILE)
            found_database = true;
    }
    return found_database;
}

std::expected<void, AppError> copy_file_at(int from_dir, const char* name, int to_dir,
                                           mode_t mode) {
    const Fd in(::openat(from_dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        return std::unexpected(last_errno());
    const Fd out(
        ::openat(to_dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777));
    if (out.get() < 0)
        return std::unexpected(last_errno());
    std::vector<char> piece(64 * 1024);
    while (true) {
        const ssize_t n = ::read(in.get(), piece.data(), piece.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(last_errno());
        }
        if (n == 0)
            return {};
        TV_TRY(
            write_all(out.get(), std::span<const char>(piece.data(), static_cast<std::size_t>(n))));
    }
}

// Adds to the unpacked tree every live file, link and folder that it does not
// have, so that it becomes the archive's files merged over the live ones. The
// live files are linked, not copied: they are the same files until the swap.
// A file where the other side has a folder cannot be merged and is refused.
std::expected<void, AppError> merge_live(int live, int unpacked) {
    Fd own(::dup(live));
    if (own.get() < 0)
        return std::unexpected(last_errno());
    DIR* listing = ::fdopendir(own.get());
    if (listing == nullptr)
        return std::unexpected(last_errno());
    // The listing owns the descriptor from here on.
    tv_core::ignore_result(own.release());
    std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
    while (true) {
        errno = 0;
        const dirent* found = ::readdir(listing);
        if (found == nullptr) {
            if (errno != 0)
                return std::unexpected(last_errno());
            return {};
        }
        const char* name = found->d_name;
        if (std::string_view(name) == "." || std::string_view(name) == "..")
            continue;
        struct stat theirs {};
        if (::fstatat(live, name, &theirs, AT_SYMLINK_NOFOLLOW) != 0)
            return std::unexpected(last_errno());
        struct stat ours {};
        const bool have = ::fstatat(unpacked, name, &ours, AT_SYMLINK_NOFOLLOW) == 0;
        if (!have && errno != ENOENT)
            return std::unexpected(last_errno());

        if (S_ISDIR(theirs.st_mode)) {
            if (have && !S_ISDIR(ours.st_mode))
                return std::unexpected(AppError::from_errno(EISDIR));
            if (!have && ::mkdirat(unpacked, name, theirs.st_mode & 07777) != 0)
                return std::unexpected(last_errno());
            const Fd from = TV_TRY(open_dir_at(live, name));
            const Fd to = TV_TRY(open_dir_at(unpacked, name));
            TV_TRY(merge_live(from.get(), to.get()));
        } else if (have) {
            // The archive's copy wins; a live file cannot take a folder's place.
            if (S_ISDIR(ours.st_mode) && S_ISREG(theirs.st_mode))
                return std::unexpected(AppError::from_errno(ENOTDIR));
        } else if (S_ISREG(theirs.st_mode)) {
            if (::linkat(live, name, unpacked, name, 0) != 0)
                TV_TRY(copy_file_at(live, name, unpacked, theirs.st_mode));
        } else if (S_ISLNK(theirs.st_mode)) {
            std::string target(static_cast<std::size_t>(theirs.st_size) + 1, '\0');
            const ssize_t n = ::readlinkat(live, name, target.data(), target.size());
            if (n < 0)
                return std::unexpected(last_errno());
            target.resize(static_cast<std::size_t>(n));
            if (::symlinkat(target.c_str(), unpacked, name) != 0)
                return std::unexpected(last_errno());
        }
        // Pipes, sockets and devices hold nothing of the program's.
    }
}

// The new files/ tree, complete in the staging folder: the archive's files
// with every live file it does not replace.
std::expected<void, AppError> stage_files(const fs::path& data_dir, const fs::path& unpacked) {
    const fs::path staged = unpacked / state::FILES_DIR;
    struct stat st {};
    if (::lstat(staged.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return std::unexpected(AppError::from_errno(ENOTDIR));
    } else if (errno != ENOENT || ::mkdir(staged.c_str(), 0700) != 0) {
        return std::unexpected(last_errno());
    }
    const fs::path live = data_dir / state::FILES_DIR;
    if (::stat(live.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return {};
        return std::unexpected(last_errno());
    }
    const Fd from = TV_TRY(open_dir(live));
    const Fd to = TV_TRY(open_dir(staged));
    return merge_live(from.get(), to.get());
}

// Everything written into the staging folder reaches the disk at once; one
// call instead of one per file.
std::expected<void, AppError> sync_staging(const fs::path& staging) {
    const Fd fd = TV_TRY(open_dir(staging));
    if (::syncfs(fd.get()) != 0)
        return std::unexpected(last_errno());
    return {};
}

std::expected<void, AppError> write_journal(const fs::path& data_dir, const std::string& staging) {
    const fs::path draft = data_dir / JOURNAL_DRAFT;
    {
        const Fd out(
            ::open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0)
            return std::unexpected(last_errno());
        const std::string text = staging + "\n";
        TV_TRY(write_all(out.get(), text));
        if (::fsync(out.get()) != 0)
            return std::unexpected(last_errno());
    }
    if (::rename(draft.c_str(), (data_dir / JOURNAL).c_str()) != 0)
        return std::unexpected(last_errno());
    sync_dir(data_dir);
    return {};
}

// The staging folder's name as the journal gives it; none without a journal,
// or with one that names no staging folder of ours.
std::expected<std::optional<std::string>, AppError> read_journal(const fs::path& data_dir) {
    const Fd in(::open((data_dir / JOURNAL).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return std::unexpected(last_errno());
    }
    char buffer[256];
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0)
        return std::unexpected(last_errno());
    std::string text(buffer, static_cast<std::size_t>(n));
    if (text.ends_with('\n'))
        text.pop_back();
    if (!staging_owner(text))
        return std::nullopt;
    return text;
}

void remove_journal(const fs::path& data_dir) {
    ::unlink((data_dir / JOURNAL).c_str());
    sync_dir(data_dir);
}

// Puts the staged files/ tree in place of the live one. Each rename is a step
// that a later call recognises, so it can be repeated after a kill at any point.
std::expected<void, AppError> swap_files(const fs::path& data_dir, const fs::path& staging) {
    const fs::path staged = staging / UNPACKED_DIR / state::FILES_DIR;
    if (!exists_no_follow(staged))
        return {};
    const fs::path live = data_dir / state::FILES_DIR;
    if (exists_no_follow(live) && ::rename(live.c_str(), (staging / OLD_FILES_DIR).c_str()) != 0)
        return std::unexpected(last_errno());
    if (::rename(staged.c_str(), live.c_str()) != 0)
        return std::unexpected(last_errno());
    sync_dir(data_dir);
    return {};
}

// Staging folders, journal drafts and safety archives of restores that cannot
// finish any more.
void remove_dead_leftovers(const fs::path& data_dir) {
    remove_abandoned_archives(data_dir / SAFETY_DIR);
    std::error_code ec;
    for (fs::directory_iterator it(data_dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto owner = staging_owner(name);
        if (owner && !is_running_elsewhere(*owner))
            remove_tree(it->path());
    }
    ::unlink((data_dir / JOURNAL_DRAFT).c_str());
}

// The live backup settings go into the file before it is copied: they describe
// this computer's folders, not the books, and an archive made before backups
// were set up would otherwise switch them off.
std::expected<void, tv_db::DbError> keep_backup_settings(tv_db::Connection& live,
                                                         tv_db::Connection& file) {
    const auto in_force = TV_TRY(tv_db::settings::get_text(live, 0, BACKUP_SETTING_KEY));
    if (in_force)
        return tv_db::settings::upsert_text(file, 0, BACKUP_SETTING_KEY, *in_force);
    return tv_db::settings::remove(file, 0, BACKUP_SETTING_KEY);
}

}  // namespace

std::optional<std::vector<std::string>> safe_relative_path(std::string_view name) {
    if (name.find('\0') != std::string_view::npos || name.starts_with('/') ||
        name.starts_with('\\'))
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

std::expected<void, AppError> settle_unfinished_restore(const fs::path& data_dir,
                                                        const tv_db::SharedConnection& db) {
    const std::optional<std::string> staging = TV_TRY(read_journal(data_dir));
    // Another process is still at it: its journal and folder are its own.
    if (staging && is_running_elsewhere(*staging_owner(*staging)))
        return {};
    const std::optional<std::string> mark = TV_TRY(db.run(tv_db::restore_mark));
    if (staging) {
        // The mark came in with the copy: the new database is in place, so the
        // new files must follow it.
        if (mark == staging)
            TV_TRY(swap_files(data_dir, data_dir / *staging));
        remove_journal(data_dir);
    }
    if (mark)
        TV_TRY(db.run(tv_db::clear_restore_mark));
    remove_dead_leftovers(data_dir);
    return {};
}

std::expected<fs::path, AppError> restore_from_archive(state::AppState& state,
                                                       const fs::path& archive) {
    auto serialised = lock_backups();
    const fs::path& data_dir = state.data_dir;
    TV_TRY(settle_unfinished_restore(data_dir, state.db));
    if (exists_no_follow(data_dir / JOURNAL))
        return std::unexpected(AppError::from_errno(EBUSY));

    // Opened first: the chosen file is read from this handle whatever the
    // safety archive is named.
    const ZipReader reader = TV_TRY(ZipReader::open(archive));
    const fs::path safety_folder = data_dir / SAFETY_DIR;
    const fs::path safety =
        TV_TRY(write_backup_archive(state, safety_folder, ArchiveNaming::keep_existing));

    TV_TRY(require_free_space(reader, data_dir));
    const fs::path staging = TV_TRY(make_staging_dir(data_dir));
    RemoveTreeOnExit cleanup(staging);
    const fs::path unpacked = staging / UNPACKED_DIR;
    if (::mkdir(unpacked.c_str(), 0700) != 0)
        return std::unexpected(last_errno());
    if (!TV_TRY(unpack(reader, unpacked)))
        return std::unexpected(AppError::message("This file is not a Tallyvane backup"));
    const fs::path database = unpacked / state::DATABASE_FILE;
    TV_TRY(tv_db::prepare_backup_file(database));
    TV_TRY(stage_files(data_dir, unpacked));
    TV_TRY(sync_staging(staging));

    // From here on the journal decides: the copy either happened, carrying the
    // mark, and files/ follows; or it did not, and nothing was replaced.
    const std::string name = staging.filename().string();
    TV_TRY(write_journal(data_dir, name));
    cleanup.release();
    const auto copied = tv_db::copy_over_live(
        state.db, database,
        [&name](tv_db::Connection& live,
                tv_db::Connection& file) -> std::expected<void, tv_db::DbError> {
            TV_TRY(keep_backup_settings(live, file));
            return tv_db::set_restore_mark(file, name);
        });
    const auto settled = settle_unfinished_restore(data_dir, state.db);
    if (!copied)
        return std::unexpected(copied.error());
    TV_TRY(settled);

    // Only once everything is in place, and never the archive just restored.
    prune_backups(safety_folder, SAFETY_ARCHIVES_KEPT,
                  PruneGuard{file_id(safety), file_id(archive)});
    return safety;
}

std::expected<std::string, AppError> restore_backup(state::AppState& state, std::string path) {
    const DataFolderLock held = TV_TRY(lock_data_folder(state));
    const fs::path safety = TV_TRY(restore_from_archive(state, path));
    return tv_core::utf8_lossy(safety.string());
}

}  // namespace services
