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
// layer per module, ordered by the modules' load order. A layer is a whole row, a deletion or
// a list of edits to parts of a row (an entry's answers, one language of a text) applied, in
// the order made, onto whatever lies below. The row in force is worked out from the shipped
// row up through every layer, and again whenever a module's layers are dropped, in any
// order: an edit never carries what a lower module put there. An edit with nothing to apply
// to below (a town place past the town's last, answers of an entry that went with a lower
// module) is passed over, so the row stays what lies below, or absent.
// Modules are numbered in load order: a higher number loaded later.
class ExtensionLayers {
public:
    // A change to part of a row: the row below it changed, or nothing and the reason when
    // there is nothing to apply it to.
    using Edit = std::function<std::optional<std::any>(const std::optional<std::any>& below, std::string& why)>;

    // While this says a game runs, deletions are refused: the game may still use the row.
    std::function<bool()> gameRunning;

    // The module's layer at the key becomes the row.
    void put(int module, ExtensionTable& table, int key, std::any row);
    // The module's layer at the key becomes a deletion; empty, or why it is refused.
    std::string erase(int module, ExtensionTable& table, int key);
    // Adds the edit to the module's layer at the key, over its earlier ones (into its row
    // where it put one); empty, or why it is refused: it has nothing to apply to now.
    std::string edit(int module, ExtensionTable& table, int key, Edit edit);
    // A parsed row as the table's parser gave it: an edit where the table says so, else a put.
    std::string write(int module, ExtensionTable& table, int key, std::any parsed);
    // The row as the module's own layer sees it: the shipped one through the layers up to
    // and including the module's.
    std::optional<std::any> rowFor(int module, ExtensionTable& table, int key) const;

    struct Layer {
        int module = 0;
        bool whole = false; // a put or a deletion, else only edits
        std::optional<std::any> row; // whole: the row, none for a deletion
        std::vector<Edit> edits;
    };
    // The module's own layer at the key, to give back to restore: none when it has none.
    using Own = std::optional<Layer>;
    Own own(int module, const ExtensionTable& table, int key) const;
    void restore(int module, ExtensionTable& table, int key, Own layer);
    // Takes every layer of the module out and works out the rows below again.
    void drop(int module);
    // The same for a module switched off while a game may run: a layer whose going would take
    // a row away stays while a game runs, as the game may use the row. False when one stayed.
    bool takeBack(int module);
    bool touches(int module) const;
    bool deleting() const { return gameRunning && gameRunning(); }

private:
    struct Touched {
        ExtensionTable* table = nullptr;
        int key = 0;
        std::optional<std::any> shipped;
        std::vector<Layer> layers; // ascending module numbers
    };
    using Key = std::pair<std::string, int>;

    Touched& touch(ExtensionTable& table, int key);
    Layer& layerOf(Touched& touched, int module);
    static std::optional<std::any> rowUpTo(const Touched& touched, int module);
    static void enforce(Touched& touched);
    // keepRowsInUse: a layer whose going would take a row away stays.
    bool dropLayers(int module, bool keepRowsInUse);

    std::map<Key, Touched> touched_;
};

} // namespace q2
