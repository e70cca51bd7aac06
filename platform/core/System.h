#pragma once

#include <cstdint>
#include <string>

namespace rt {

// Memory the system can still give the program, in bytes: MemAvailable from /proc/meminfo,
// or free physical pages where that is missing, or the largest value when neither can be
// read. The battle holds back its pre-rendering
// while this is low.
std::uint64_t freeMemoryBytes();

// The runtime's garbage-collection hint. Our objects are reference counted and go when the
// last holder lets go, so there is nothing to collect: this does nothing, and is kept so
// the places that asked for a collection still say so.
void collectGarbage();

// `bytes` random bytes from the operating system's source, as lower-case hex; "" when the
// system gives none.
std::string systemRandomHex(std::size_t bytes);

} // namespace rt
