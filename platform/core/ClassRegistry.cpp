/*
 * Holds the table of names and factories behind the header's templates, which erase each product
 * to shared_ptr<void> and keep its type_index for the check made before casting back.
 */
#include "platform/core/ClassRegistry.h"

namespace rt {

ClassRegistry& ClassRegistry::global() {
    // Built on first use, so registrations from static initialisers in any order are safe.
    static ClassRegistry registry;
    return registry;
}

bool ClassRegistry::addErased(std::string name, std::type_index type, Factory make) {
    if (name.empty()) return false;
    // An entry already under this name stays untouched, and .second is then false.
    return entries_.try_emplace(std::move(name), Entry{type, std::move(make)}).second;
}

bool ClassRegistry::remove(std::string_view name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

bool ClassRegistry::has(std::string_view name) const { return find(name) != nullptr; }

// The pointer holds until that entry is removed; adding other names doesn't move it.
const ClassRegistry::Entry* ClassRegistry::find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

std::shared_ptr<void> ClassRegistry::createUntyped(std::string_view name) const {
    const Entry* e = find(name);
    return e ? e->make() : nullptr;
}

} // namespace rt
