#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace rt {

// The SHA-256 digest of the bytes as 64 lower-case hex digits (libcrypto); "" when libcrypto
// cannot be loaded, which matches no digest.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

} // namespace rt
