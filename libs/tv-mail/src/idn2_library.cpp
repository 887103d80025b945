#include "idn2_library.hpp"

#include "tv_core/shared_library.hpp"

namespace tv_mail {

const Idn2Functions& libidn2() {
    static const Idn2Functions functions = [] {
        tv_core::SharedLibrary idn2("libidn2.so.0");
        return Idn2Functions{
            .lookup_u8 = TV_SHARED_FUNCTION(
                idn2, idn2_lookup_u8,
                [](const uint8_t*, uint8_t**, int) -> int { return IDN2_MALLOC; }),
            .free = TV_SHARED_FUNCTION(idn2, idn2_free, [](void*) {}),
        };
    }();
    return functions;
}

}  // namespace tv_mail
