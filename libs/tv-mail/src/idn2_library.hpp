#pragma once

// libidn2, loaded the first time an address with a non-ASCII domain is
// converted: with libunistring behind it, it would cost every process its
// loading at start.
#include <idn2.h>

namespace tv_mail {

// The libidn2 functions the address check calls. Without the library no
// domain converts (IDN2_MALLOC).
struct Idn2Functions {
    decltype(&::idn2_lookup_u8) lookup_u8;
    decltype(&::idn2_free) free;
};

// Loads libidn2 on the first call.
[[nodiscard]] const Idn2Functions& libidn2();

}  // namespace tv_mail
