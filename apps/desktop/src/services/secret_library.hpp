#pragma once

// libsecret, loaded the first time a password is stored or read: with GIO
// and libgcrypt it would cost every command its loading at start.
#include <libsecret/secret.h>

namespace services {

// The libsecret functions the secret store calls. Without the library there
// is no service, no password is found, stored or cleared.
struct SecretFunctions {
    decltype(&::secret_service_get_sync) service_get_sync;
    decltype(&::secret_password_lookup_sync) password_lookup_sync;
    decltype(&::secret_password_store_sync) password_store_sync;
    decltype(&::secret_password_clear_sync) password_clear_sync;
    decltype(&::secret_password_free) password_free;
};

// Loads libsecret on the first call.
[[nodiscard]] const SecretFunctions& libsecret();

}  // namespace services
