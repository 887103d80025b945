#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "tv_app/app_error.hpp"

// Files under the data folder and the reading and writing every file goes
// through.
namespace services {

// The one rule for a path below the data folder's files/: a logo or receipt
// path stored or sent by the page, or a file a backup brings back. It is names
// joined by '/', none of which can climb out of files/. Returns its one
// spelling, with empty and "." names dropped ("receipts//a.pdf" and
// "./receipts/./a.pdf" are "receipts/a.pdf"); none when it is empty or
// absolute, holds ".." anywhere or a NUL, or ends in '/' or "/.". A backslash
// is a character of a name, as the file system has it: a copied receipt keeps
// its source's extension, whatever that holds.
[[nodiscard]] std::optional<std::string> files_relative_path(std::string_view rel_path);

// The file or folder under files/ that a path taking files_relative_path names,
// or none when the path is refused or names nothing.
[[nodiscard]] std::optional<std::filesystem::path> data_file_path(
    const std::filesystem::path& data_dir, std::string_view rel_path);

// The lower-cased text after the last '.' of the file name; none when the name
// has no '.' but a leading one, or when that text is not UTF-8.
[[nodiscard]] std::optional<std::string> file_extension(const std::filesystem::path& path);

// Copies a regular file the user chose to files/{rel} under the data folder,
// creating the folders on the way. True when copied; a file already under the
// name stays and the result is false.
[[nodiscard]] std::expected<bool, AppError> copy_into_files(const std::filesystem::path& data_dir,
                                                            const std::filesystem::path& source,
                                                            const std::string& rel);

// Writes `bytes` to files/{rel} under the data folder, creating the folders on
// the way and replacing a file already under the name: the bytes a caller has
// checked are the ones stored, whatever the source became since.
[[nodiscard]] std::expected<void, AppError> write_into_files(const std::filesystem::path& data_dir,
                                                             const std::string& rel,
                                                             std::string_view bytes);

// Every reader of a file goes through these two. Only a regular file is read:
// it is opened without blocking, so a named pipe or a device fails at once
// with "File error: {path} is not a regular file".
// The whole file as big as it was when opened.
[[nodiscard]] std::expected<std::string, AppError> read_whole_file(
    const std::filesystem::path& path);
// At most `limit` bytes, whatever size the file reports: none when it holds more.
[[nodiscard]] std::expected<std::optional<std::string>, AppError> read_file_up_to(
    const std::filesystem::path& path, std::uintmax_t limit);

// How write_whole_file creates its file.
struct FileWrite {
    unsigned mode = 0666;  // before the process's file-creation mask
    bool follow_links = true;
    bool only_new = false;  // fail when the name exists (O_EXCL): never into another's file
};

// Creates the file or truncates it, then writes all of the bytes.
[[nodiscard]] std::expected<void, std::error_code> write_whole_file(
    const std::filesystem::path& path, std::string_view bytes, FileWrite how = {});

}  // namespace services
