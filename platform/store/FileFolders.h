#pragma once

#include "platform/serial/Result.h"
#include "platform/store/StoreFiles.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rt {

// The player's own files and folders, for saved games kept outside the stores.

struct FolderEntry {
    std::string name;
    bool folder = false;
};

// The folders and regular files in `dir`, folders first, each group by name; hidden names
// (a leading '.') are left out.
Result<std::vector<FolderEntry>> listFolder(const std::string& dir);
// $HOME, else the root folder.
std::string homeFolder();
// The folder above; the root is its own parent.
std::string parentFolder(const std::string& dir);
std::string joinPath(const std::string& dir, const std::string& name);
// One name inside a folder: not empty, at most 255 bytes, no '/' or NUL, not "." or "..".
bool isPlainFileName(const std::string& name);

// Writes the file so that it is either whole or not there: a temp file beside it, synced,
// renamed over the name, the folder synced. A failure removes the temp file and says why
// in the system's words.
Status writeFileAtomically(StoreFiles& files, const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace rt
