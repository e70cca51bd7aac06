#pragma once

#include <any>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/Result.h"

namespace q2 {

class ExtensionLayers;
class ExtensionTable;
class ExtensionTables;

// One module file: UTF-8 JSON read strictly (unknown or repeated keys, deep nesting and
// anything past the size limit refused),
//   {"format": 1, "id": 7, "name": "...", "version": "...", "build": 205,
//    "tables": {"Goods": {"40": row, "41": null}, ...}, "script": "lua source"}
// where a row is put at its key and null deletes the key's row. Every row has passed its
// owner's parser; tables and script are optional. A dialogue entry's answers can also be
// changed in place: {"entries": {"12": {"add": [40, 41]}, "13": {"remove": [7]}}}. Links
// between rows (text ids, listed responses, goTo) are checked once the whole package is in,
// so they may point at rows of the same package; a response's conditions and actions are
// refused, as nothing runs them yet.
struct ExtensionPackage {
    static constexpr std::size_t maxBytes = std::size_t(8) << 20;
    static constexpr int maxDepth = 32;
    // What the package's pictures may take decoded, all together: a small PNG can stand for
    // four megabytes of pixels, and a package of them for gigabytes.
    static constexpr std::size_t maxPictureBytes = std::size_t(64) << 20;
    static constexpr int format = 1;

    struct Edit {
        ExtensionTable* table = nullptr;
        int key = 0;
        std::optional<std::any> row; // none: delete
    };

    int id = 0;
    std::string name;
    std::string version;
    int build = 0;
    std::vector<Edit> edits;
    std::string script;

    // How messages name the package: its name and id once they are read.
    std::string label() const;

    // Puts the edits into the module's layers, in file order, up to the first one refused;
    // empty, or why that one is refused. The rows go away with the module's layers.
    std::string applyTo(ExtensionLayers& layers, int module);

    // Reads the bytes; a package that needs a later build than gameBuild is refused. The
    // failure names the package and the table and row at fault.
    static rt::Result<ExtensionPackage> read(std::string_view bytes, const ExtensionTables& tables, int gameBuild);
};

} // namespace q2
