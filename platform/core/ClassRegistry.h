#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace rt {

// Classes looked up by name, as saves (a story class) and content name them. A name that
// was never registered gives nullptr, never a near match.
class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<void>()>;

    // The registry game classes register themselves with.
    static ClassRegistry& global();

    // Registers `name` as making a T (or something that converts to shared_ptr<T>, so a
    // derived story class can be registered under its base). False, and the first
    // registration kept, when the name is taken.
    template <class T>
    bool add(std::string name, std::function<std::shared_ptr<T>()> make) {
        if (!make) return false;
        return addErased(std::move(name), typeid(T),
                         [make = std::move(make)]() -> std::shared_ptr<void> { return make(); });
    }
    template <class T>
    bool add(std::string name) {
        return add<T>(std::move(name), std::function<std::shared_ptr<T>()>([] { return std::make_shared<T>(); }));
    }

    bool remove(std::string_view name); // for extensions that unload
    bool has(std::string_view name) const;

    // A new instance, or nullptr when the name is unknown or was registered as another type.
    template <class T>
    std::shared_ptr<T> create(std::string_view name) const {
        const Entry* e = find(name);
        if (!e || e->type != std::type_index(typeid(T))) return nullptr;
        return std::static_pointer_cast<T>(e->make());
    }
    std::shared_ptr<void> createUntyped(std::string_view name) const;

private:
    struct Entry {
        std::type_index type;
        Factory make;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    bool addErased(std::string name, std::type_index type, Factory make);
    const Entry* find(std::string_view name) const;

    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries_;
};

} // namespace rt
