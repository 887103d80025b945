#include "tv_app/commands/core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "tv_core/base64.hpp"
#include "tv_core/try.hpp"
#include "tv_db/text.hpp"

namespace commands::core {

namespace {

constexpr std::uintmax_t MAX_TEXT_FILE = 20 * 1024 * 1024;

std::error_code last_error() {
    return {errno, std::system_category()};
}

// Closes on every path out; a close failure after writing is reported separately.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    std::expected<void, std::error_code> close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            return std::unexpected(last_error());
        return {};
    }

  private:
    int fd_;
};

}  // namespace

std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::unexpected(last_error());
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(last_error());
        }
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

std::expected<void, std::error_code> write_whole_file(const std::filesystem::path& path,
                                                      std::string_view bytes, FileWrite how) {
    const int flags =
        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (how.follow_links ? 0 : O_NOFOLLOW);
    Fd fd(::open(path.c_str(), flags, how.mode));
    if (fd.get() < 0)
        return std::unexpected(last_error());
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(last_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return fd.close();
}

namespace {

std::string_view mime_type(std::string_view ext) {
    struct Row {
        std::string_view ext;
        std::string_view mime;
    };
    static constexpr Row TYPES[] = {
        {"png", "image/png"},       {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
        {"svg", "image/svg+xml"},   {"gif", "image/gif"},  {"webp", "image/webp"},
        {"pdf", "application/pdf"},
    };
    for (const Row& row : TYPES)
        if (row.ext == ext)
            return row.mime;
    return "application/octet-stream";
}

// Each byte as the code point of the same number, in UTF-8.
std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> file_extension(const std::filesystem::path& path) {
    // A leading '.' (".profile") starts a name, not an extension: extension() is empty then.
    const std::string ext = path.extension().string();
    if (ext.empty() || !tv_db::is_valid_utf8(ext))
        return std::nullopt;
    return tv_db::fold_case(std::string_view(ext).substr(1));
}

std::expected<void, std::error_code> copy_into_files(const std::filesystem::path& data_dir,
                                                     const std::filesystem::path& source,
                                                     const std::string& rel, WhenTaken when_taken) {
    const std::filesystem::path target = data_dir / state::FILES_DIR / rel;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec)
        return std::unexpected(ec);
    std::filesystem::copy_file(source, target,
                               when_taken == WhenTaken::replace
                                   ? std::filesystem::copy_options::overwrite_existing
                                   : std::filesystem::copy_options::none,
                               ec);
    if (ec)
        return std::unexpected(ec);
    return {};
}

std::optional<std::filesystem::path> data_file_path(const std::filesystem::path& data_dir,
                                                    std::string_view rel_path) {
    if (rel_path.empty() || rel_path.find("..") != std::string_view::npos)
        return std::nullopt;
    const std::filesystem::path rel(rel_path);
    if (rel.has_root_path())
        return std::nullopt;
    std::filesystem::path full = data_dir / state::FILES_DIR / rel;
    struct stat info {};
    if (::stat(full.c_str(), &info) != 0)
        return std::nullopt;
    return full;
}

std::expected<std::optional<std::string>, AppError> read_file_data_url(state::AppState& state,
                                                                       std::string rel_path) {
    const auto path = data_file_path(state.data_dir, rel_path);
    if (!path)
        return std::nullopt;
    const std::string bytes = TV_TRY(read_whole_file(*path));
    const std::string ext = file_extension(*path).value_or("");
    return "data:" + std::string(mime_type(ext)) + ";base64," + tv_core::base64(bytes);
}

std::expected<void, AppError> write_text_file(std::string path, std::string contents) {
    TV_TRY(write_whole_file(path, contents));
    return {};
}

std::expected<std::string, AppError> read_text_file(std::string path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::unexpected(AppError(last_error()));
    if (static_cast<std::uintmax_t>(info.st_size) > MAX_TEXT_FILE)
        return std::unexpected(AppError::message("File is too large (max 20 MB)"));
    std::string bytes = TV_TRY(read_whole_file(path));
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    if (tv_db::is_valid_utf8(bytes))
        return bytes;
    return latin1_to_utf8(bytes);
}

}  // namespace commands::core
