/*
 * Reads, writes and copies files, and maps relative paths to places below the data folder. Both
 * public readers open through open_regular and collect bytes with read_at_most, so they share one
 * check of the file's type and one way of bounding the size. write_into_files adds folder creation
 * and cleanup around write_whole_file, while copy_into_files streams from one descriptor to
 * another. These two join `rel` as given, so a caller applies files_relative_path beforehand;
 * data_file_path applies it itself. No state is kept between calls.
 */
#include "tv_app/services/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "tv_app/state.hpp"
#include "tv_core/file.hpp"
#include "tv_core/text.hpp"
#include "tv_core/try.hpp"
#include "tv_core/utf8.hpp"

namespace services {

namespace {

using tv_core::Fd;
using tv_core::write_all;

std::error_code last_error() {
    return tv_core::last_system_error();
}

// Opens a file to read without waiting on it: O_NONBLOCK makes a named pipe
// with no writer open at once, and fstat on the descriptor tells what was
// opened, so nothing but a regular file is ever read.
std::expected<Fd, AppError> open_regular(const std::filesystem::path& path, struct stat& info) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return std::unexpected(AppError(last_error()));
    if (::fstat(fd.get(), &info) != 0)
        return std::unexpected(AppError(last_error()));
    if (!S_ISREG(info.st_mode))
        return std::unexpected(
            AppError::file(fmt::format("{} is not a regular file", path.string())));
    return fd;
}

// Reads until the end of the file or until `most` bytes are in.
std::expected<std::string, AppError> read_at_most(const Fd& fd, std::uintmax_t most) {
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < most) {
        // Asks for no more than is still allowed: with `most` at 70000, a full first read takes
        // 65536 bytes and the next asks for 4464.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uintmax_t>(sizeof buffer, most - bytes.size()));
        const ssize_t n = ::read(fd.get(), buffer, want);
        if (n < 0) {
            // A signal came before any byte was read, so repeating the call loses nothing.
            if (errno == EINTR)
                continue;
            return std::unexpected(AppError(last_error()));
        }
        // The file ended before `most`, which is no error: the caller gets the shorter text.
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace

std::expected<std::string, AppError> read_whole_file(const std::filesystem::path& path) {
    struct stat info {};
    const Fd fd = TV_TRY(open_regular(path, info));
    // The size was taken at opening, so bytes appended later are left out, and a file that reports
    // size 0 gives an empty string without a read.
    return read_at_most(fd, static_cast<std::uintmax_t>(info.st_size));
}

std::expected<std::optional<std::string>, AppError> read_file_up_to(
    const std::filesystem::path& path, std::uintmax_t limit) {
    struct stat info {};
    const Fd fd = TV_TRY(open_regular(path, info));
    // Whatever size the file reports: one byte past the limit shows it holds more.
    std::string bytes = TV_TRY(read_at_most(fd, limit + 1));
    // With a limit of 10, a file of 10 bytes is returned whole, while a longer one yields 11 bytes
    // here and gives none.
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

std::expected<void, std::error_code> write_whole_file(const std::filesystem::path& path,
                                                      std::string_view bytes, FileWrite how) {
    const int flags =
        // O_NONBLOCK: a named pipe that nobody reads fails at once instead of waiting.
        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK |
        (how.follow_links ? 0 : O_NOFOLLOW) | (how.only_new ? O_EXCL : 0);
    // The mode counts only when this call creates the file; one that exists keeps its permissions.
    Fd fd(::open(path.c_str(), flags, how.mode));
    if (fd.get() < 0)
        return std::unexpected(last_error());
    TV_TRY(write_all(fd.get(), bytes));
    // Closing can report a write error that showed up late, so its result is the result of the
    // whole write.
    return fd.close();
}

std::optional<std::string> file_extension(const std::filesystem::path& path) {
    // A leading '.' (".profile") starts a name, not an extension: extension() is empty then.
    const std::string ext = path.extension().string();
    if (ext.empty() || !tv_core::is_valid_utf8(ext))
        return std::nullopt;
    // Drops the dot: "Scan.PDF" gives "pdf", and "scan." gives an empty string, not none.
    return tv_core::fold_case(std::string_view(ext).substr(1));
}

std::expected<bool, AppError> copy_into_files(const std::filesystem::path& data_dir,
                                              const std::filesystem::path& source,
                                              const std::string& rel) {
    struct stat info {};
    // Opened before anything is created, so an unreadable source leaves no new folders or empty
    // target behind.
    const Fd from = TV_TRY(open_regular(source, info));
    const std::filesystem::path target = data_dir / state::FILES_DIR / rel;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec)
        return std::unexpected(AppError(ec));
    // O_EXCL tests for the name and creates the file in one step, so a file that appears in
    // between is not overwritten.
    Fd to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (to.get() < 0) {
        if (errno == EEXIST)
            return false;
        return std::unexpected(AppError(last_error()));
    }
    // Inside the lambda TV_TRY leaves only the lambda, so a failed read, write or close ends up in
    // `copied` and reaches the cleanup below.
    auto copied = [&]() -> std::expected<void, AppError> {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(from.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return std::unexpected(AppError(last_error()));
            if (n == 0)
                break;
            TV_TRY(write_all(to.get(), std::string_view(buffer, static_cast<std::size_t>(n))));
        }
        TV_TRY(to.close());
        return {};
    }();
    if (!copied) {
        // O_EXCL succeeded, so the partial file is this call's own. `ec` is ignored because the
        // copy's error is the one to report.
        std::filesystem::remove(target, ec);
        return std::unexpected(copied.error());
    }
    return true;
}

std::expected<void, AppError> write_into_files(const std::filesystem::path& data_dir,
                                               const std::string& rel, std::string_view bytes) {
    const std::filesystem::path target = data_dir / state::FILES_DIR / rel;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec)
        return std::unexpected(AppError(ec));
    if (auto written = write_whole_file(target, bytes); !written) {
        std::filesystem::remove(target, ec);
        return std::unexpected(AppError(written.error()));
    }
    return {};
}

std::optional<std::string> files_relative_path(std::string_view rel_path) {
    // A NUL would cut the path short once it is passed on as a C string. The search for ".." is by
    // text, so a name such as "a..b.pdf" is refused too.
    if (rel_path.empty() || rel_path.front() == '/' ||
        rel_path.find('\0') != std::string_view::npos ||
        rel_path.find("..") != std::string_view::npos)
        return std::nullopt;
    std::string spelling;
    std::string_view last;
    // `<=` gives a trailing '/' its own empty piece: for "a/" the second turn starts at 2, the
    // size, and sets `last` to "", which is refused after the loop.
    for (std::size_t start = 0; start <= rel_path.size();) {
        const std::size_t end = std::min(rel_path.find('/', start), rel_path.size());
        last = rel_path.substr(start, end - start);
        if (!last.empty() && last != ".") {
            if (!spelling.empty())
                spelling += '/';
            spelling += last;
        }
        start = end + 1;
    }
    // A last name that is empty or "." names a folder by its spelling alone.
    if (last.empty() || last == ".")
        return std::nullopt;
    return spelling;
}

std::optional<std::filesystem::path> data_file_path(const std::filesystem::path& data_dir,
                                                    std::string_view rel_path) {
    if (!files_relative_path(rel_path))
        return std::nullopt;
    // As spelled: the path appears in the reader's error texts.
    std::filesystem::path full = data_dir / state::FILES_DIR / std::filesystem::path(rel_path);
    struct stat info {};
    // Any failure of stat counts as naming nothing, not just a missing file. A folder passes here
    // and is turned away only when open_regular reads it.
    if (::stat(full.c_str(), &info) != 0)
        return std::nullopt;
    return full;
}

}  // namespace services
