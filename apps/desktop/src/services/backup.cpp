#include "tv_app/services/backup.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "tv_app/services/backup_config.hpp"
#include "tv_app/services/files.hpp"
#include "tv_core/file.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/text.hpp"
#include "tv_core/timestamp.hpp"
#include "tv_core/try.hpp"
#include "tv_core/utf8.hpp"
#include "tv_db/schema.hpp"
#include "tv_identity/identity.hpp"

namespace services {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view ARCHIVE_PREFIX = "Tallyvane-backup-";
constexpr std::string_view ARCHIVE_SUFFIX = ".zip";

constexpr std::string_view SNAPSHOT_PREFIX = "tallyvane-snapshot-";
constexpr std::string_view PARTIAL_PREFIX = ".Tallyvane-backup-";

constexpr const char* CLOSING = "The backup was stopped because the program is closing";

// Backups and restores under way in this process, for stop_backups.
struct Activity {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    bool stopping = false;
};

Activity& activity() {
    // Never destroyed: a backup may still be ending while the process exits.
    static auto* running = new Activity;
    return *running;
}

// A file this backup made and holds locked (so that another process sees it in
// use); removed when the backup ends unless kept.
class Piece {
  public:
    Piece(fs::path path, tv_core::Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    Piece(Piece&& other) noexcept
        : path_(std::exchange(other.path_, {})), fd_(std::move(other.fd_)) {}
    Piece& operator=(Piece&&) = delete;
    // Removed while still locked; the descriptor closes after.
    ~Piece() {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    [[nodiscard]] const fs::path& path() const { return path_; }
    void keep() { path_.clear(); }
    [[nodiscard]] tv_core::Fd release_fd() { return std::move(fd_); }

  private:
    fs::path path_;
    tv_core::Fd fd_;
};

// A new, empty, private file from `folder / (head + "XXXXXX" + tail)`, never
// one that exists (a link planted under the name is never followed).
std::expected<Piece, AppError> create_piece(const fs::path& folder, const std::string& head,
                                            std::string_view tail) {
    std::string name = (folder / head).string() + "XXXXXX" + std::string(tail);
    tv_core::Fd fd(::mkostemps(name.data(), static_cast<int>(tail.size()), O_CLOEXEC));
    if (!fd.is_open())
        return std::unexpected(AppError::from_errno(errno));
    const int held = fd.get();
    Piece piece(name, std::move(fd));
    if (::fchmod(held, 0600) != 0 || ::flock(held, LOCK_EX) != 0)
        return std::unexpected(AppError::from_errno(errno));
    return piece;
}

// How the pieces of one kind are named: the prefix, the process id after
// `marker`, and a part every such name holds.
struct PieceName {
    std::string_view prefix;
    std::string_view marker;
    std::string_view holds;
};
constexpr PieceName SNAPSHOT_NAME{SNAPSHOT_PREFIX, ".", ".db"};
constexpr PieceName PARTIAL_NAME{PARTIAL_PREFIX, ".zip.", ".partial"};

// The process id written into a piece's name; none for a name of another shape.
std::optional<pid_t> piece_owner(std::string_view name, const PieceName& shape) {
    const auto& [prefix, marker, holds] = shape;
    if (!name.starts_with(prefix) || name.find(holds, prefix.size()) == std::string_view::npos)
        return std::nullopt;
    const std::size_t at = name.find(marker, prefix.size());
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = name.substr(at + marker.size());
    const std::size_t digits = rest.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos || digits > 9)
        return std::nullopt;
    return static_cast<pid_t>(std::stol(std::string(rest.substr(0, digits))));
}

// Removes the pieces in `folder` that a backup of a process which has gone
// left behind: its process no longer exists and nothing holds the file's lock.
void remove_abandoned(const fs::path& folder, const PieceName& shape) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto owner = piece_owner(name, shape);
        if (!owner || *owner == ::getpid() || ::kill(*owner, 0) == 0 || errno != ESRCH)
            continue;
        const tv_core::Fd fd(
            ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.is_open())
            continue;
        struct stat st {};
        if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
    }
}

std::expected<void, AppError> still_going() {
    if (backups_stopping())
        return std::unexpected(AppError::message(CLOSING));
    return {};
}

// Gives `from` the name `to` unless a file of that name exists: false then.
std::expected<bool, AppError> rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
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
    if (const tv_core::Fd fd(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        !fd.is_open() || ::fsync(fd.get()) != 0)
        return std::unexpected(AppError::from_errno(errno));
    fs::path named = to;
    if (naming == ArchiveNaming::replace) {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return std::unexpected(AppError::from_errno(errno));
    } else {
        for (int n = 2; !TV_TRY(rename_no_replace(from, named)); ++n)
            named = to.parent_path() /
                    fmt::format("{}-{}{}", to.stem().string(), n, to.extension().string());
    }
    // The archive is whole under its name already; a folder that cannot be
    // synced only leaves the name to the file system's own timing.
    tv_core::ignore_result(tv_core::sync_folder(to.parent_path()));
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
    return tv_core::utf8_lossy(name);
}

// Whether `path` is `folder` or lies below it, both canonical.
bool at_or_below(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f)
            return false;
    return true;
}

// What one walk of files/ keeps track of.
struct Walk {
    // Canonical folders a linked folder must not hold: the data folder (it
    // holds files/ itself) and the folder the archive is written into.
    std::vector<fs::path> never_inside;
    // files/ itself, canonical: a link to a folder in it names what the walk
    // reads under its own name anyway.
    fs::path files;
    std::set<std::pair<dev_t, ino_t>> visited;
    // Entry names written, and the files that could not be read with why.
    std::set<std::string> added;
    std::map<std::string, std::string> unreadable;
};

// A link the user made is followed, to a file or a folder anywhere, unless
// the folder holds the data folder or the archive (that walk would come back
// to itself or read the archive it writes), or lies in files/.
bool leads_back(const fs::path& link, const Walk& walk) {
    std::error_code ec;
    const fs::path target = fs::canonical(link, ec);
    if (ec)
        return true;
    for (const auto& folder : walk.never_inside)
        if (!folder.empty() && at_or_below(folder, target))
            return true;
    return !walk.files.empty() && at_or_below(target, walk.files);
}

std::string reason(const AppError& error) {
    constexpr std::string_view prefix = "File error: ";
    std::string text = error.display();
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

std::expected<void, AppError> add_dir(ZipWriter& writer, const fs::path& base, const fs::path& dir,
                                      const EntryOptions& options, Walk& walk) {
    struct stat dir_stat {};
    if (::stat(dir.c_str(), &dir_stat) != 0 || !S_ISDIR(dir_stat.st_mode))
        return {};
    // A link back to a folder already on the way would make the walk endless.
    if (!walk.visited.insert({dir_stat.st_dev, dir_stat.st_ino}).second)
        return {};
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        walk.unreadable.emplace(TV_TRY(entry_name(base, dir)), AppError(ec).display());
        return {};
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path path = it->path();
        const std::string name = TV_TRY(entry_name(base, path));
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            walk.unreadable.emplace(name, reason(AppError::from_errno(errno)));
            continue;
        }
        // A dangling link holds nothing; one the books need is reported below.
        if (S_ISLNK(st.st_mode) &&
            (::stat(path.c_str(), &st) != 0 || (S_ISDIR(st.st_mode) && leads_back(path, walk))))
            continue;
        if (S_ISDIR(st.st_mode)) {
            TV_TRY(add_dir(writer, base, path, options, walk));
            continue;
        }
        // Pipes, sockets and devices hold no data of the program; reading a
        // pipe would wait for ever.
        if (!S_ISREG(st.st_mode))
            continue;
        // A file that cannot be opened is told with the others the books miss.
        if (const tv_core::Fd readable(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            !readable.is_open()) {
            walk.unreadable.emplace(name, reason(AppError::from_errno(errno)));
            continue;
        }
        TV_TRY(writer.add_file(name, path, options));
        walk.added.insert(name);
    }
    if (ec)
        return std::unexpected(AppError(ec));
    return {};
}

// "receipts", "logo", "files": what the paths are, for the text.
std::string kind_of(const std::vector<std::string>& paths) {
    const auto all_in = [&paths](std::string_view folder) {
        return std::all_of(paths.begin(), paths.end(),
                           [folder](const std::string& p) { return p.starts_with(folder); });
    };
    const bool one = paths.size() == 1;
    if (all_in("receipts/"))
        return one ? "receipt" : "receipts";
    if (all_in("logos/"))
        return one ? "logo" : "logos";
    return one ? "file" : "files";
}

// Every file the books name must be in the archive, and every file under
// files/ that could not be read fails the backup: an archive without them
// would bring back books that name files it does not hold. A path the live
// books no longer name (its expense deleted meanwhile) is no loss.
std::expected<void, AppError> require_every_file(state::AppState& state,
                                                 const BackupSnapshot& snapshot, const Walk& walk,
                                                 NamedFiles named_files) {
    std::map<std::string, std::string> missing;
    const std::string files_prefix = std::string(state::FILES_DIR) + "/";
    for (const auto& [name, why] : walk.unreadable)
        missing.emplace(name.starts_with(files_prefix) ? name.substr(files_prefix.size()) : name,
                        why);
    std::vector<std::string> absent;
    for (const auto& stored : snapshot.named) {
        const auto rel = files_relative_path(stored);
        if (!rel || walk.added.contains(files_prefix + *rel) || missing.contains(*rel))
            continue;
        struct stat st {};
        const fs::path path = state.data_dir / state::FILES_DIR / *rel;
        const bool found = ::stat(path.c_str(), &st) == 0;
        const int error = errno;
        // A safety archive keeps what there is: the restore keeps every live file.
        if (!found && error == ENOENT && named_files == NamedFiles::present)
            continue;
        absent.push_back(*rel);
        missing.emplace(*rel, !found                ? reason(AppError::from_errno(error))
                              : S_ISREG(st.st_mode) ? "it changed while it was read"
                                                    : "it is not a regular file");
    }
    if (!absent.empty()) {
        if (const auto live = state.db.run(tv_db::stored_file_paths)) {
            std::set<std::string> still;
            for (const auto& stored : *live)
                if (const auto rel = files_relative_path(stored))
                    still.insert(*rel);
            for (const auto& rel : absent)
                if (!still.contains(rel))
                    missing.erase(rel);
        }
    }
    if (missing.empty())
        return {};
    std::vector<std::string> paths;
    for (const auto& [rel, why] : missing)
        paths.push_back(rel);
    const auto& [first, why] = *missing.begin();
    return std::unexpected(
        AppError::message(fmt::format("The backup could not read {} {}, such as {}: {}",
                                      paths.size(), kind_of(paths), first, why)));
}

bool is_exact_archive_name(std::string_view name) {
    // Tallyvane-backup-YYYY-MM-DD_HHMMSS.zip, or a safety archive's
    // Tallyvane-backup-YYYY-MM-DD_HHMMSS-N.zip.
    constexpr std::string_view shape = "0000-00-00_000000";
    if (name.size() < ARCHIVE_PREFIX.size() + shape.size() + ARCHIVE_SUFFIX.size() ||
        !name.starts_with(ARCHIVE_PREFIX) || !name.ends_with(ARCHIVE_SUFFIX))
        return false;
    const std::string_view stamp = name.substr(ARCHIVE_PREFIX.size(), shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        if (shape[i] == '0' ? !digit : stamp[i] != shape[i])
            return false;
    }
    std::string_view rest = name.substr(ARCHIVE_PREFIX.size() + shape.size());
    rest.remove_suffix(ARCHIVE_SUFFIX.size());
    if (rest.empty())
        return true;
    return rest.size() >= 2 && rest[0] == '-' && rest[1] >= '1' && rest[1] <= '9' &&
           rest.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

// Orders archives by when they were written: by the time in the name, then a
// safety archive's "-N" after the one it follows ("-2" after none). Other
// names keep their place by name among them.
std::string written_order(std::string_view name) {
    if (!is_exact_archive_name(name))
        return std::string(name);
    std::string_view rest = name.substr(0, name.size() - ARCHIVE_SUFFIX.size());
    constexpr std::size_t stamped =
        ARCHIVE_PREFIX.size() + std::string_view("0000-00-00_000000").size();
    const std::string_view counter = rest.size() > stamped ? rest.substr(stamped + 1) : "1";
    return fmt::format("{}.{:0>10}", rest.substr(0, stamped), counter);
}

std::string path_text(const fs::path& path) {
    return tv_core::utf8_lossy(path.string());
}

// The archives' folder, with every folder above it that is missing.
std::expected<void, AppError> make_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return std::unexpected(AppError(ec));
    return {};
}

}  // namespace

std::optional<FileId> file_id(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::unique_lock<std::mutex> lock_backups() {
    static std::mutex mutex;
    return std::unique_lock<std::mutex>(mutex);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : fd_(std::move(other.fd_)) {}

DataFolderLock::~DataFolderLock() {
    if (!fd_.is_open())
        return;
    fd_ = tv_core::Fd();  // the lock is given up before the backup counts as ended
    Activity& a = activity();
    std::lock_guard lock(a.mutex);
    --a.running;
    a.changed.notify_all();
}

std::expected<DataFolderLock, AppError> lock_data_folder(const state::AppState& state) {
    Activity& a = activity();
    {
        std::lock_guard lock(a.mutex);
        if (a.stopping)
            return std::unexpected(AppError::message(CLOSING));
        ++a.running;
    }
    auto leave = [&a] {
        std::lock_guard lock(a.mutex);
        --a.running;
        a.changed.notify_all();
    };
    const fs::path path = state.data_dir / DATA_FOLDER_LOCK_FILE;
    tv_core::Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.is_open()) {
        const int error = errno;
        leave();
        return std::unexpected(AppError::from_errno(error));
    }
    // Each holder opens the file itself, so the lock also keeps threads of
    // this process apart; waiting in short steps lets a closing program stop.
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) || backups_stopping()) {
            fd = tv_core::Fd();
            leave();
            return std::unexpected(error == EWOULDBLOCK || error == EINTR
                                       ? AppError::message(CLOSING)
                                       : AppError::from_errno(error));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return DataFolderLock(std::move(fd));
}

void stop_backups() {
    Activity& a = activity();
    std::unique_lock lock(a.mutex);
    a.stopping = true;
    a.changed.wait(lock, [&a] { return a.running == 0; });
}

bool backups_stopping() {
    Activity& a = activity();
    std::lock_guard lock(a.mutex);
    return a.stopping;
}

void remove_abandoned_archives(const fs::path& folder) {
    remove_abandoned(folder, PARTIAL_NAME);
}

std::expected<void, AppError> add_dir_to_zip(ZipWriter& writer, const fs::path& base,
                                             const fs::path& dir, const EntryOptions& options) {
    Walk walk;
    std::error_code ec;
    walk.never_inside.push_back(fs::canonical(base, ec));
    walk.files = fs::canonical(dir, ec);
    if (ec)
        walk.files.clear();
    TV_TRY(add_dir(writer, base, dir, options, walk));
    if (!walk.unreadable.empty())
        return std::unexpected(AppError::file(walk.unreadable.begin()->second));
    return {};
}

BackupSnapshot::BackupSnapshot(BackupSnapshot&& other) noexcept
    : path(std::exchange(other.path, {})),
      held(std::move(other.held)),
      stamp(std::move(other.stamp)),
      named(std::move(other.named)) {}

BackupSnapshot::~BackupSnapshot() {
    // Removed while still locked; the descriptor closes after.
    if (!path.empty())
        ::unlink(path.c_str());
}

std::expected<BackupSnapshot, AppError> take_backup_snapshot(state::AppState& state) {
    TV_TRY(still_going());
    const fs::path temp = tv_core::system_temp_dir();
    remove_abandoned(temp, SNAPSHOT_NAME);
    const std::string stamp = tv_core::timestamp::local_file_stamp(tv_core::timestamp::now());
    // SQLite fills the empty file it is given.
    Piece piece = TV_TRY(
        create_piece(temp, fmt::format("{}{}.{}-", SNAPSHOT_PREFIX, stamp, ::getpid()), ".db"));
    BackupSnapshot snapshot;
    snapshot.path = piece.path();
    snapshot.held = piece.release_fd();
    piece.keep();
    snapshot.stamp = stamp;
    // The paths are read in the same hold as the copy, so they are the copy's.
    auto conn = state.db.lock();
    TV_TRY(tv_db::vacuum_into(*conn, snapshot.path));
    snapshot.named = TV_TRY(tv_db::stored_file_paths(*conn));
    return snapshot;
}

std::expected<fs::path, AppError> write_snapshot_archive(state::AppState& state,
                                                         const BackupSnapshot& snapshot,
                                                         const fs::path& folder,
                                                         ArchiveNaming naming,
                                                         NamedFiles named_files) {
    TV_TRY(still_going());
    TV_TRY(make_folder(folder));
    remove_abandoned_archives(folder);
    const fs::path archive =
        folder / fmt::format("{}{}{}", ARCHIVE_PREFIX, snapshot.stamp, ARCHIVE_SUFFIX);

    Piece partial = TV_TRY(create_piece(folder,
                                        fmt::format(".{}{}{}.{}.partial-", ARCHIVE_PREFIX,
                                                    snapshot.stamp, ARCHIVE_SUFFIX, ::getpid()),
                                        ""));
    {
        ZipWriter writer = TV_TRY(ZipWriter::open(partial.path()));
        const EntryOptions options;
        TV_TRY(writer.add_bytes("manifest.json", manifest_text(), options));
        TV_TRY(writer.add_file(state::DATABASE_FILE, snapshot.path, options));
        const fs::path files = state.data_dir / state::FILES_DIR;
        std::error_code ec;
        Walk walk;
        walk.never_inside = {fs::canonical(state.data_dir.empty() ? "." : state.data_dir, ec),
                             fs::canonical(folder, ec)};
        walk.files = fs::canonical(files, ec);
        if (ec)
            walk.files.clear();
        TV_TRY(add_dir(writer, state.data_dir, files, options, walk));
        TV_TRY(require_every_file(state, snapshot, walk, named_files));
        // From here the archive is written out whole; a closing program waits for it.
        TV_TRY(still_going());
        TV_TRY(writer.finish());
    }
    const fs::path named = TV_TRY(sync_and_rename(partial.path(), archive, naming));
    partial.keep();
    return named;
}

std::expected<fs::path, AppError> write_backup_archive(state::AppState& state,
                                                       const fs::path& folder, ArchiveNaming naming,
                                                       NamedFiles named_files) {
    TV_TRY(still_going());
    // The folder first: one that cannot be made takes no snapshot.
    TV_TRY(make_folder(folder));
    const BackupSnapshot snapshot = TV_TRY(take_backup_snapshot(state));
    return write_snapshot_archive(state, snapshot, folder, naming, named_files);
}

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
        const std::uint64_t size =
            ::lstat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        found.push_back({name, path, size});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const BackupFileEntry& a, const BackupFileEntry& b) {
                         return written_order(a.name) > written_order(b.name);
                     });
    return found;
}

nlohmann::json to_json(const BackupFileEntry& entry) {
    return {{"name", tv_core::utf8_lossy(entry.name)},
            {"path", path_text(entry.path)},
            {"size", entry.size}};
}

void prune_backups(const fs::path& folder, std::uint64_t keep, const PruneGuard& guard) {
    struct Candidate {
        std::string name;
        fs::path path;
        FileId id;
    };
    std::vector<Candidate> candidates;
    for (const auto& entry : list_backup_files(folder)) {
        struct stat st {};
        if (!is_exact_archive_name(entry.name) || ::lstat(entry.path.c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        candidates.push_back({entry.name, entry.path, FileId{st.st_dev, st.st_ino}});
    }
    std::uint64_t kept = 0;
    const std::uint64_t to_keep = std::max<std::uint64_t>(keep, 1);
    // Names after the archive just written come from a clock that was ahead
    // then: they are kept without filling `keep`, or each new backup would
    // delete the one before it.
    // The spared archive is one of those kept.
    std::optional<std::string> written_name;
    for (const auto& c : candidates) {
        if (guard.written == c.id)
            written_name = written_order(c.name);
        if (guard.written == c.id || guard.spared == c.id)
            ++kept;
    }
    for (const auto& c : candidates) {
        if (guard.written == c.id || guard.spared == c.id ||
            (written_name && written_order(c.name) > *written_name))
            continue;
        if (kept < to_keep) {
            ++kept;
            continue;
        }
        ::unlink(c.path.c_str());
    }
}

std::expected<BackupInHand, AppError> begin_backup_now(state::AppState& state,
                                                       std::optional<std::string> folder) {
    BackupConfig config = state.db.run(load_backup_config);
    std::string target = folder && !folder->empty() ? *folder : config.folder;
    if (target.empty())
        return std::unexpected(AppError::message("Choose a folder for the backup"));
    DataFolderLock held = TV_TRY(lock_data_folder(state));
    TV_TRY(make_folder(target));
    BackupSnapshot snapshot = TV_TRY(take_backup_snapshot(state));
    return BackupInHand{std::move(held), std::move(snapshot), std::move(target), std::move(config)};
}

std::expected<std::string, AppError> finish_backup_now(state::AppState& state,
                                                       BackupInHand backup) {
    const BackupInHand in_hand = std::move(backup);
    auto serialised = lock_backups();
    const fs::path archive =
        TV_TRY(write_snapshot_archive(state, in_hand.snapshot, in_hand.target));
    if (in_hand.config.enabled && in_hand.target == in_hand.config.folder)
        prune_backups(in_hand.target, in_hand.config.keep,
                      PruneGuard{file_id(archive), std::nullopt});
    return path_text(archive);
}

std::expected<std::string, AppError> backup_now(state::AppState& state,
                                                std::optional<std::string> folder) {
    return finish_backup_now(state, TV_TRY(begin_backup_now(state, std::move(folder))));
}

std::expected<bool, tv_db::DbError> take_automatic_backup(state::AppState& state,
                                                          const BackupConfig& config,
                                                          const Clock& now) {
    std::optional<std::string> archive_path;
    std::optional<std::string> failure;
    {
        auto written = [&]() -> std::expected<fs::path, AppError> {
            const auto held = TV_TRY(lock_data_folder(state));
            auto serialised = lock_backups();
            const auto archive = TV_TRY(write_backup_archive(state, config.folder));
            prune_backups(config.folder, config.keep, PruneGuard{file_id(archive), std::nullopt});
            return archive;
        }();
        if (written) {
            archive_path = path_text(*written);
        } else {
            failure = written.error().display();
        }
    }
    // A backup the closing program stopped is no attempt: the next start takes it.
    if (!archive_path && backups_stopping())
        return false;
    const std::string finished = tv_core::timestamp::format_local(now());

    const auto record_outcome = [&](BackupConfig& current) {
        current.last_run_at = finished;
        if (archive_path) {
            current.last_path = archive_path;
            current.last_error.reset();
        } else {
            current.last_error = failure;
        }
    };
    TV_TRY(state.db.run(update_backup_config, record_outcome));
    return true;
}

}  // namespace services
