/*
 * Loads the ICU library that matches the major version of the headers and gathers the functions
 * used from it in one table. The table is built on the first call to libicu and shared by all
 * later ones.
 */
#include "tv_core/icu_library.hpp"

#include <unicode/uvernum.h>

#include "tv_core/shared_library.hpp"

#define TV_ICU_TEXT(x) #x
// The # operator does not expand its argument, so the version passes through this second macro
// first: 72 gives "libicuuc.so.72", while using TV_ICU_TEXT directly would quote the macro's name.
#define TV_ICU_SONAME(major) "libicuuc.so." TV_ICU_TEXT(major)

namespace tv_core {

const IcuFunctions& libicu() {
    static const IcuFunctions functions = [] {
        // ICU names its library and its functions for its version (u_charType_72).
        SharedLibrary icu(TV_ICU_SONAME(U_ICU_VERSION_MAJOR_NUM));
        // Each lambda has the signature of the ICU function named beside it and answers in that
        // function's own terms: not alphabetic, unassigned, or U_MISSING_RESOURCE_ERROR through
        // the error pointer. Callers of the three string functions must therefore check the error
        // code before using the output.
        return IcuFunctions{
            .is_u_alphabetic =
                TV_SHARED_FUNCTION(icu, u_isUAlphabetic, [](UChar32) -> UBool { return false; }),
            .char_type = TV_SHARED_FUNCTION(
                icu, u_charType,
                [](UChar32) -> int8_t { return static_cast<int8_t>(U_UNASSIGNED); }),
            .str_from_utf8_with_sub =
                TV_SHARED_FUNCTION(icu, u_strFromUTF8WithSub,
                                   [](UChar*, int32_t, int32_t*, const char*, int32_t, UChar32,
                                      int32_t*, UErrorCode* error) -> UChar* {
                                       *error = U_MISSING_RESOURCE_ERROR;
                                       return nullptr;
                                   }),
            .str_to_lower = TV_SHARED_FUNCTION(icu, u_strToLower,
                                               [](UChar*, int32_t, const UChar*, int32_t,
                                                  const char*, UErrorCode* error) -> int32_t {
                                                   *error = U_MISSING_RESOURCE_ERROR;
                                                   return 0;
                                               }),
            .str_to_utf8_with_sub =
                TV_SHARED_FUNCTION(icu, u_strToUTF8WithSub,
                                   [](char*, int32_t, int32_t*, const UChar*, int32_t, UChar32,
                                      int32_t*, UErrorCode* error) -> char* {
                                       *error = U_MISSING_RESOURCE_ERROR;
                                       return nullptr;
                                   }),
        };
    }();
    return functions;
}

}  // namespace tv_core
