// ICU, loaded the first time a character outside ASCII is classified or a
// text is lower-cased: it would cost every process its loading at start (with
// its data and the C++ runtime behind it), also one whose texts are all
// ASCII. Each function forwards to ICU's own; ICU names its functions for its
// version (u_charType_72), and so do the forwarders.
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include "tv_core/shared_library.hpp"

#define TV_ICU_TEXT(x) #x
#define TV_ICU_NAME(x) TV_ICU_TEXT(x)

namespace {

tv_core::SharedLibrary& icu_library() {
    static tv_core::SharedLibrary library("libicuuc.so." TV_ICU_NAME(U_ICU_VERSION_MAJOR_NUM));
    return library;
}

#define TV_ICU_FORWARD(name) \
    static auto* const real = icu_library().function<decltype(::name)>(TV_ICU_NAME(name))

}  // namespace

extern "C" {

UBool u_isUAlphabetic(UChar32 c) {
    TV_ICU_FORWARD(u_isUAlphabetic);
    return real != nullptr && real(c);
}

int8_t u_charType(UChar32 c) {
    TV_ICU_FORWARD(u_charType);
    return real != nullptr ? real(c) : static_cast<int8_t>(U_UNASSIGNED);
}

UChar* u_strFromUTF8WithSub(UChar* dest, int32_t capacity, int32_t* length, const char* src,
                            int32_t src_length, UChar32 sub, int32_t* subs, UErrorCode* error) {
    TV_ICU_FORWARD(u_strFromUTF8WithSub);
    if (real == nullptr) {
        *error = U_MISSING_RESOURCE_ERROR;
        return nullptr;
    }
    return real(dest, capacity, length, src, src_length, sub, subs, error);
}

int32_t u_strToLower(UChar* dest, int32_t capacity, const UChar* src, int32_t src_length,
                     const char* locale, UErrorCode* error) {
    TV_ICU_FORWARD(u_strToLower);
    if (real == nullptr) {
        *error = U_MISSING_RESOURCE_ERROR;
        return 0;
    }
    return real(dest, capacity, src, src_length, locale, error);
}

char* u_strToUTF8WithSub(char* dest, int32_t capacity, int32_t* length, const UChar* src,
                         int32_t src_length, UChar32 sub, int32_t* subs, UErrorCode* error) {
    TV_ICU_FORWARD(u_strToUTF8WithSub);
    if (real == nullptr) {
        *error = U_MISSING_RESOURCE_ERROR;
        return nullptr;
    }
    return real(dest, capacity, length, src, src_length, sub, subs, error);
}

}  // extern "C"
