/*
 * Holds the name-to-function table that Registration objects fill during static initialisation,
 * and gives targets a scratch folder and file writers that turn input bytes into files a loader
 * can open.
 */
#include "FuzzTarget.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fuzz {
namespace fs = std::filesystem;

namespace {

// Built on the first call, so registrations in other source files can run in any order before
// main.
std::map<std::string, Target>& registry() {
    static std::map<std::string, Target> targets;
    return targets;
}

struct Scratch {
    fs::path root;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "q2fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so root is taken from pattern afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("fuzz: cannot make a scratch folder");
        root = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the process.
        fs::remove_all(root, ec);
    }
};

} // namespace

const std::map<std::string, Target>& targets() { return registry(); }

Registration::Registration(const char* name, Target target) { registry()[name] = target; }

std::string freshScratchDir() {
    static Scratch scratch;
    const fs::path dir = scratch.root / "in";
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void writeFile(const std::string& path, Bytes bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeFile(const std::string& path, std::string_view text) {
    writeFile(path, Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace fuzz
