/*
 * Opens a system library with dlopen, looks symbols up in it, and keeps the first failure as text
 * for usable() to print.
 */
#include "platform/core/SharedLibrary.h"

#include <cstdio>

#include <dlfcn.h>

namespace rt {

SharedLibrary::SharedLibrary(const char* soname) : soname_(soname) {
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = "cannot load " + soname_ + ": " + (why ? why : "not found");
    }
}

void* SharedLibrary::lookup(const char* name) {
    if (!handle_) return nullptr;
    void* found = dlsym(handle_, name);
    // Keeps the first missing name only; later misses still return null but leave the message
    // alone.
    if (!found && error_.empty()) error_ = soname_ + " has no " + name + " (too old?)";
    return found;
}

bool SharedLibrary::usable(const char* lost) const {
    if (error_.empty()) return true;
    std::fprintf(stderr, "qavrelin2: %s; %s\n", error_.c_str(), lost);
    return false;
}

} // namespace rt
