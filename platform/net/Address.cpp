/*
 * Resolves and normalises addresses by passing them through libcurl's URL parser. Both public
 * functions refuse characters outside printable ASCII, let parse() build a handle, and read
 * results back with part(). Any failure ends as an empty string.
 */
#include "platform/net/Address.h"

#include "platform/net/Curl.h"

#include <algorithm>
#include <memory>

namespace rt {

namespace {

using Url = std::unique_ptr<CURLU, decltype(&::curl_url_cleanup)>;

// An empty result means either no libcurl or an unreadable address. A filled one proves that
// curl() is not null, which later calls rely on.
Url parse(const std::string& address) {
    const CurlApi* c = curl();
    if (!c) return Url(nullptr, nullptr);
    Url url(c->curl_url(), c->curl_url_cleanup);
    if (!url || c->curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return Url(nullptr, nullptr);
    return url;
}

std::string part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* out = nullptr;
    if (curl()->curl_url_get(url, which, &out, flags) != CURLUE_OK || !out) return "";
    std::string s = out;
    // libcurl allocated the string, so it must free it, after the copy.
    curl()->curl_free(out);
    return s;
}

bool plain(const std::string& s) {
    return std::none_of(s.begin(), s.end(), [](unsigned char c) { return c <= ' ' || c >= 0x7F; });
}

} // namespace

std::string resolveAddress(const std::string& base, const std::string& reference) {
    if (!plain(base) || !plain(reference) || reference.empty()) return "";
    Url url = parse(base);
    // Setting a URL on a handle that already holds one resolves it: "c" against the path /a/b
    // gives /a/c.
    if (!url || curl()->curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) return "";
    return part(url.get(), CURLUPART_URL);
}

std::string httpsOrigin(const std::string& address) {
    if (!plain(address)) return "";
    Url url = parse(address);
    if (!url) return "";
    std::string scheme = part(url.get(), CURLUPART_SCHEME);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::tolower);
    if (scheme != "https" || !part(url.get(), CURLUPART_USER).empty()) return "";
    std::string host = part(url.get(), CURLUPART_HOST);
    std::transform(host.begin(), host.end(), host.begin(), ::tolower);
    // The flag supplies 443 when no port is written, so both spellings give equal origins.
    std::string port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (host.empty() || port.empty()) return "";
    return scheme + "://" + host + ":" + port;
}

} // namespace rt
