/*
 * Reads, saves and tries out one business's SMTP settings. A password can sit in the secret store,
 * in the shared state's transient map or in a fallback setting, and saving or clearing one brings
 * all three into line. Saving checks and stores the settings first and only then touches the
 * password. Testing works with the values as edited and stores nothing.
 */
#include "tv_app/commands/output/smtp.hpp"

#include <utility>

#include "tv_app/services/secret_store.hpp"
#include "tv_app/services/smtp_settings.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/references.hpp"
#include "tv_db/settings.hpp"
#include "tv_mail/smtp.hpp"

namespace commands::output {

namespace {

using nlohmann::json;

using services::load_smtp_password;
using services::smtp_password_entry;

std::expected<void, AppError> forget_fallback(state::AppState& state, std::int64_t business_id) {
    TV_TRY(
        state.db.run(tv_db::settings::remove, business_id, services::SMTP_PASSWORD_FALLBACK_KEY));
    return {};
}

}  // namespace

std::expected<SmtpAnswer, AppError> get_smtp(state::AppState& state, std::int64_t business_id) {
    auto config = TV_TRY(state.db.run(services::load_smtp_config, business_id));
    // The password is loaded only to see whether it is empty, and just that flag enters the
    // answer.
    const bool has_password = !load_smtp_password(state, business_id).empty();
    return SmtpAnswer{std::move(config), has_password};
}

std::expected<json, AppError> save_smtp(state::AppState& state, std::int64_t business_id,
                                        tv_mail::SmtpConfig config,
                                        std::optional<std::string> password) {
    // Checked before anything is written, so a rejected address leaves the stored settings as they
    // were.
    if (config.from_email.find('@') == std::string::npos)
        return std::unexpected(AppError::message("Enter the email address you send from"));
    const std::string text = TV_TRY(tv_core::json::to_text(config.to_json()));
    // No foreign key holds a setting to its business.
    TV_TRY(state.db.run(tv_db::references::require_business, business_id));
    TV_TRY(
        state.db.run(tv_db::settings::upsert_text, business_id, services::SMTP_SETTING_KEY, text));
    // No password at all leaves the kept one alone, unlike an empty one, which removes it below.
    if (!password)
        return json{{"stored_in_keychain", true}};

    auto entry = smtp_password_entry(business_id);
    // An empty password clears the secret store entry, the fallback setting and the transient map.
    // The reply's flag then tells whether the store entry could be obtained.
    if (password->empty()) {
        if (entry)
            tv_core::ignore_result(entry->delete_credential());  // the store's own business
        TV_TRY(forget_fallback(state, business_id));
        state.transient_smtp_passwords.erase(business_id);
        return json{{"stored_in_keychain", entry.has_value()}};
    }
    // A missing entry and a refused write both give false, which sends the password to the
    // transient map instead.
    const bool stored = entry && entry->set_password(*password);
    // Either way no older password may come back after a restart.
    TV_TRY(forget_fallback(state, business_id));
    // A password the store took must not leave an earlier transient one behind. Otherwise the new
    // one is kept in memory, and it can be moved because set_password has already read it.
    if (stored)
        state.transient_smtp_passwords.erase(business_id);
    else
        state.transient_smtp_passwords.put(business_id, std::move(*password));
    return json{{"stored_in_keychain", stored}};
}

std::expected<void, AppError> test_smtp(state::AppState& state, std::int64_t business_id,
                                        tv_mail::SmtpConfig config,
                                        std::optional<std::string> password,
                                        std::optional<std::string> send_to) {
    // A typed password wins; an absent or empty one falls back to the kept one, so settings can be
    // tested without typing it again.
    const std::string used = password && !password->empty()
                                 ? std::move(*password)
                                 : load_smtp_password(state, business_id);
    // A failed connection test returns here, so no message is attempted with settings that do not
    // work.
    TV_TRY(tv_mail::test_smtp_connection(config, used));
    if (!send_to || send_to->find('@') == std::string::npos)
        return {};
    const tv_mail::OutgoingEmail message{
        {std::move(*send_to)},
        {},
        "Tallyvane test email",
        "Your email settings work. Invoices you send from Tallyvane will come from this address.",
        {}};
    TV_TRY(tv_mail::send_email(config, used, message));
    return {};
}

}  // namespace commands::output
