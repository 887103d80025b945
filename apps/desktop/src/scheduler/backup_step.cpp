/*
 * Checks whether the automatic backup is due, has it taken, and tells the page once the outcome is
 * recorded.
 */
#include "tv_app/scheduler/backup_step.hpp"

#include <cstdio>
#include <string>

namespace scheduler {

namespace {

using services::BackupConfig;

void report_failure(const std::string& text) {
    std::fprintf(stderr, "backup job failed: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace

bool backup_is_due(const BackupConfig& config, tv_core::timestamp::Instant now) {
    if (!config.last_run_at)
        return true;
    const auto last = tv_core::timestamp::parse(*config.last_run_at);
    if (!last || *last > now)
        return true;
    // Anything but "weekly" counts as daily: 82800 s is 23 hours, so a run at 10:00 is due again
    // from 09:00 the next day.
    const auto threshold = config.frequency == "weekly" ? WEEKLY_BACKUP_AFTER : DAILY_BACKUP_AFTER;
    return now - *last >= threshold;
}

void backup_if_due(AppHandle& app, const Clock& now) {
    // The scheduler starts only once the state is registered.
    const std::shared_ptr<state::AppState> state = app.app_state();
    if (!state)
        return;
    const BackupConfig config = state->db.run(services::load_backup_config);
    if (!config.enabled || config.folder.empty() || !backup_is_due(config, now()))
        return;
    auto recorded = services::take_automatic_backup(*state, config, now);
    // The error is a failure to record the outcome; a failed archive goes into last_error and
    // still gives true.
    if (!recorded) {
        report_failure(recorded.error().text());
        return;
    }
    // False when the closing program stopped the backup: nothing was recorded.
    if (*recorded)
        app.emit("backup-completed", nullptr);
}

}  // namespace scheduler
