#pragma once

#include <expected>
#include <optional>
#include <string>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"

namespace commands::core {

// "data:{mime};base64,{bytes}" of a stored file; null when the path is refused.
[[nodiscard]] std::expected<std::optional<std::string>, AppError> read_file_data_url(
    state::AppState& state, std::string rel_path);

// The next two take a path the user chose in a save or open dialog: opening it
// is the job, so they are not confined to the data folder.
[[nodiscard]] std::expected<void, AppError> write_text_file(std::string path, std::string contents);
// The text of a file of at most 20 MiB: a UTF-8 byte-order mark dropped, and
// bytes that are not UTF-8 read as ISO-8859-1.
[[nodiscard]] std::expected<std::string, AppError> read_text_file(std::string path);

}  // namespace commands::core
