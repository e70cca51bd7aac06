/*
 * Works out which row a changed key of a content table should hold, and writes it there. A change
 * finds or makes the key's record through touch, which reads the shipped row first, then alters
 * one module's layer through layerOf; enforce replays the layers with rowUpTo and hands the result
 * to the table. Taking layers out ends the same way, so the tables follow touched_ as long as rows
 * change through here. Records hold plain table pointers, so the tables must outlive them.
 */
#include "shell/ExtensionLayers.h"

#include <algorithm>
#include <limits>

namespace q2 {

ExtensionLayers::Touched& ExtensionLayers::touch(ExtensionTable& table, int key) {
    auto [it, fresh] = touched_.try_emplace(Key{table.name(), key});
    if (fresh) {
        // The shipped row must be read before enforce first writes to the table, so a record is
        // filled only when it is new.
        it->second.table = &table;
        it->second.key = key;
        it->second.shipped = table.current(key);
    }
    return it->second;
}

ExtensionLayers::Layer& ExtensionLayers::layerOf(Touched& t, int module) {
    // With layers 1 and 4, module 3 lands on 4 and is inserted before it, giving 1, 3, 4. The
    // reference returned holds only until the vector next changes.
    auto at = std::lower_bound(t.layers.begin(), t.layers.end(), module,
                               [](const Layer& layer, int m) { return layer.module < m; });
    if (at == t.layers.end() || at->module != module) at = t.layers.insert(at, Layer{module, false, {}, {}});
    return *at;
}

void ExtensionLayers::put(int module, ExtensionTable& table, int key, std::any row) {
    Touched& t = touch(table, key);
    layerOf(t, module) = Layer{module, true, std::move(row), {}};
    enforce(t);
}

std::string ExtensionLayers::erase(int module, ExtensionTable& table, int key) {
    if (deleting()) return "deleting " + table.name() + " row " + table.keyText(key) + " is refused while a game runs";
    Touched& t = touch(table, key);
    layerOf(t, module) = Layer{module, true, std::nullopt, {}};
    enforce(t);
    return {};
}

std::string ExtensionLayers::edit(int module, ExtensionTable& table, int key, Edit edit) {
    std::string why;
    // Tried before touch, so a refused edit leaves no record behind.
    auto changed = edit(rowFor(module, table, key), why);
    if (!changed) return why;
    Touched& t = touch(table, key);
    Layer& layer = layerOf(t, module);
    // rowFor already took in this module's own row, so the changed row replaces it and the edit
    // list stays empty.
    if (layer.whole) layer.row = std::move(changed);
    else layer.edits.push_back(std::move(edit));
    enforce(t);
    return {};
}

std::string ExtensionLayers::write(int module, ExtensionTable& table, int key, std::any parsed) {
    if (!table.isEdit(parsed)) {
        put(module, table, key, std::move(parsed));
        return {};
    }
    return edit(module, table, key,
                [&table, parsed = std::move(parsed)](const std::optional<std::any>& below, std::string& why) {
                    return table.merge(parsed, below, why);
                });
}

std::optional<std::any> ExtensionLayers::rowUpTo(const Touched& t, int module) {
    std::optional<std::any> row = t.shipped;
    for (const Layer& layer : t.layers) {
        if (layer.module > module) break;
        if (layer.whole) row = layer.row;
        for (const Edit& edit : layer.edits) {
            std::string passedOver;
            // Shipped responses {3}, module 1 adding 5 and module 2 removing 3 give {3, 5} up to
            // module 1 and {5} through both.
            if (auto changed = edit(row, passedOver)) row = std::move(changed);
        }
    }
    return row;
}

std::optional<std::any> ExtensionLayers::rowFor(int module, ExtensionTable& table, int key) const {
    const auto it = touched_.find(Key{table.name(), key});
    if (it == touched_.end()) return table.current(key);
    return rowUpTo(it->second, module);
}

ExtensionLayers::Own ExtensionLayers::own(int module, const ExtensionTable& table, int key) const {
    const auto it = touched_.find(Key{table.name(), key});
    if (it == touched_.end()) return std::nullopt;
    for (const Layer& layer : it->second.layers)
        if (layer.module == module) return layer;
    return std::nullopt;
}

void ExtensionLayers::restore(int module, ExtensionTable& table, int key, Own layer) {
    if (layer) {
        Touched& t = touch(table, key);
        layerOf(t, module) = std::move(*layer);
        enforce(t);
        return;
    }
    const auto it = touched_.find(Key{table.name(), key});
    if (it == touched_.end()) return;
    Touched& t = it->second;
    std::erase_if(t.layers, [module](const Layer& l) { return l.module == module; });
    enforce(t);
    // The record holds the shipped row, so it may go only after enforce has put that row back.
    if (t.layers.empty()) touched_.erase(it);
}

void ExtensionLayers::drop(int module) { dropLayers(module, false); }

bool ExtensionLayers::takeBack(int module) { return dropLayers(module, deleting()); }

bool ExtensionLayers::dropLayers(int module, bool keepRowsInUse) {
    bool all = true;
    for (auto it = touched_.begin(); it != touched_.end();) {
        Touched& t = it->second;
        const auto at = std::find_if(t.layers.begin(), t.layers.end(),
                                     [module](const Layer& layer) { return layer.module == module; });
        if (at == t.layers.end()) {
            ++it;
            continue;
        }
        const auto place = at - t.layers.begin();
        Layer mine = std::move(*at);
        t.layers.erase(at);
        // Judged with the layer already out. A row that module 2 put where nothing was shipped,
        // and no other layer puts one, would vanish, so the layer returns to its old place. Over a
        // shipped row the layer goes and the shipped row comes back.
        if (keepRowsInUse && t.table->current(t.key) && !rowUpTo(t, std::numeric_limits<int>::max())) {
            t.layers.insert(t.layers.begin() + place, std::move(mine));
            all = false;
            ++it;
            continue;
        }
        enforce(t);
        it = t.layers.empty() ? touched_.erase(it) : std::next(it);
    }
    return all;
}

bool ExtensionLayers::touches(int module) const {
    for (const auto& [key, t] : touched_)
        for (const Layer& layer : t.layers)
            if (layer.module == module) return true;
    return false;
}

void ExtensionLayers::enforce(Touched& t) {
    const std::optional<std::any> row = rowUpTo(t, std::numeric_limits<int>::max());
    // The table gets a pointer to a local, good only during the call.
    t.table->apply(t.key, row ? &*row : nullptr);
}

} // namespace q2
