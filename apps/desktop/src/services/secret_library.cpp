// libsecret, loaded the first time a password is stored or read: with GIO
// and libgcrypt it would cost every command its loading at start. Each
// function forwards to libsecret's own; the ones that take their attributes
// as arguments build them as libsecret itself does and call its table form.
#include <libsecret/secret.h>

#include <cstdarg>

#include "tv_core/shared_library.hpp"

namespace {

tv_core::SharedLibrary& secret_library() {
    static tv_core::SharedLibrary library("libsecret-1.so.0");
    return library;
}

#define TV_SECRET_FORWARD(name) \
    static auto* const real = secret_library().function<decltype(::name)>(#name)

// The attributes after the last named argument, or nullptr when they do not
// fit the schema (libsecret has warned) or the library is missing.
GHashTable* attributes_of(const SecretSchema* schema, va_list args) {
    TV_SECRET_FORWARD(secret_attributes_buildv);
    return real != nullptr ? real(schema, args) : nullptr;
}

}  // namespace

extern "C" {

SecretService* secret_service_get_sync(SecretServiceFlags flags, GCancellable* cancellable,
                                       GError** error) {
    TV_SECRET_FORWARD(secret_service_get_sync);
    return real != nullptr ? real(flags, cancellable, error) : nullptr;
}

gchar* secret_password_lookup_sync(const SecretSchema* schema, GCancellable* cancellable,
                                   GError** error, ...) {
    TV_SECRET_FORWARD(secret_password_lookupv_sync);
    va_list args;
    va_start(args, error);
    GHashTable* attributes = attributes_of(schema, args);
    va_end(args);
    if (attributes == nullptr || real == nullptr)
        return nullptr;
    gchar* password = real(schema, attributes, cancellable, error);
    g_hash_table_unref(attributes);
    return password;
}

gboolean secret_password_store_sync(const SecretSchema* schema, const gchar* collection,
                                    const gchar* label, const gchar* password,
                                    GCancellable* cancellable, GError** error, ...) {
    TV_SECRET_FORWARD(secret_password_storev_sync);
    va_list args;
    va_start(args, error);
    GHashTable* attributes = attributes_of(schema, args);
    va_end(args);
    if (attributes == nullptr || real == nullptr)
        return FALSE;
    const gboolean stored =
        real(schema, attributes, collection, label, password, cancellable, error);
    g_hash_table_unref(attributes);
    return stored;
}

gboolean secret_password_clear_sync(const SecretSchema* schema, GCancellable* cancellable,
                                    GError** error, ...) {
    TV_SECRET_FORWARD(secret_password_clearv_sync);
    va_list args;
    va_start(args, error);
    GHashTable* attributes = attributes_of(schema, args);
    va_end(args);
    if (attributes == nullptr || real == nullptr)
        return FALSE;
    const gboolean cleared = real(schema, attributes, cancellable, error);
    g_hash_table_unref(attributes);
    return cleared;
}

void secret_password_free(gchar* password) {
    TV_SECRET_FORWARD(secret_password_free);
    if (real != nullptr)
        real(password);
}

}  // extern "C"
