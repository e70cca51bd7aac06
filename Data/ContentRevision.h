#pragma once

#include <cstdint>

namespace q2 {

// Counts the changes to the content tables that figures are derived from (the catalogue and the
// industry types), so a cache of such figures can tell that it is out of date.
class ContentRevision {
public:
    static std::uint64_t current() { return count_; }
    static void bump() { ++count_; }

private:
    static inline std::uint64_t count_ = 0;
};

} // namespace q2
