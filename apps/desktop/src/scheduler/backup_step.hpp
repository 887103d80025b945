#pragma once

#include <chrono>

#include "tv_app/app_handle.hpp"
#include "tv_app/services/backup.hpp"
#include "tv_app/services/backup_config.hpp"
#include "tv_core/timestamp.hpp"

namespace scheduler {

using services::Clock;

inline constexpr std::chrono::seconds DAILY_BACKUP_AFTER{82800};
inline constexpr std::chrono::seconds WEEKLY_BACKUP_AFTER{601200};

// Due without a readable time of the last attempt, with one in the future (a
// clock set back), or once the frequency's threshold has passed since it.
[[nodiscard]] bool backup_is_due(const services::BackupConfig& config,
                                 tv_core::timestamp::Instant now);

// The scheduler's backup step: when backups are on and due, takes the
// automatic backup (services::take_automatic_backup), then tells the page.
void backup_if_due(AppHandle& app, const Clock& now = tv_core::timestamp::now);

}  // namespace scheduler
