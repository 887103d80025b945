#include "tv_app/commands/core/files.hpp"

#include <cstdint>
#include <string_view>
#include <utility>

#include "tv_app/services/files.hpp"
#include "tv_core/base64.hpp"
#include "tv_core/try.hpp"
#include "tv_core/utf8.hpp"

namespace commands::core {

using services::data_file_path;
using services::file_extension;
using services::read_file_up_to;
using services::read_whole_file;
using services::write_whole_file;

namespace {

constexpr std::uintmax_t MAX_TEXT_FILE = 20 * 1024 * 1024;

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
    std::optional<std::string> read = TV_TRY(read_file_up_to(path, MAX_TEXT_FILE));
    if (!read)
        return std::unexpected(AppError::message("File is too large (max 20 MB)"));
    std::string bytes = std::move(*read);
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    if (tv_core::is_valid_utf8(bytes))
        return bytes;
    return latin1_to_utf8(bytes);
}

}  // namespace commands::core
