#pragma once

#include <cstring>
#include <fstream>
#include <string>

#include <malloc.h>

// What a piece of work takes in resident memory at its peak, by the kernel's own figures.
namespace peakmem {

inline long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// Sets the peak resident size back to the current one; false where the kernel cannot.
inline bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    return static_cast<bool>(clear << "5" << std::flush);
}

// The peak above what is resident at construction. Not measured under the address
// sanitizer, whose allocator holds on to what is freed, nor where the kernel keeps no peak.
class Peak {
public:
    Peak() {
#if !defined(__SANITIZE_ADDRESS__)
        malloc_trim(0); // so memory kept from earlier work is not quietly reused
        measured_ = resetPeak() && statusKiB("VmHWM:") > 0;
#endif
        before_ = statusKiB("VmRSS:");
    }
    bool measured() const { return measured_; }
    long usedKiB() const { return statusKiB("VmHWM:") - before_; }

private:
    bool measured_ = false;
    long before_ = 0;
};

} // namespace peakmem
