#include "tv_app/services/backup_config.hpp"

#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/settings.hpp"

namespace services {

namespace {

namespace json = tv_core::json;

// Its refusals name "struct BackupConfig", as the dispatcher's message reads.
const json::RecordReader<BackupConfig>& reader() {
    static const json::RecordReader<BackupConfig> r = json::fields_reader<BackupConfig>();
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
        return std::unexpected(json::invalid_type(value, json::struct_name<BackupConfig>()));
    return reader().read(value);
}

nlohmann::ordered_json BackupConfig::to_json() const {
    return json::fields_to_json(*this);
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
