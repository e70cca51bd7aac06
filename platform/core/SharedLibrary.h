#pragma once

#include <string>

namespace rt {

// A system library opened the first time the game needs it rather than by the loader at start:
// every library on the link line is mapped and relocated before main, with all it pulls in,
// whether the session uses it or not. Internal to rt.
class SharedLibrary {
public:
    // `soname` as the package installs it ("libcurl.so.4"). The library stays open for the
    // life of the process.
    explicit SharedLibrary(const char* soname);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Points `slot` at the library's `name`, or at nothing (and notes it) when it has none.
    template <class F>
    void bind(F*& slot, const char* name) {
        slot = reinterpret_cast<F*>(lookup(name));
    }
    // "" when the library and every symbol bound so far were found, else what is missing.
    const std::string& error() const { return error_; }
    // True when nothing is missing; else says on stderr what is missing and what the game goes
    // without (`lost`). Asked once, where the library is opened.
    bool usable(const char* lost) const;

private:
    void* lookup(const char* name);

    std::string soname_;
    void* handle_ = nullptr;
    std::string error_;
};

// The function table `bind` fills from `soname`. Call it once per table (keep the result in a
// static): null, said once on stderr with what the game goes without (`lost`), when anything
// is missing.
template <class Api, class Bind>
const Api* openApi(const char* soname, const char* lost, Bind bind) {
    static SharedLibrary lib(soname);
    static Api api;
    bind(lib, api);
    return lib.usable(lost) ? &api : nullptr;
}

} // namespace rt
