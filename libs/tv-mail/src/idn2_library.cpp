// libidn2, loaded the first time an address with a non-ASCII domain is
// converted: with libunistring behind it, it would cost every process its
// loading at start. Each function forwards to libidn2's own.
#include <idn2.h>

#include "tv_core/shared_library.hpp"

namespace {

tv_core::SharedLibrary& idn2_library() {
    static tv_core::SharedLibrary library("libidn2.so.0");
    return library;
}

#define TV_IDN2_FORWARD(name) \
    static auto* const real = idn2_library().function<decltype(::name)>(#name)

}  // namespace

extern "C" {

int idn2_lookup_u8(const uint8_t* src, uint8_t** lookupname, int flags) {
    TV_IDN2_FORWARD(idn2_lookup_u8);
    return real != nullptr ? real(src, lookupname, flags) : IDN2_MALLOC;
}

void idn2_free(void* ptr) {
    TV_IDN2_FORWARD(idn2_free);
    if (real != nullptr)
        real(ptr);
}

}  // extern "C"
