#include "tv_app/scheduler/backup_step.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include "tv_app/commands/system/archive.hpp"
#include "tv_core/text.hpp"
#include "tv_core/try.hpp"
#include "tv_core/utf8.hpp"

namespace scheduler {

namespace {

using commands::system::BackupConfig;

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
    const auto threshold = config.frequency == "weekly" ? WEEKLY_BACKUP_AFTER : DAILY_BACKUP_AFTER;
    return now - *last >= threshold;
}

void backup_if_due(AppHandle& app, const Clock& now) {
    // The scheduler starts only once the state is registered.
    const std::shared_ptr<state::AppState> state = app.app_state();
    if (!state)
        return;
    const BackupConfig config = state->db.run(commands::system::load_backup_config);
    if (!config.enabled || config.folder.empty() || !backup_is_due(config, now()))
        return;

    std::optional<std::string> archive_path;
    std::optional<std::string> failure;
    {
        auto written = [&]() -> std::expected<std::filesystem::path, AppError> {
            const auto held = TV_TRY(commands::system::lock_data_folder(*state));
            auto serialised = commands::system::lock_backups();
            const auto archive =
                TV_TRY(commands::system::write_backup_archive(*state, config.folder));
            commands::system::prune_backups(
                config.folder, config.keep,
                commands::system::PruneGuard{commands::system::file_id(archive), std::nullopt});
            return archive;
        }();
        if (written) {
            archive_path = tv_core::utf8_lossy(written->string());
        } else {
            failure = written.error().display();
        }
    }
    // A backup the closing program stopped is no attempt: the next start takes it.
    if (!archive_path && commands::system::backups_stopping())
        return;
    const std::string finished = tv_core::timestamp::format_local(now());

    const auto record_outcome = [&](BackupConfig& current) {
        current.last_run_at = finished;
        if (archive_path) {
            current.last_path = archive_path;
            current.last_error.reset();
        } else {
            current.last_error = failure;
        }
    };
    auto stored = state->db.run(commands::system::update_backup_config, record_outcome);
    if (!stored) {
        report_failure(stored.error().text());
        return;
    }
    app.emit("backup-completed", nullptr);
}

}  // namespace scheduler
