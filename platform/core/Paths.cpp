/*
 * Works out the data and resource folders afresh on each call, trying overrides and environment
 * variables before the fallbacks.
 */
#include "platform/core/Paths.h"

#include <cstdlib>
#include <filesystem>

namespace rt {

namespace fs = std::filesystem;

namespace {
std::string& dataDirOverride() {
    static std::string dir;
    return dir;
}

bool hasGameFiles(const fs::path& root) {
    // With an error_code, a folder that is missing or can't be read counts as false instead of
    // throwing.
    std::error_code ec;
    return fs::is_directory(root / "assets", ec) || fs::is_directory(root / "content", ec);
}
} // namespace

std::string dataDir() {
    if (!dataDirOverride().empty()) return dataDirOverride();
    // A variable set to an empty string counts as unset, as with HOME and Q2_ROOT below.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "qavrelin2").string();
    const char* home = std::getenv("HOME");
    fs::path base = home && *home ? fs::path(home) : fs::temp_directory_path();
    return (base / ".local" / "share" / "qavrelin2").string();
}

void setDataDir(const std::string& dir) { dataDirOverride() = dir; }

std::string resourceRoot() {
    if (const char* env = std::getenv("Q2_ROOT"); env && *env) return env;
#ifdef Q2_ROOT_DIR
    if (hasGameFiles(Q2_ROOT_DIR)) return Q2_ROOT_DIR;
#endif
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        if (hasGameFiles(dir)) return dir.string();
        // Covers a binary one level down: /g/bin/game finds /g/assets.
        if (hasGameFiles(dir.parent_path())) return dir.parent_path().string();
        return dir.string();
    }
    // Reached only when the executable's link can't be read.
    return ".";
}

} // namespace rt
