/*
 * Builds the one table of libsecret function pointers through which the secret store makes its
 * calls. Each entry pairs a library symbol with a local fallback of the same signature, so callers
 * need no null check before calling.
 */
#include "tv_app/services/secret_library.hpp"

#include "tv_core/shared_library.hpp"

namespace services {

namespace {

// A lambda cannot stand in for a function with variable arguments.
gchar* no_password(const SecretSchema*, GCancellable*, GError**, ...) {
    return nullptr;
}

gboolean not_stored(const SecretSchema*, const gchar*, const gchar*, const gchar*, GCancellable*,
                    GError**, ...) {
    // Leaves the GError unset, so a caller learns of the failure from this FALSE alone.
    return FALSE;
}

gboolean not_cleared(const SecretSchema*, GCancellable*, GError**, ...) {
    return FALSE;
}

}  // namespace

const SecretFunctions& libsecret() {
    // Initialised once, even when several threads make the first call together; later calls get
    // the same table.
    static const SecretFunctions functions = [] {
        tv_core::SharedLibrary secret("libsecret-1.so.0");
        return SecretFunctions{
            .service_get_sync =
                TV_SHARED_FUNCTION(secret, secret_service_get_sync,
                                   [](SecretServiceFlags, GCancellable*,
                                      GError**) -> SecretService* { return nullptr; }),
            .password_lookup_sync =
                TV_SHARED_FUNCTION(secret, secret_password_lookup_sync, no_password),
            .password_store_sync =
                TV_SHARED_FUNCTION(secret, secret_password_store_sync, not_stored),
            .password_clear_sync =
                TV_SHARED_FUNCTION(secret, secret_password_clear_sync, not_cleared),
            .password_free = TV_SHARED_FUNCTION(secret, secret_password_free, [](gchar*) {}),
        };
    }();
    return functions;
}

}  // namespace services
