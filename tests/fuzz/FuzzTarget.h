#pragma once

// A fuzz target is a plain function over a byte string, registered under its name. The same
// function is linked into a libFuzzer binary of its own (make fuzz, clang) and into the replay
// test that feeds it every kept reproducer (make test, any compiler).

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace fuzz {

using Bytes = std::span<const std::uint8_t>;
using Target = void (*)(Bytes input);

const std::map<std::string, Target>& targets();

struct Registration {
    Registration(const char* name, Target target);
};

// A private scratch folder for this process, emptied before each use and removed at exit.
// Inputs that a loader only reads from a path are written here; never the user's data.
std::string freshScratchDir();
void writeFile(const std::string& path, Bytes bytes);
void writeFile(const std::string& path, std::string_view text);

} // namespace fuzz

#define Q2_FUZZ_JOIN2(a, b) a##b
#define Q2_FUZZ_JOIN(a, b) Q2_FUZZ_JOIN2(a, b)
#define Q2_FUZZ_TARGET(name, function)                                                                                 \
    static const ::fuzz::Registration Q2_FUZZ_JOIN(registration_, __LINE__)(name, function)
