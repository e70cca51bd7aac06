/*
 * Walks the player's folders and puts whole files into them. The path helpers work on text alone,
 * while listFolder asks the disk directly and writeFileAtomically goes through the StoreFiles it
 * is handed. That write is a chain of write, sync, rename and folder sync, and the first step that
 * fails ends it.
 */
#include "platform/store/FileFolders.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace rt {

namespace fs = std::filesystem;

Result<std::vector<FolderEntry>> listFolder(const std::string& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return Result<std::vector<FolderEntry>>::failure("cannot open folder " + dir + ": " + ec.message());
    std::vector<FolderEntry> out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return Result<std::vector<FolderEntry>>::failure("cannot read folder " + dir + ": " + ec.message());
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // An entry whose kind cannot be read, or a link to nothing, answers false to both
        // questions and is left out without failing the listing.
        std::error_code kind;
        // Follows links, so a linked folder can be walked into like any other.
        if (it->is_directory(kind)) out.push_back({name, true});
        else if (it->is_regular_file(kind)) out.push_back({name, false});
    }
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) {
        if (a.folder != b.folder) return a.folder;
        return a.name < b.name;
    });
    return Result<std::vector<FolderEntry>>::success(std::move(out));
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/");
}

std::string parentFolder(const std::string& dir) {
    fs::path p = fs::path(dir).lexically_normal();
    // A trailing slash leaves an empty last part: without this step "/a/b/" would give "/a/b", the
    // folder itself, instead of "/a".
    if (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
    fs::path up = p.parent_path();
    return up.empty() ? p.string() : up.string();
}

std::string joinPath(const std::string& dir, const std::string& name) { return (fs::path(dir) / name).string(); }

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

namespace {

std::string writingName() {
    static std::atomic<std::uint64_t> writes{0};
    // The process id keeps two running programs apart and the counter two writes in one; the
    // leading dot hides the name from listFolder.
    return ".writing-" + std::to_string(::getpid()) + "-" + std::to_string(++writes) + ".tmp";
}

} // namespace

Status writeFileAtomically(StoreFiles& files, const std::string& path, std::span<const std::uint8_t> bytes) {
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    // A short hidden name of its own: a 255-byte name plus a suffix would be too long for the
    // folder, and two writes into one folder (two games, a slot and an export) must not meet.
    const std::string tmp = joinPath(dir, writingName());
    auto undo = [&](Status failed) {
        files.remove(tmp);
        return failed;
    };
    if (Status s = files.write(tmp, bytes); !s) return undo(s);
    if (Status s = files.sync(tmp); !s) return undo(s);
    if (Status s = files.rename(tmp, path); !s) return undo(s);
    // The temp name is gone after the rename, so a failure here has nothing to undo: the new file
    // already stands under its name.
    return files.syncDir(dir);
}

} // namespace rt
