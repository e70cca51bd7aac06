/*
 * Loads libcurl at run time and fills one table of its functions, shared by all callers. The
 * function-local static runs the loader once, even if first calls coincide, and keeps a null
 * result too, so a failed load is not tried again.
 */
#include "platform/net/Curl.h"

#include "platform/core/SharedLibrary.h"

namespace rt {

const CurlApi* curl() {
    static const CurlApi* loaded = [] {
        // A libcurl function newly used through the table needs both a field in CurlApi and a line
        // here.
        const auto bind = [](SharedLibrary& lib, CurlApi& api) {
            lib.bind(api.curl_global_init, "curl_global_init");
            lib.bind(api.curl_easy_init, "curl_easy_init");
            lib.bind(api.curl_easy_cleanup, "curl_easy_cleanup");
            lib.bind(api.curl_easy_setopt, "curl_easy_setopt");
            lib.bind(api.curl_easy_getinfo, "curl_easy_getinfo");
            lib.bind(api.curl_easy_escape, "curl_easy_escape");
            lib.bind(api.curl_easy_strerror, "curl_easy_strerror");
            lib.bind(api.curl_free, "curl_free");
            lib.bind(api.curl_multi_init, "curl_multi_init");
            lib.bind(api.curl_multi_cleanup, "curl_multi_cleanup");
            lib.bind(api.curl_multi_add_handle, "curl_multi_add_handle");
            lib.bind(api.curl_multi_remove_handle, "curl_multi_remove_handle");
            lib.bind(api.curl_multi_perform, "curl_multi_perform");
            lib.bind(api.curl_multi_info_read, "curl_multi_info_read");
            lib.bind(api.curl_url, "curl_url");
            lib.bind(api.curl_url_cleanup, "curl_url_cleanup");
            lib.bind(api.curl_url_set, "curl_url_set");
            lib.bind(api.curl_url_get, "curl_url_get");
        };
        const CurlApi* api = openApi<CurlApi>("libcurl.so.4", "the extension service is unavailable", bind);
        // Done inside the initialiser, so no caller can get the table before libcurl's global
        // setup has run.
        if (api) api->curl_global_init(CURL_GLOBAL_DEFAULT);
        return api;
    }();
    return loaded;
}

} // namespace rt
