#pragma once

// ICU, loaded the first time a character outside ASCII is classified or a
// text is lower-cased: it would cost every process its loading at start (with
// its data and the C++ runtime behind it), also one whose texts are all ASCII.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace tv_core {

// The ICU functions the program calls. Without ICU, a character is of no
// class and a conversion fails with U_MISSING_RESOURCE_ERROR.
struct IcuFunctions {
    decltype(&::u_isUAlphabetic) is_u_alphabetic;
    decltype(&::u_charType) char_type;
    decltype(&::u_strFromUTF8WithSub) str_from_utf8_with_sub;
    decltype(&::u_strToLower) str_to_lower;
    decltype(&::u_strToUTF8WithSub) str_to_utf8_with_sub;
};

// Loads ICU on the first call.
[[nodiscard]] const IcuFunctions& libicu();

}  // namespace tv_core
