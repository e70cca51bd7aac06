/*
 * Asks Linux for two things: how much memory is still free, trying /proc/meminfo before sysconf,
 * and random bytes spelled as hex.
 */
#include "platform/core/System.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/random.h>
#include <unistd.h>

namespace rt {

namespace {

bool memAvailable(std::uint64_t& bytes) {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
            // The line counts in units of 1024 bytes, so 2048 becomes 2097152.
            bytes = std::uint64_t(kb) * 1024;
            found = true;
            break;
        }
    }
    std::fclose(f);
    return found;
}

} // namespace

std::uint64_t freeMemoryBytes() {
    std::uint64_t bytes = 0;
    if (memAvailable(bytes)) return bytes;
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for what it cannot tell, which would turn huge once unsigned.
    if (pages > 0 && pageSize > 0) return std::uint64_t(pages) * std::uint64_t(pageSize);
    // Unknown: say plenty, so work that waits for memory is not held back for ever.
    return std::numeric_limits<std::uint64_t>::max();
}

void collectGarbage() {}

} // namespace rt

namespace rt {

std::string systemRandomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    std::size_t got = 0;
    while (got < bytes) {
        // The kernel may hand over fewer bytes than asked, so each pass requests the rest.
        ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
        // A signal came before any byte did; ask again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "";
        got += std::size_t(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : raw) {
        // High half first: 0xAF gives "af".
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

} // namespace rt
