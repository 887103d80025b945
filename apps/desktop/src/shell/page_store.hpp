#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "tv_config/page_files.hpp"

namespace shell {

// The embedded file for a request path; "/" is the entry document. Null when the
// page has no such file.
[[nodiscard]] const config::PageFile* find_page_file(std::span<const config::PageFile> files,
                                                     std::string_view path);

// The file's bytes as the page build wrote them.
[[nodiscard]] std::expected<std::string, std::string> decompress(const config::PageFile& file);

}  // namespace shell
