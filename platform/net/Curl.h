#pragma once

// Internal to rt/net: libcurl, opened on the first transfer or address check rather than at
// start (it brings two dozen libraries of its own, which every start would pay for).

#include <curl/curl.h>

namespace rt {

struct CurlApi {
    decltype(&::curl_global_init) curl_global_init;
    decltype(&::curl_easy_init) curl_easy_init;
    decltype(&::curl_easy_cleanup) curl_easy_cleanup;
    decltype(&::curl_easy_setopt) curl_easy_setopt;
    decltype(&::curl_easy_getinfo) curl_easy_getinfo;
    decltype(&::curl_easy_escape) curl_easy_escape;
    decltype(&::curl_easy_strerror) curl_easy_strerror;
    decltype(&::curl_free) curl_free;
    decltype(&::curl_multi_init) curl_multi_init;
    decltype(&::curl_multi_cleanup) curl_multi_cleanup;
    decltype(&::curl_multi_add_handle) curl_multi_add_handle;
    decltype(&::curl_multi_remove_handle) curl_multi_remove_handle;
    decltype(&::curl_multi_perform) curl_multi_perform;
    decltype(&::curl_multi_info_read) curl_multi_info_read;
    decltype(&::curl_url) curl_url;
    decltype(&::curl_url_cleanup) curl_url_cleanup;
    decltype(&::curl_url_set) curl_url_set;
    decltype(&::curl_url_get) curl_url_get;
};

// The library with curl_global_init done, or null when it cannot be loaded (said once on stderr).
const CurlApi* curl();

} // namespace rt
