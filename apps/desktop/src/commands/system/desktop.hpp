#pragma once

#include <expected>
#include <memory>
#include <string>

#include "tv_app/app_error.hpp"
#include "tv_app/app_handle.hpp"
#include "tv_app/state.hpp"

namespace commands::system {

// Opens an https or mailto link in the desktop's default application.
[[nodiscard]] std::expected<void, AppError> open_url(AppHandle& app, std::string url);
// Shows an existing file or folder, links resolved, in the file manager.
[[nodiscard]] std::expected<void, AppError> reveal_path(AppHandle& app, std::string path);
[[nodiscard]] std::expected<void, AppError> open_data_folder(AppHandle& app,
                                                             state::AppState& state);

}  // namespace commands::system
