#pragma once

#include <chrono>
#include <functional>

#include "tv_app/app_handle.hpp"
#include "tv_app/commands/system/backup_config.hpp"
#include "tv_core/timestamp.hpp"

namespace scheduler {

using Clock = std::function<tv_core::timestamp::Instant()>;

inline constexpr std::chrono::seconds DAILY_BACKUP_AFTER{82800};
inline constexpr std::chrono::seconds WEEKLY_BACKUP_AFTER{601200};

// Due without a readable time of the last attempt, with one in the future (a
// clock set back), or once the frequency's threshold has passed since it.
[[nodiscard]] bool backup_is_due(const commands::system::BackupConfig& config,
                                 tv_core::timestamp::Instant now);

// The scheduler's backup step: when backups are on and due, writes an archive
// into the folder, prunes it and records the outcome, then tells the page.
// Records only the three last_ fields, re-read under one lock hold, so
// settings saved meanwhile are kept.
void backup_if_due(AppHandle& app, const Clock& now = tv_core::timestamp::now);

}  // namespace scheduler
