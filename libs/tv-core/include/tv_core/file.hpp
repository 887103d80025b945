#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The one descriptor owner, write loop and atomic replace: every writer of a
// file goes through these, so a short write, an interrupted call or a crash
// half way is handled in one place.
namespace tv_core {

// The system's temporary folder: TMPDIR when set, else /tmp. The one reader of
// TMPDIR, so every temporary file of the program lands where the user said.
[[nodiscard]] std::filesystem::path system_temp_dir();

// errno as an error code.
[[nodiscard]] std::error_code last_system_error();

// An open file descriptor, closed on every path out. A close that fails after
// writing can lose data, so a writer ends with close() and checks it.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(Fd&& other) noexcept;
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool is_open() const { return fd_ >= 0; }
    // Hands the descriptor to a new owner.
    [[nodiscard]] int release();
    [[nodiscard]] std::expected<void, std::error_code> close();

  private:
    int fd_ = -1;
};

// Writes every byte, going on after a short write and after a signal
// interrupted the call (EINTR).
[[nodiscard]] std::expected<void, std::error_code> write_all(int fd, std::string_view bytes);

// The names in the open folder `dir` but "." and "..", read whole before the
// caller changes any. `dir` stays the caller's and open: the listing reads a
// descriptor of its own.
[[nodiscard]] std::expected<std::vector<std::string>, std::error_code> folder_names(int dir);

// Brings the folder's entries (a name just created or renamed) to the disk.
// A file system that cannot sync a folder (EINVAL) is no error.
[[nodiscard]] std::expected<void, std::error_code> sync_folder(const std::filesystem::path& folder);

// Puts `bytes` in place of the file at `target`, or creates it, so that a
// reader or a crash sees either the old file whole or the new one whole: a
// private temporary file beside the target is written, given `mode`, synced,
// renamed over the target, and the folder is synced. On failure the target is
// as it was and the temporary file is gone.
[[nodiscard]] std::expected<void, std::error_code> replace_file(const std::filesystem::path& target,
                                                                std::string_view bytes,
                                                                unsigned mode = 0600);

}  // namespace tv_core
