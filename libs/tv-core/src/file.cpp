/*
 * Wraps POSIX file calls so that failures come back as std::error_code values and an Fd closes the
 * descriptor it owns. To replace a file, the bytes go to a temporary file, which is synced and
 * renamed over the target before the folder is synced too, so opening the target finds either the
 * old content or the new. Errors travel through errno, which must be read before another call can
 * change it.
 */
#include "tv_core/file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "tv_core/try.hpp"

namespace tv_core {

std::filesystem::path system_temp_dir() {
    // An empty TMPDIR counts as unset.
    const char* tmp = std::getenv("TMPDIR");
    return (tmp && *tmp) ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
}

std::error_code last_system_error() {
    return {errno, std::system_category()};
}

Fd::Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Fd& Fd::operator=(Fd&& other) noexcept {
    // Without this check a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0)
        ::close(fd_);
}

// The caller must close the returned descriptor, since the destructor now sees -1 and does
// nothing.
int Fd::release() {
    return std::exchange(fd_, -1);
}

std::expected<void, std::error_code> Fd::close() {
    // Closed even when close fails: retrying could close a descriptor that
    // another thread has opened since.
    if (::close(std::exchange(fd_, -1)) != 0)
        return std::unexpected(last_system_error());
    return {};
}

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(last_system_error());
        }
        // A write may take only part of the bytes: after 4 of 10, the loop goes on with the other
        // 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<std::vector<std::string>, std::error_code> folder_names(int dir) {
    Fd own(::dup(dir));
    if (!own.is_open())
        return std::unexpected(last_system_error());
    DIR* listing = ::fdopendir(own.get());
    if (listing == nullptr)
        return std::unexpected(last_system_error());
    // The listing owns the descriptor from here on, and closes it.
    ignore_result(own.release());
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
    // A duplicate shares the caller's place in the folder, which an earlier
    // listing may have left at its end.
    ::rewinddir(listing);
    std::vector<std::string> names;
    while (true) {
        // readdir returns null both at the end and on failure, and only errno tells them apart, so
        // it is cleared before each call.
        errno = 0;
        const dirent* found = ::readdir(listing);
        if (found == nullptr) {
            if (errno != 0)
                return std::unexpected(last_system_error());
            return names;
        }
        const std::string_view name = found->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
}

std::expected<void, std::error_code> sync_folder(const std::filesystem::path& folder) {
    // A bare file name has an empty parent path, which stands for the current folder.
    Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.is_open())
        return std::unexpected(last_system_error());
    // EINVAL means that this kind of descriptor cannot be synced, which is not counted as a
    // failure.
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        return std::unexpected(last_system_error());
    return fd.close();
}

namespace {

std::expected<void, std::error_code> write_synced(Fd fd, std::string_view bytes, unsigned mode) {
    // mkostemp creates the file with mode 0600; fchmod sets the wanted mode exactly, unaffected by
    // the umask.
    if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0)
        return std::unexpected(last_system_error());
    TV_TRY(write_all(fd.get(), bytes));
    // The bytes must reach the disk before the rename, or a crash could leave the target name on
    // incomplete content.
    if (::fsync(fd.get()) != 0)
        return std::unexpected(last_system_error());
    return fd.close();
}

}  // namespace

std::expected<void, std::error_code> replace_file(const std::filesystem::path& target,
                                                  std::string_view bytes, unsigned mode) {
    const std::filesystem::path folder = target.parent_path();
    // Beside the target, so the rename stays on one file system; mkostemp never
    // opens a name that exists, nor follows a link planted under it.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkostemp writes the chosen name into temp itself, which the rename and the unlink below rely
    // on.
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.is_open())
        return std::unexpected(last_system_error());
    auto replaced = [&]() -> std::expected<void, std::error_code> {
        TV_TRY(write_synced(std::move(fd), bytes, mode));
        if (::rename(temp.c_str(), target.c_str()) != 0)
            return std::unexpected(last_system_error());
        return {};
    }();
    if (!replaced) {
        ::unlink(temp.c_str());
        return replaced;
    }
    // An error from here comes after the rename, so the target already has the new bytes.
    return sync_folder(folder);
}

}  // namespace tv_core
