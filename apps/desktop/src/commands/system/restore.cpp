/*
 * Replaces the program's data with that of a backup archive. The current data first goes into a
 * safety archive; the chosen archive is then unpacked into a fresh temporary folder, and only when
 * a database was found there is the live one replaced and the files folder merged. Entry names are
 * resolved as text and their folders opened one by one from a held descriptor, to keep each entry
 * below the unpacking folder. Old safety archives are pruned last.
 */
#include "tv_app/commands/system/restore.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <span>
#include <utility>

#include "tv_app/commands/system/archive.hpp"
#include "tv_app/commands/system/zip_archive.hpp"
#include "tv_core/try.hpp"
#include "tv_db/schema.hpp"
#include "tv_db/text.hpp"

namespace commands::system {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t SAFETY_ARCHIVES_KEPT = 5;

// Sole owner of a descriptor, with -1 for none; declaring the moves rules out copies, which would
// close the same number twice.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // The swap leaves the old descriptor with the source, which closes it when it goes: in
    // open_folders that is the parent folder, at the end of each round.
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }

  private:
    int fd_;
};

// write may take only part of the bytes, so the loop drops what was written and goes on: if 60 of
// 100 are taken, the next call gets the last 40.
std::expected<void, AppError> write_all(int fd, std::span<const char> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(AppError::from_errno(errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

// A private folder of our own, never one that already exists.
std::expected<fs::path, AppError> make_restore_dir() {
    const fs::path base = system_temp_dir();
    std::error_code ec;
    fs::create_directories(base, ec);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // mkdir both tests and claims the name, so two restores cannot share a folder; a name already
    // taken moves on to the next millisecond, up to 1000 names.
    for (int attempt = 0; attempt < 1000; ++attempt, ++ms) {
        const fs::path dir = base / ("tallyvane-restore-" + std::to_string(ms));
        if (::mkdir(dir.c_str(), 0700) == 0)
            return dir;
        if (errno != EEXIST)
            return std::unexpected(AppError::from_errno(errno));
    }
    return std::unexpected(AppError::from_errno(EEXIST));
}

class RemoveTreeOnExit {
  public:
    explicit RemoveTreeOnExit(fs::path path) : path_(std::move(path)) {}
    ~RemoveTreeOnExit() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    RemoveTreeOnExit(const RemoveTreeOnExit&) = delete;
    RemoveTreeOnExit& operator=(const RemoveTreeOnExit&) = delete;

  private:
    fs::path path_;
};

// Opens (creating where missing) each folder of `parts` below `top`, never
// through a link.
std::expected<Fd, AppError> open_folders(int top, std::span<const std::string> parts) {
    // A duplicate, so that closing it on the way down leaves the caller's descriptor open; with no
    // parts it is itself the result.
    Fd current(::dup(top));
    if (current.get() < 0)
        return std::unexpected(AppError::from_errno(errno));
    for (const auto& part : parts) {
        if (::mkdirat(current.get(), part.c_str(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(AppError::from_errno(errno));
        // One part at a time, because O_NOFOLLOW guards only the last part of a path; a file or
        // link standing where a folder is wanted fails here.
        Fd next(
            ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            return std::unexpected(AppError::from_errno(errno));
        current = std::move(next);
    }
    return current;
}

// Unpacks every entry below `top`; true when one of them was the database.
std::expected<bool, AppError> unpack(const ZipReader& reader, const fs::path& top) {
    Fd top_fd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (top_fd.get() < 0)
        return std::unexpected(AppError::from_errno(errno));
    bool found_database = false;
    for (std::uint64_t i = 0; i < reader.size(); ++i) {
        const ZipEntryInfo entry = TV_TRY(reader.entry(i));
        const auto parts = safe_relative_path(entry.name);
        if (!parts)
            continue;
        const bool folder = entry.name.ends_with('/') || entry.name.ends_with('\\');
        if (folder) {
            TV_TRY(open_folders(top_fd.get(), *parts));
            continue;
        }
        // A name such as a/.. resolves to no parts and has nothing to create.
        if (parts->empty())
            continue;
        const std::span<const std::string> all(*parts);
        const Fd parent = TV_TRY(open_folders(top_fd.get(), all.first(all.size() - 1)));
        // A repeated name replaces the earlier file, so the database checked is
        // the one copied.
        const Fd out(::openat(parent.get(), parts->back().c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (out.get() < 0)
            return std::unexpected(AppError::from_errno(errno));
        TV_TRY(reader.read(
            entry, [&out](std::span<const char> piece) { return write_all(out.get(), piece); }));
        // Only a database at the top counts; one of the same name inside a folder is unpacked but
        // not taken for it.
        if (parts->size() == 1 && parts->front() == state::DATABASE_FILE)
            found_database = true;
    }
    return found_database;
}

std::expected<void, AppError> copy_file_over(const fs::path& src, const fs::path& dst) {
    const Fd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return std::unexpected(AppError::from_errno(errno));
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return std::unexpected(AppError::from_errno(errno));
    // In the target's own folder, so the rename stays on one file system and swaps the file in
    // whole: a.pdf is first written as .a.pdf.restoring.
    const fs::path temp = dst.parent_path() / ("." + dst.filename().string() + ".restoring");
    ::unlink(temp.c_str());
    const Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return std::unexpected(AppError::from_errno(errno));
    // A closure, so that every failing return inside it reaches the one unlink of the temporary
    // file below.
    auto copied = [&]() -> std::expected<void, AppError> {
        std::vector<char> piece(64 * 1024);
        while (true) {
            const ssize_t n = ::read(in.get(), piece.data(), piece.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return std::unexpected(AppError::from_errno(errno));
            }
            if (n == 0)
                break;
            TV_TRY(write_all(out.get(),
                             std::span<const char>(piece.data(), static_cast<std::size_t>(n))));
        }
        // Set before the rename, so the target never appears with the provisional 0600.
        if (::fchmod(out.get(), st.st_mode & 07777) != 0)
            return std::unexpected(AppError::from_errno(errno));
        if (::rename(temp.c_str(), dst.c_str()) != 0)
            return std::unexpected(AppError::from_errno(errno));
        return {};
    }();
    if (!copied)
        ::unlink(temp.c_str());
    return copied;
}

}  // namespace

// Resolves the name as text, without touching the disk: a/./b/../c gives a and c, while a/../../b
// is refused because the second .. finds nothing left to drop. An empty name gives an empty list,
// not none.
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

std::expected<void, AppError> copy_dir_recursive(const fs::path& src, const fs::path& dst) {
    std::error_code ec;
    fs::create_directories(dst, ec);
    if (ec)
        return std::unexpected(AppError(ec));
    fs::directory_iterator it(src, ec);
    if (ec)
        return std::unexpected(AppError(ec));
    // A failed increment makes the iterator the end one, so only the check after the loop tells an
    // error from a finished listing.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path target = dst / it->path().filename();
        if (fs::is_directory(it->path(), ec)) {
            TV_TRY(copy_dir_recursive(it->path(), target));
        } else {
            TV_TRY(copy_file_over(it->path(), target));
        }
    }
    if (ec)
        return std::unexpected(AppError(ec));
    return {};
}

std::expected<fs::path, AppError> restore_from_archive(state::AppState& state,
                                                       const fs::path& archive) {
    auto serialised = lock_backups();
    const fs::path safety_folder = state.data_dir / "safety-backups";
    // Written before the chosen archive is even opened: if this fails, the restore stops with the
    // live data not yet replaced.
    const fs::path safety = TV_TRY(write_backup_archive(state, safety_folder));

    const ZipReader reader = TV_TRY(ZipReader::open(archive));
    const fs::path unpacked = TV_TRY(make_restore_dir());
    {
        const RemoveTreeOnExit cleanup(unpacked);
        // Everything is unpacked before live data changes, so an unreadable entry or a missing
        // database ends the restore here.
        if (!TV_TRY(unpack(reader, unpacked)))
            return std::unexpected(AppError::message("This file is not a Tallyvane backup"));
        TV_TRY(tv_db::restore_from_file(state.db, unpacked / state::DATABASE_FILE));
        const fs::path files = unpacked / state::FILES_DIR;
        // An archive without a files folder is accepted; the present files then stay as they are.
        if (fs::exists(fs::symlink_status(files)))
            TV_TRY(copy_dir_recursive(files, state.data_dir / state::FILES_DIR));
    }
    // Only once everything is in place, and never the archive just restored.
    prune_backups(safety_folder, SAFETY_ARCHIVES_KEPT,
                  PruneGuard{file_id(safety), file_id(archive)});
    return safety;
}

std::expected<std::string, AppError> restore_backup(state::AppState& state, std::string path) {
    const fs::path safety = TV_TRY(restore_from_archive(state, path));
    return tv_db::utf8_lossy(safety.string());
}

}  // namespace commands::system
