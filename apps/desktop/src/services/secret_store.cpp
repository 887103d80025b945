/*
 * Looks up, stores and clears one SMTP password per business through the libsecret table.
 * smtp_password_entry first checks that the service answers and then hands out a SecretEntry,
 * which holds only the user name. Its methods find the item by the same two attributes, service
 * and username, so these must agree in all three calls.
 */
#include "tv_app/services/secret_store.hpp"

#include <memory>

#include "tv_app/services/secret_library.hpp"
#include "tv_identity/identity.hpp"

namespace services {

namespace {

const SecretSchema* password_schema() {
    // The schema name and both attributes take part in matching, so changing one would leave
    // passwords already stored unfound. The entry with a null name ends the attribute list.
    static const SecretSchema schema = {"app.tallyvane.desktop.SmtpPassword",
                                        SECRET_SCHEMA_NONE,
                                        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

const std::string& service_name() {
    static const std::string service(identity::APP_IDENTIFIER);
    return service;
}

// Lets a unique_ptr own a GError; the deleter does not run for null, which g_error_free would not
// accept.
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorDeleter>;

}  // namespace

std::optional<std::string> SecretEntry::get_password() const {
    GError* raw = nullptr;
    // Attributes go in as name and value pairs, and the last nullptr ends the variable argument
    // list; without it the call would read past its arguments.
    gchar* secret = libsecret().password_lookup_sync(password_schema(), nullptr, &raw, "service",
                                                     service_name().c_str(), "username",
                                                     user_.c_str(), nullptr);
    Error error(raw);
    if (error || secret == nullptr)
        return std::nullopt;
    // Copied first, because the next call frees the buffer.
    std::string password(secret);
    libsecret().password_free(secret);  // wipes the store's copy
    return password;
}

bool SecretEntry::set_password(const std::string& password) const {
    GError* raw = nullptr;
    const std::string label = "Tallyvane SMTP password (" + user_ + ")";
    const gboolean stored = libsecret().password_store_sync(
        password_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr,
        &raw, "service", service_name().c_str(), "username", user_.c_str(), nullptr);
    Error error(raw);
    return stored && !error;
}

bool SecretEntry::delete_credential() const {
    GError* raw = nullptr;
    libsecret().password_clear_sync(password_schema(), nullptr, &raw, "service",
                                    service_name().c_str(), "username", user_.c_str(), nullptr);
    // Clearing returns FALSE without an error when nothing matched, so only the error tells a
    // failure from an absent password.
    Error error(raw);
    return !error;
}

std::expected<SecretEntry, std::string> smtp_password_entry(std::int64_t business_id) {
    GError* raw = nullptr;
    // Opening a session makes the service answer: a bus without it, or no bus, fails here.
    SecretService* service =
        libsecret().service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
    Error error(raw);
    if (service == nullptr || error)
        return std::unexpected(error ? std::string(error->message)
                                     : std::string("no Secret Service"));
    // The service was needed only as a probe; the reference is dropped and the password calls are
    // not given it. Business 7 gets the user "smtp-7".
    g_object_unref(service);
    return SecretEntry("smtp-" + std::to_string(business_id));
}

}  // namespace services
