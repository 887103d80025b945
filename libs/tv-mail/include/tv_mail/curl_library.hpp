#pragma once

// libcurl, loaded on the first connection: it pulls in two TLS stacks,
// Kerberos, LDAP and SSH, which a process that never talks to a server
// should not load at start.
#include <curl/curl.h>

namespace tv_mail {

// The libcurl functions the mail transport and the updater call. Without the
// library nothing starts (CURLE_FAILED_INIT, no handle, no URL) and its error
// text says so.
struct CurlFunctions {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_free) free;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
};

// Loads libcurl on the first call.
[[nodiscard]] const CurlFunctions& libcurl();

}  // namespace tv_mail
