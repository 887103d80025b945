#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"

namespace commands::system {

// Where an archive entry may land below the unpacking folder: its parts with
// "." dropped and ".." resolved; none for a name that is absolute, holds a NUL
// or climbs above the top at any point.
[[nodiscard]] std::optional<std::vector<std::string>> safe_relative_path(std::string_view name);

// Copies the files of `src` over `dst`, keeping files that only `dst` has.
// Each file is written beside its target and renamed over it, so a link at
// the target is replaced, never written through.
[[nodiscard]] std::expected<void, AppError> copy_dir_recursive(const std::filesystem::path& src,
                                                               const std::filesystem::path& dst);

// Writes a safety archive of the current data, then replaces the database and
// merges the files of the archive at `archive`. Returns the safety archive.
[[nodiscard]] std::expected<std::filesystem::path, AppError> restore_from_archive(
    state::AppState& state, const std::filesystem::path& archive);

// The command.
[[nodiscard]] std::expected<std::string, AppError> restore_backup(state::AppState& state,
                                                                  std::string path);

}  // namespace commands::system
