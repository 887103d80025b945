#pragma once

#include <expected>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/services/backup_config.hpp"
#include "tv_app/state.hpp"

// The backup commands of the settings screen.
namespace commands::system {

[[nodiscard]] nlohmann::json get_backup_config(state::AppState& state);
// The user's settings, with the scheduler's fields kept as stored.
[[nodiscard]] std::expected<void, AppError> save_backup_config(state::AppState& state,
                                                               services::BackupConfig config);

}  // namespace commands::system
