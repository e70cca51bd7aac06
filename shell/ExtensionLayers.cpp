#include "shell/ExtensionLayers.h"

#include <algorithm>

namespace q2 {

ExtensionLayers::Touched& ExtensionLayers::touch(ExtensionTable& table, int key) {
    auto [it, fresh] = touched_.try_emplace(Key{table.name(), key});
    if (fresh) {
        it->second.table = &table;
        it->second.key = key;
        it->second.shipped = table.current(key);
    }
    return it->second;
}

void ExtensionLayers::setLayer(int module, ExtensionTable& table, int key, std::optional<std::any> row) {
    Touched& t = touch(table, key);
    auto at = std::lower_bound(t.layers.begin(), t.layers.end(), module,
                               [](const Layer& layer, int m) { return layer.module < m; });
    if (at != t.layers.end() && at->module == module) at->row = std::move(row);
    else t.layers.insert(at, Layer{module, std::move(row)});
    enforce(t);
}

void ExtensionLayers::put(int module, ExtensionTable& table, int key, std::any row) {
    setLayer(module, table, key, std::move(row));
}

std::string ExtensionLayers::erase(int module, ExtensionTable& table, int key) {
    if (deleting()) return "deleting " + table.name() + " row " + table.keyText(key) + " is refused while a game runs";
    setLayer(module, table, key, std::nullopt);
    return {};
}

std::optional<std::any> ExtensionLayers::rowFor(int module, ExtensionTable& table, int key) const {
    const auto it = touched_.find(Key{table.name(), key});
    if (it == touched_.end()) return table.current(key);
    const Touched& t = it->second;
    for (auto layer = t.layers.rbegin(); layer != t.layers.rend(); ++layer)
        if (layer->module <= module) return layer->row;
    return t.shipped;
}

ExtensionLayers::Own ExtensionLayers::own(int module, const ExtensionTable& table, int key) const {
    const auto it = touched_.find(Key{table.name(), key});
    if (it == touched_.end()) return std::nullopt;
    for (const Layer& layer : it->second.layers)
        if (layer.module == module) return layer.row;
    return std::nullopt;
}

void ExtensionLayers::restore(int module, ExtensionTable& table, int key, Own layer) {
    if (layer) {
        setLayer(module, table, key, std::move(*layer));
        return;
    }
    const auto it = touched_.find(Key{table.name(), key});
    if (it == touched_.end()) return;
    Touched& t = it->second;
    std::erase_if(t.layers, [module](const Layer& l) { return l.module == module; });
    enforce(t);
    if (t.layers.empty()) touched_.erase(it);
}

void ExtensionLayers::drop(int module) {
    for (auto it = touched_.begin(); it != touched_.end();) {
        Touched& t = it->second;
        const auto removed = std::remove_if(t.layers.begin(), t.layers.end(),
                                            [module](const Layer& layer) { return layer.module == module; });
        if (removed == t.layers.end()) {
            ++it;
            continue;
        }
        t.layers.erase(removed, t.layers.end());
        enforce(t);
        it = t.layers.empty() ? touched_.erase(it) : std::next(it);
    }
}

bool ExtensionLayers::touches(int module) const {
    for (const auto& [key, t] : touched_)
        for (const Layer& layer : t.layers)
            if (layer.module == module) return true;
    return false;
}

void ExtensionLayers::enforce(Touched& t) {
    const std::optional<std::any>& row = t.layers.empty() ? t.shipped : t.layers.back().row;
    t.table->apply(t.key, row ? &*row : nullptr);
}

} // namespace q2
