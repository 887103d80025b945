#include "tv_app/services/backup_config.hpp"

#include "tv_core/json_reader.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/settings.hpp"

namespace services {

namespace {

namespace json = tv_core::json;

// The exact text the reader's refusals name, so the dispatcher's message reads
// "expected struct BackupConfig".
const json::RecordReader<BackupConfig>& reader() {
    static const json::RecordReader<BackupConfig> r(
        "struct BackupConfig", {
                                   json::field("enabled", &BackupConfig::enabled),
                                   json::field("folder", &BackupConfig::folder),
                                   json::field("frequency", &BackupConfig::frequency),
                                   json::field("keep", &BackupConfig::keep),
                                   json::field("last_run_at", &BackupConfig::last_run_at),
                                   json::field("last_path", &BackupConfig::last_path),
                                   json::field("last_error", &BackupConfig::last_error),
                               });
    return r;
}

BackupConfig from_stored(const std::expected<std::optional<nlohmann::json>, tv_db::DbError>& read) {
    if (!read || !*read || !(*read)->is_object())
        return {};
    return BackupConfig::from_value(**read).value_or(BackupConfig{});
}

}  // namespace

std::expected<BackupConfig, tv_core::CoreError> BackupConfig::from_value(
    const nlohmann::json& value) {
    // Only an object is a record here; the reader's positional form is not.
    if (!value.is_object())
        return std::unexpected(json::invalid_type(value, "struct BackupConfig"));
    return reader().read(value);
}

nlohmann::ordered_json BackupConfig::to_json() const {
    auto text_or_null = [](const std::optional<std::string>& t) {
        return t ? nlohmann::ordered_json(*t) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["enabled"] = enabled;
    out["folder"] = folder;
    out["frequency"] = frequency;
    out["keep"] = keep;
    out["last_run_at"] = text_or_null(last_run_at);
    out["last_path"] = text_or_null(last_path);
    out["last_error"] = text_or_null(last_error);
    return out;
}

BackupConfig load_backup_config(tv_db::Connection& conn) {
    return from_stored(tv_db::settings::get(conn, 0, BACKUP_SETTING_KEY));
}

std::expected<void, tv_db::DbError> store_backup_config(tv_db::Connection& conn,
                                                        const BackupConfig& config) {
    // Paths that are not UTF-8 were made readable when recorded; replacing
    // again only guards the writer.
    const std::string text = tv_core::json::to_text_replacing(config.to_json());
    return tv_db::settings::upsert_text(conn, 0, BACKUP_SETTING_KEY, text);
}

std::expected<void, tv_db::DbError> update_backup_config(
    tv_db::Connection& conn, const std::function<void(BackupConfig&)>& change) {
    BackupConfig config = load_backup_config(conn);
    change(config);
    return store_backup_config(conn, config);
}

}  // namespace services
