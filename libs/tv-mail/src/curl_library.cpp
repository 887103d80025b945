// libcurl, loaded on the first connection: it pulls in two TLS stacks,
// Kerberos, LDAP and SSH, which a process that never talks to a server
// should not load at start. Each function forwards to libcurl's own.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "tv_core/shared_library.hpp"

namespace {

tv_core::SharedLibrary& curl_library() {
    static tv_core::SharedLibrary library("libcurl.so.4");
    return library;
}

template <typename Fn>
Fn* curl_function(const char* name) {
    return curl_library().function<Fn>(name);
}

#define TV_CURL_FORWARD(name) static auto* const real = curl_function<decltype(::name)>(#name)

// A handle's type as this system's header declares it: libcurl 8 reads the URL through a
// const handle, 7.88 through a plain one.
template <typename Fn>
struct first_parameter;
template <typename R, typename First, typename... Rest>
struct first_parameter<R(First, Rest...)> {
    using type = First;
};

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    TV_CURL_FORWARD(curl_global_init);
    return real != nullptr ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    TV_CURL_FORWARD(curl_easy_init);
    return real != nullptr ? real() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    TV_CURL_FORWARD(curl_easy_cleanup);
    if (real != nullptr)
        real(handle);
}

// The value's type follows from the option's number, as libcurl reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    TV_CURL_FORWARD(curl_easy_setopt);
    if (real == nullptr)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = real(handle, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        code = real(handle, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        code = real(handle, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        code = real(handle, option, va_arg(args, curl_off_t));
    else
        code = real(handle, option, va_arg(args, void*));
    va_end(args);
    return code;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    TV_CURL_FORWARD(curl_easy_getinfo);
    if (real == nullptr)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    const CURLcode code = real(handle, info, va_arg(args, void*));
    va_end(args);
    return code;
}

CURLcode curl_easy_perform(CURL* handle) {
    TV_CURL_FORWARD(curl_easy_perform);
    return real != nullptr ? real(handle) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode code) {
    TV_CURL_FORWARD(curl_easy_strerror);
    return real != nullptr ? real(code) : "libcurl could not be loaded";
}

void curl_free(void* p) {
    TV_CURL_FORWARD(curl_free);
    if (real != nullptr)
        real(p);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    TV_CURL_FORWARD(curl_slist_append);
    return real != nullptr ? real(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    TV_CURL_FORWARD(curl_slist_free_all);
    if (real != nullptr)
        real(list);
}

CURLU* curl_url(void) {
    TV_CURL_FORWARD(curl_url);
    return real != nullptr ? real() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    TV_CURL_FORWARD(curl_url_cleanup);
    if (real != nullptr)
        real(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
    TV_CURL_FORWARD(curl_url_set);
    return real != nullptr ? real(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(first_parameter<decltype(::curl_url_get)>::type url, CURLUPart part,
                       char** content, unsigned int flags) {
    TV_CURL_FORWARD(curl_url_get);
    return real != nullptr ? real(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

}  // extern "C"
