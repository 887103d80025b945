#include "tv_mail/curl_library.hpp"

#include "tv_core/shared_library.hpp"

namespace tv_mail {

namespace {

// A lambda cannot stand in for a function with variable arguments.
CURLcode no_option(CURL*, CURLoption, ...) {
    // Reports failure without reading the variable argument, whose type depends on the option.
    return CURLE_FAILED_INIT;
}

CURLcode no_info(CURL*, CURLINFO, ...) {
    return CURLE_FAILED_INIT;
}

}  // namespace

const CurlFunctions& libcurl() {
    // The language runs this initializer once, even when several threads make the first call
    // together; the others wait. A failed load is therefore kept too, and is not tried again while
    // the process runs.
    static const CurlFunctions functions = [] {
        tv_core::SharedLibrary curl("libcurl.so.4");
        return CurlFunctions{
            .global_init =
                TV_SHARED_FUNCTION(curl, curl_global_init, [](long) { return CURLE_FAILED_INIT; }),
            .easy_init =
                TV_SHARED_FUNCTION(curl, curl_easy_init, []() -> CURL* { return nullptr; }),
            .easy_cleanup = TV_SHARED_FUNCTION(curl, curl_easy_cleanup, [](CURL*) {}),
            .easy_setopt = TV_SHARED_FUNCTION(curl, curl_easy_setopt, no_option),
            .easy_getinfo = TV_SHARED_FUNCTION(curl, curl_easy_getinfo, no_info),
            .easy_perform = TV_SHARED_FUNCTION(curl, curl_easy_perform,
                                               [](CURL*) { return CURLE_FAILED_INIT; }),
            .easy_strerror = TV_SHARED_FUNCTION(
                curl, curl_easy_strerror, [](CURLcode) { return "libcurl could not be loaded"; }),
            .free = TV_SHARED_FUNCTION(curl, curl_free, [](void*) {}),
            .slist_append =
                TV_SHARED_FUNCTION(curl, curl_slist_append,
                                   [](curl_slist*, const char*) -> curl_slist* { return nullptr; }),
            .slist_free_all = TV_SHARED_FUNCTION(curl, curl_slist_free_all, [](curl_slist*) {}),
            .url = TV_SHARED_FUNCTION(curl, curl_url, []() -> CURLU* { return nullptr; }),
            .url_cleanup = TV_SHARED_FUNCTION(curl, curl_url_cleanup, [](CURLU*) {}),
            .url_set = TV_SHARED_FUNCTION(
                curl, curl_url_set,
                [](CURLU*, CURLUPart, const char*, unsigned int) { return CURLUE_OUT_OF_MEMORY; }),
            // libcurl 8 reads the URL through a const handle, 7.88 through a plain one.
            .url_get = TV_SHARED_FUNCTION(
                curl, curl_url_get,
                [](auto, CURLUPart, char**, unsigned int) { return CURLUE_OUT_OF_MEMORY; }),
        };
    }();
    return functions;
}

}  // namespace tv_mail
