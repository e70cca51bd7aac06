#pragma once

#include <string>

namespace rt {

// Addresses of the network layer, read by the transfer library's own parser so the game and
// the transfers agree on what an address names.

// `reference` seen from `base`: a full address stays itself, a relative one is resolved
// against base. "" when either cannot be read.
std::string resolveAddress(const std::string& base, const std::string& reference);
// "https://host:port" of an https address without user part, lower-cased with the port
// always written; "" for anything else.
std::string httpsOrigin(const std::string& address);

} // namespace rt
