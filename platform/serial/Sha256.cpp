#include "Sha256.h"

#include <openssl/sha.h>

#include "platform/core/SharedLibrary.h"

namespace rt {

namespace {

// libcrypto is opened with the first digest, when an extension is checked: relocating it
// cost every start a few milliseconds.
decltype(&::SHA256) sha256Function() {
    static decltype(&::SHA256) loaded = []() -> decltype(&::SHA256) {
        static SharedLibrary lib("libcrypto.so.3");
        decltype(&::SHA256) fn = nullptr;
        lib.bind(fn, "SHA256");
        return lib.usable("extension modules cannot be checked") ? fn : nullptr;
    }();
    return loaded;
}

} // namespace

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
    auto sha256 = sha256Function();
    if (!sha256) return "";
    unsigned char digest[SHA256_DIGEST_LENGTH];
    sha256(bytes.data(), bytes.size(), digest);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * SHA256_DIGEST_LENGTH);
    for (unsigned char byte : digest) {
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

} // namespace rt
