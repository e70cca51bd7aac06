#pragma once

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/ExtensionTable.h"

namespace q2 {

// What extensions changed in the content tables. A touched key keeps its shipped row and one
// layer per module, ordered by the modules' load order; the top layer is in force. Dropping a
// module's layers, in any order, puts the row of the layer below back, down to the shipped row.
// Modules are numbered in load order: a higher number loaded later.
class ExtensionLayers {
public:
    // While this says a game runs, deletions are refused: the game may still use the row.
    std::function<bool()> gameRunning;

    // The module's layer at the key becomes the row.
    void put(int module, ExtensionTable& table, int key, std::any row);
    // The module's layer at the key becomes a deletion; empty, or why it is refused.
    std::string erase(int module, ExtensionTable& table, int key);
    // The row as the module's own layer sees it: its own, else the layers below it, else the
    // shipped one.
    std::optional<std::any> rowFor(int module, ExtensionTable& table, int key) const;
    // The module's own layer at the key, to give back to restore: none when it has none,
    // else its row or its deletion.
    using Own = std::optional<std::optional<std::any>>;
    Own own(int module, const ExtensionTable& table, int key) const;
    void restore(int module, ExtensionTable& table, int key, Own layer);
    // Takes every layer of the module out and restores what lies below.
    void drop(int module);
    bool touches(int module) const;
    bool deleting() const { return gameRunning && gameRunning(); }

private:
    struct Layer {
        int module;
        std::optional<std::any> row; // none: the module deleted the row
    };
    struct Touched {
        ExtensionTable* table = nullptr;
        int key = 0;
        std::optional<std::any> shipped;
        std::vector<Layer> layers; // ascending module numbers
    };
    using Key = std::pair<std::string, int>;

    Touched& touch(ExtensionTable& table, int key);
    void setLayer(int module, ExtensionTable& table, int key, std::optional<std::any> row);
    static void enforce(Touched& touched);

    std::map<Key, Touched> touched_;
};

} // namespace q2
