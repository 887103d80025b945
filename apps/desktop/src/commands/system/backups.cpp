/*
 * Joins the stored backup configuration with a listing of its folder for reading, and checks the
 * user's fields before merging them into the stored record on saving. An on-demand backup has two
 * halves: it begins on the calling thread, and finishes on a thread of its own when the invocation
 * can be answered later, otherwise in place.
 */
#include "tv_app/commands/system/backups.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "tv_app/services/backup.hpp"
#include "tv_app/services/workers.hpp"
#include "tv_core/counts.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"

namespace commands::system {

namespace {

using services::BackupConfig;

constexpr tv_core::counts::Range KEEP = tv_core::counts::UP_TO_365;

bool is_existing_folder(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

}  // namespace

nlohmann::json get_backup_config(state::AppState& state) {
    const BackupConfig config = state.db.run(services::load_backup_config);
    // Made as an array from the start, so an unset or empty folder gives [] and not null.
    nlohmann::json backups = nlohmann::json::array();
    if (!config.folder.empty())
        for (const auto& entry : services::list_backup_files(config.folder))
            backups.push_back(services::to_json(entry));
    // Built as a generic map: its keys, and the record's, come out in byte order.
    return {{"backups", std::move(backups)},
            {"config", nlohmann::json::parse(tv_core::json::to_text_replacing(config.to_json()))}};
}

Reply backup_now_apart(const Invocation& in) {
    auto args = detail::read_all<arg::state, arg::opt_string<"folder">>(in);
    if (!args)
        return Reply{false, std::move(args.error().text)};
    auto& [state, folder] = *args;
    auto begun = services::begin_backup_now(*state, std::move(folder));
    if (!begun)
        return Reply{false, begun.error().display()};
    // Shared, so that copies of the closure refer to one backup; finishing moves it out, so the
    // closure may run only once.
    auto in_hand = std::make_shared<services::BackupInHand>(std::move(*begun));
    const auto finish = [state, in_hand] {
        return detail::finish(services::finish_backup_now(*state, std::move(*in_hand)));
    };
    if (in.later == nullptr || !*in.later)
        return finish();
    ReplyFn send = std::exchange(*in.later, nullptr);
    try {
        // Both captures are copies: if the thread cannot start, the catch below still holds the
        // sender to put back and the closure to run.
        services::run_on_own_thread([finish, send] { send(finish()); });
    } catch (const std::system_error&) {
        // No thread to be had: the archive is written here, as before.
        *in.later = std::move(send);
        return finish();
    }
    return Reply{};
}

std::expected<void, AppError> save_backup_config(state::AppState& state, BackupConfig config) {
    if (config.enabled && !is_existing_folder(config.folder))
        return std::unexpected(
            AppError::message("Choose a folder that exists for scheduled backups"));
    // A count the form would not take is refused with its sentence, never changed in silence.
    if (config.keep < static_cast<std::uint64_t>(KEEP.min) ||
        config.keep > static_cast<std::uint64_t>(KEEP.max))
        return std::unexpected(AppError::message(KEEP.sentence()));
    // Takes the three fields from the record handed to the update, not from the form, so a form
    // filled before a scheduled run does not put back older values.
    const auto keep_schedulers_fields = [&config](BackupConfig& stored) {
        config.last_run_at = stored.last_run_at;
        config.last_path = stored.last_path;
        config.last_error = stored.last_error;
        stored = config;
    };
    TV_TRY(state.db.run(services::update_backup_config, keep_schedulers_fields));
    return {};
}

}  // namespace commands::system
