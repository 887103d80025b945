/*
 * Reads a business's mail settings and finds its password by trying three sources in order, the
 * first answer winning.
 */
#include "tv_app/services/smtp_settings.hpp"

#include <utility>

#include "tv_app/services/secret_store.hpp"
#include "tv_core/try.hpp"
#include "tv_db/settings.hpp"

namespace services {

std::expected<std::optional<tv_mail::SmtpConfig>, tv_db::DbError> load_smtp_config(
    tv_db::Connection& conn, std::int64_t business_id) {
    const auto text = TV_TRY(tv_db::settings::get_text(conn, business_id, SMTP_SETTING_KEY));
    if (!text)
        return std::nullopt;
    return tv_mail::SmtpConfig::from_text(*text);
}

std::string load_smtp_password(state::AppState& state, std::int64_t business_id) {
    if (auto entry = smtp_password_entry(business_id)) {
        // An empty stored password is still an answer and ends the search; only an absent one
        // moves on.
        if (auto password = entry->get_password())
            return std::move(*password);
    }
    if (auto password = state.transient_smtp_passwords.find(business_id))
        return std::move(*password);
    // A failed read, a missing setting and a value that is not a string all fall through to the
    // empty text.
    if (auto stored = state.db.run(tv_db::settings::get, business_id, SMTP_PASSWORD_FALLBACK_KEY);
        stored && *stored && (*stored)->is_string())
        return (*stored)->get<std::string>();
    return {};
}

}  // namespace services
