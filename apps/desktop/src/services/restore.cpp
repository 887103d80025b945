#include "tv_app/services/restore.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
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
#include "tv_db/rows.hpp"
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
constexpr std::string_view LATE_FILES_DIR = "late-files";

// A tree the archive cannot be merged with.
constexpr const char* FILE_FOR_FOLDER = "The backup holds a file where a folder belongs";
constexpr const char* FOLDER_FOR_FILE = "The backup holds a folder where a file belongs";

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

// Where a folder lies: its device and mount. A folder on another device, or
// the top of another mount (a bind mount shares its device), holds what is
// not the program's.
struct Place {
    dev_t device = 0;
    std::uint64_t mount = 0;
    bool mount_known = false;
    bool mount_root = false;
};

std::optional<Place> place_of(int dir, const char* name, int flags) {
    struct statx st {};
    if (::statx(dir, name, flags | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MNT_ID, &st) != 0)
        return std::nullopt;
    Place place;
    place.device = ::makedev(st.stx_dev_major, st.stx_dev_minor);
    place.mount_known = (st.stx_mask & STATX_MNT_ID) != 0;
    place.mount = st.stx_mnt_id;
    place.mount_root = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                       (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return place;
}

bool another_mount(const Place& child, const Place& parent) {
    return child.mount_root || child.device != parent.device ||
           (child.mount_known && parent.mount_known && child.mount != parent.mount);
}

// Removes `name` in `parent` with everything below it, never through a link
// and never into another mount: a disk mounted inside, or a folder linked in,
// is left whole, and so is every folder on the way to it.
void remove_within(int parent, const char* name, const Place& parent_place) {
    const Fd dir(
        ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!dir.is_open()) {
        // A file, or a link (removed itself, never what it names).
        if (errno == ENOTDIR || errno == ELOOP)
            ::unlinkat(parent, name, 0);
        return;
    }
    const auto place = place_of(dir.get(), "", AT_EMPTY_PATH);
    if (!place || another_mount(*place, parent_place))
        return;
    const auto names = tv_core::folder_names(dir.get());
    if (!names)
        return;
    for (const auto& child : *names)
        remove_within(dir.get(), child.c_str(), *place);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

void remove_tree(const fs::path& path) {
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const Fd parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent_fd.is_open())
        return;
    const auto parent_place = place_of(parent_fd.get(), "", AT_EMPTY_PATH);
    if (parent_place)
        remove_within(parent_fd.get(), path.filename().c_str(), *parent_place);
}

// ".tallyvane-restore-{pid}-{ms}": a name that only a restore makes.
bool is_staging_name(std::string_view name) {
    if (!name.starts_with(STAGING_PREFIX) || name.find('/') != std::string_view::npos)
        return false;
    name.remove_prefix(STAGING_PREFIX.size());
    const auto dash = name.find('-');
    if (dash == 0 || dash > 9 || dash == std::string_view::npos)
        return false;
    return name.substr(0, dash).find_first_not_of("0123456789") == std::string_view::npos;
}

// The data folder's lock, taken without waiting: none while another process
// (or another thread of this one) backs up or restores. A process id in a
// name could belong to anyone after a reboot; a lock ends with its holder.
// The error is flock's own when the lock cannot be taken at all (EIO, or
// ENOLCK on a network folder).
std::expected<std::optional<Fd>, int> try_lock_data_folder(const fs::path& data_dir) {
    Fd fd(::open((data_dir / DATA_FOLDER_LOCK_FILE).c_str(),
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    // Without a lock file nobody else holds the lock either.
    if (fd.get() < 0)
        return fd;
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return std::nullopt;
        if (errno != EINTR)
            return std::unexpected(errno);
    }
    return fd;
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

// Unpacking meets the archive's own clashes as a path through a file or a file
// over a folder.
AppError clash_text(AppError error) {
    const std::string text = error.display();
    if (text == AppError::from_errno(ENOTDIR).display() ||
        text == AppError::from_errno(EISDIR).display())
        return AppError::message(FILE_FOR_FOLDER);
    return error;
}

// The first folder at or below files/ that a rename of files/ would carry
// along without its data being the program's: a link to a folder, or another
// disk mounted there. "files" itself, or "files/receipts/2026"; none when
// there is no such folder. Links are never followed.
std::expected<std::optional<std::string>, AppError> find_foreign_folder(int dir, const Place& place,
                                                                        const std::string& rel) {
    for (const auto& name : TV_TRY(tv_core::folder_names(dir))) {
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return std::unexpected(last_errno());
        }
        const std::string below = rel + "/" + name;
        if (S_ISLNK(st.st_mode)) {
            // A link to a file is replaced like a file; one to a folder is not.
            struct stat target {};
            if (::fstatat(dir, name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode))
                return below;
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            continue;
        const auto child = place_of(dir, name.c_str(), 0);
        if (!child)
            return std::unexpected(last_errno());
        if (another_mount(*child, place))
            return below;
        const Fd sub = TV_TRY(open_dir_at(dir, name.c_str()));
        if (auto found = TV_TRY(find_foreign_folder(sub.get(), *child, below)))
            return found;
    }
    return std::nullopt;
}

// files/ is swapped by rename, which a mount point refuses, which carries a
// disk mounted below along (where removing the old tree would empty it), and
// which would put a plain folder in place of a link. The first such folder,
// as the texts name it; none when files/ can be swapped.
std::expected<std::optional<std::string>, AppError> unswappable_folder(const fs::path& data_dir) {
    const Fd top = TV_TRY(open_dir(data_dir.empty() ? fs::path(".") : data_dir));
    const auto top_place = place_of(top.get(), "", AT_EMPTY_PATH);
    if (!top_place)
        return std::unexpected(last_errno());
    const std::string files(state::FILES_DIR);
    struct stat st {};
    if (::fstatat(top.get(), files.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return std::unexpected(last_errno());
    }
    if (S_ISLNK(st.st_mode))
        return "the files folder";
    if (!S_ISDIR(st.st_mode))
        return std::nullopt;
    const auto files_place = place_of(top.get(), files.c_str(), 0);
    if (!files_place)
        return std::unexpected(last_errno());
    if (another_mount(*files_place, *top_place))
        return "the files folder";
    const Fd files_dir = TV_TRY(open_dir_at(top.get(), files.c_str()));
    return find_foreign_folder(files_dir.get(), *files_place, files);
}

constexpr const char* CANNOT_REPLACE =
    "{} is a link or another disk, which a restore cannot replace";

// Such a tree is refused before anything changes.
std::expected<void, AppError> require_replaceable_files(const fs::path& data_dir) {
    if (const auto found = TV_TRY(unswappable_folder(data_dir)))
        return std::unexpected(
            AppError::message("The restore failed and your data was left as it was: " +
                              fmt::format(fmt::runtime(CANNOT_REPLACE), *found)));
    return {};
}

// And a swap that a start or a restore's end would make into one is not made.
std::expected<void, AppError> require_swappable(const fs::path& data_dir) {
    if (const auto found = TV_TRY(unswappable_folder(data_dir)))
        return std::unexpected(
            AppError::message(fmt::format(fmt::runtime(CANNOT_REPLACE), *found)));
    return {};
}

// Bytes of the regular files below `folder`, links not followed.
std::uint64_t tree_size(const fs::path& folder) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            total += static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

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

// The archive unpacked whole must fit beside the live data, the copy into
// the live database passes through its write-ahead log once more, and the
// safety archive holds the live data at most as large as it is.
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
    std::uint64_t live = tree_size(data_dir / state::FILES_DIR);
    for (const char* suffix : {"", "-wal"}) {
        struct stat st {};
        if (::stat((data_dir / (std::string(state::DATABASE_FILE) + suffix)).c_str(), &st) == 0)
            live += static_cast<std::uint64_t>(st.st_size);
    }
    const std::uint64_t needed = declared + database + declared / 20 + live + FREE_SPACE_MARGIN;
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
    for (const auto& entry : TV_TRY(tv_core::folder_names(live))) {
        const char* name = entry.c_str();
        struct stat theirs {};
        if (::fstatat(live, name, &theirs, AT_SYMLINK_NOFOLLOW) != 0)
            return std::unexpected(last_errno());
        struct stat ours {};
        const bool have = ::fstatat(unpacked, name, &ours, AT_SYMLINK_NOFOLLOW) == 0;
        if (!have && errno != ENOENT)
            return std::unexpected(last_errno());

        if (S_ISDIR(theirs.st_mode)) {
            if (have && !S_ISDIR(ours.st_mode))
                return std::unexpected(AppError::message(FILE_FOR_FOLDER));
            if (!have && ::mkdirat(unpacked, name, theirs.st_mode & 07777) != 0)
                return std::unexpected(last_errno());
            const Fd from = TV_TRY(open_dir_at(live, name));
            const Fd to = TV_TRY(open_dir_at(unpacked, name));
            TV_TRY(merge_live(from.get(), to.get()));
        } else if (have) {
            // The archive's copy wins; a live file cannot take a folder's place.
            if (S_ISDIR(ours.st_mode) && S_ISREG(theirs.st_mode))
                return std::unexpected(AppError::message(FOLDER_FOR_FILE));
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
    return {};
}

// The new files/ tree, complete in the staging folder: the archive's files
// with every live file it does not replace.
std::expected<void, AppError> stage_files(const fs::path& data_dir, const fs::path& unpacked) {
    const fs::path staged = unpacked / state::FILES_DIR;
    struct stat st {};
    if (::lstat(staged.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return std::unexpected(AppError::message(FILE_FOR_FOLDER));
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
    // Until its name is on disk the journal does not decide: a power cut could
    // take it and leave the copy's mark alone. Nothing has moved yet, so the
    // restore stops here.
    if (auto synced = tv_core::sync_folder(data_dir); !synced) {
        ::unlink((data_dir / JOURNAL).c_str());
        return std::unexpected(AppError(synced.error()));
    }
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
    if (!is_staging_name(text))
        return std::nullopt;
    return text;
}

void remove_journal(const fs::path& data_dir) {
    ::unlink((data_dir / JOURNAL).c_str());
    sync_dir(data_dir);
}

// Links into `to` every file of `from` it does not have (merge_live).
std::expected<void, AppError> merge_folder(const fs::path& from, const fs::path& to) {
    const Fd from_fd = TV_TRY(open_dir(from));
    const Fd to_fd = TV_TRY(open_dir(to));
    return merge_live(from_fd.get(), to_fd.get());
}

// Puts the staged files/ tree in place of the live one. Each rename is a step
// that a later call recognises, so it can be repeated after a kill at any point.
// A files/ found in place after the first rename (made by a start that could
// not settle) and the live tree alike give the staged tree whatever was saved
// in them since it was staged, so no receipt saved in between is lost.
std::expected<void, AppError> swap_files(const fs::path& data_dir, const fs::path& staging) {
    const fs::path staged = staging / UNPACKED_DIR / state::FILES_DIR;
    if (!exists_no_follow(staged))
        return {};
    const fs::path live = data_dir / state::FILES_DIR;
    if (exists_no_follow(live)) {
        TV_TRY(merge_folder(live, staged));
        fs::path aside = staging / OLD_FILES_DIR;
        if (exists_no_follow(aside)) {
            aside = staging / LATE_FILES_DIR;
            remove_tree(aside);
        }
        if (::rename(live.c_str(), aside.c_str()) != 0)
            return std::unexpected(last_errno());
    }
    if (::rename(staged.c_str(), live.c_str()) != 0)
        return std::unexpected(last_errno());
    sync_dir(data_dir);
    return {};
}

// Staging folders and journal drafts of restores that cannot finish any more;
// the caller holds the data folder's lock, so no restore is under way.
void remove_dead_leftovers(const fs::path& data_dir) {
    remove_abandoned_archives(data_dir / SAFETY_DIR);
    std::error_code ec;
    for (fs::directory_iterator it(data_dir.empty() ? fs::path(".") : data_dir, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
        if (is_staging_name(it->path().filename().string()))
            remove_tree(it->path());
    ::unlink((data_dir / JOURNAL_DRAFT).c_str());
}

// A commit whose sync failed can leave its frames in the write-ahead log, out
// of the connection's sight but found again by the next open. One synced write
// of the database as the connection sees it overwrites them, so what it sees is
// what the disk holds from then on.
std::expected<void, tv_db::DbError> make_seen_side_durable(tv_db::Connection& conn) {
    const std::int64_t version =
        TV_TRY(tv_db::query_row(conn, "PRAGMA user_version", {}, tv_db::first_int64));
    TV_TRY(conn.execute_batch("PRAGMA synchronous = FULL;"));
    auto written = conn.execute_batch(fmt::format("PRAGMA user_version = {};", version));
    tv_core::ignore_result(conn.execute_batch("PRAGMA synchronous = NORMAL;"));
    return written;
}

enum class Settled { nothing, undone, finished };

// A copy refused for another connection's lock wrote nothing.
bool never_wrote(const tv_db::DbError& error) {
    return error.lock_refused();
}

// settle_unfinished_restore for a caller that holds the data folder's lock.
// `copy_may_be_logged` is false only after a copy that never got to write.
std::expected<Settled, SettleFailure> settle_held(const fs::path& data_dir,
                                                  const tv_db::SharedConnection& db,
                                                  bool copy_may_be_logged = true) {
    const std::optional<std::string> staging = TV_TRY(read_journal(data_dir));
    const std::optional<std::string> mark = TV_TRY(db.run(tv_db::restore_mark));
    Settled outcome = Settled::nothing;
    if (staging) {
        // The mark came in with the copy: the new database is in place, so the
        // new files must follow it. Without it the old database stays, made
        // durable before the journal that could still say otherwise goes.
        if (mark == staging) {
            TV_TRY(require_swappable(data_dir));
            TV_TRY(swap_files(data_dir, data_dir / *staging));
            outcome = Settled::finished;
        } else {
            if (copy_may_be_logged)
                TV_TRY(db.run(make_seen_side_durable));
            outcome = Settled::undone;
        }
        remove_journal(data_dir);
    } else if (mark && is_staging_name(*mark) && exists_no_follow(data_dir / *mark)) {
        // A journal that never reached the disk: the mark alone says the copy
        // was made, and names the staging folder the files come from.
        TV_TRY(require_swappable(data_dir));
        TV_TRY(swap_files(data_dir, data_dir / *mark));
        outcome = Settled::finished;
    }
    // Every file is in place by now; only the mark is left to clear.
    if (mark)
        if (auto cleared = db.run(tv_db::clear_restore_mark); !cleared)
            return std::unexpected(SettleFailure{AppError(cleared.error()), true});
    remove_dead_leftovers(data_dir);
    return outcome;
}

// A failure before the journal changed nothing. The archive's own refusals
// say what is wrong with it; a failure of the disk or of SQLite says that the
// data was left as it was.
AppError left_as_it_was(AppError error) {
    const auto* db = std::get_if<AppError::Db>(&error.value());
    const bool system = std::holds_alternative<AppError::File>(error.value()) ||
                        (db != nullptr && db->error.kind() == tv_db::DbError::Kind::Database);
    const std::string text = error.display();
    if (!system || text == "File error: Invalid checksum")
        return error;
    return AppError::message("The restore failed and your data was left as it was: " + text);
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

std::expected<void, SettleFailure> settle_unfinished_restore(const fs::path& data_dir,
                                                             const tv_db::SharedConnection& db) {
    // Another process is at a backup or a restore: what it left is its own.
    const auto held = try_lock_data_folder(data_dir);
    if (!held) {
        // Nothing can be settled without the lock; whether anything waits for it
        // is read all the same, so that the user is told.
        const bool journal = exists_no_follow(data_dir / JOURNAL);
        const auto mark = db.run(tv_db::restore_mark);
        if (journal || !mark || *mark)
            return std::unexpected(SettleFailure{
                AppError::message(
                    fmt::format("the data folder could not be locked: {}",
                                std::error_code(held.error(), std::generic_category()).message())),
                false});
        return {};
    }
    if (!*held)
        return {};
    TV_TRY(settle_held(data_dir, db));
    return {};
}

std::expected<fs::path, AppError> restore_from_archive(state::AppState& state,
                                                       const fs::path& archive) {
    auto serialised = lock_backups();
    const fs::path& data_dir = state.data_dir;
    if (auto settled = settle_held(data_dir, state.db); !settled)
        return std::unexpected(std::move(settled.error().error));
    if (exists_no_follow(data_dir / JOURNAL))
        return std::unexpected(AppError::from_errno(EBUSY));
    TV_TRY(require_replaceable_files(data_dir));

    // Everything that can refuse the archive runs before the safety archive is
    // written: a refused restore leaves nothing behind.
    const ZipReader reader = TV_TRY(ZipReader::open(archive));
    const fs::path safety_folder = data_dir / SAFETY_DIR;
    std::optional<RemoveTreeOnExit> cleanup;
    std::optional<RemoveTreeOnExit> drop_safety;
    fs::path staging;
    fs::path safety;
    const auto staged = [&]() -> std::expected<void, AppError> {
        TV_TRY(require_free_space(reader, data_dir));
        staging = TV_TRY(make_staging_dir(data_dir));
        cleanup.emplace(staging);
        const fs::path unpacked = staging / UNPACKED_DIR;
        if (::mkdir(unpacked.c_str(), 0700) != 0)
            return std::unexpected(last_errno());
        const auto found = unpack(reader, unpacked);
        if (!found)
            return std::unexpected(clash_text(found.error()));
        if (!*found)
            return std::unexpected(AppError::message("This file is not a Tallyvane backup"));
        TV_TRY(tv_db::prepare_backup_file(unpacked / state::DATABASE_FILE));
        if (auto merged = stage_files(data_dir, unpacked); !merged)
            return std::unexpected(clash_text(merged.error()));

        safety = TV_TRY(write_backup_archive(state, safety_folder, ArchiveNaming::keep_existing,
                                             NamedFiles::present));
        // A copy of the data as it is: of no use once the restore leaves it so.
        drop_safety.emplace(safety);
        TV_TRY(sync_staging(staging));
        // From here on the journal decides: the copy either happened, carrying
        // the mark, and files/ follows; or it did not, and nothing was replaced.
        TV_TRY(write_journal(data_dir, staging.filename().string()));
        return {};
    }();
    if (!staged)
        return std::unexpected(left_as_it_was(staged.error()));
    cleanup->release();

    const std::string name = staging.filename().string();
    const auto copied = tv_db::copy_over_live(
        state.db, staging / UNPACKED_DIR / state::DATABASE_FILE,
        [&name](tv_db::Connection& live,
                tv_db::Connection& file) -> std::expected<void, tv_db::DbError> {
            TV_TRY(keep_backup_settings(live, file));
            return tv_db::set_restore_mark(file, name);
        });
    const auto settled = settle_held(data_dir, state.db, copied || !never_wrote(copied.error()));
    // Only once the new books are in, and never the archive just restored.
    const auto prune = [&] {
        prune_backups(safety_folder, SAFETY_ARCHIVES_KEPT,
                      PruneGuard{file_id(safety), file_id(archive)});
    };
    if (!settled) {
        // What is left (the journal and the staging folder, or the mark) the next
        // start settles.
        drop_safety->release();
        if (copied) {
            prune();
            return std::unexpected(AppError::message(
                fmt::format("The backup was restored, but the restore could not be finished: {}. "
                            "Tallyvane finishes it when it next starts",
                            settled.error().error.display())));
        }
        return std::unexpected(AppError::message(
            fmt::format("The restore could not be finished: {}. Tallyvane finishes or undoes it "
                        "when it next starts",
                        copied.error().text())));
    }
    if (*settled != Settled::finished)
        return std::unexpected(AppError::message(
            "The restore failed and your data was left as it was: " +
            (copied ? std::string("the copied database was not found") : copied.error().text())));
    drop_safety->release();
    prune();
    return safety;
}

std::expected<std::string, AppError> restore_backup(state::AppState& state, std::string path) {
    const DataFolderLock held = TV_TRY(lock_data_folder(state));
    const fs::path safety = TV_TRY(restore_from_archive(state, path));
    return tv_core::utf8_lossy(safety.string());
}

}  // namespace services
