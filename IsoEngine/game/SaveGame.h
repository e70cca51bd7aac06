#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "IsoEngine/economy/TownLocation.h"
#include "IsoEngine/entities/HistoryPoint.h"
#include "IsoEngine/game/GameData.h"
#include "platform/serial/SavedFields.h"

// The SaveGame record: the top-level keys, the statics it carries and the record kinds
// that saving and loading share.
namespace q2::savegame {

inline constexpr std::string_view storyKey = "Story";
inline constexpr std::string_view storyClassKey = "storyClass";
inline constexpr std::string_view caravansKey = "Caravans";
inline constexpr std::string_view townsKey = "Towns";
inline constexpr std::string_view peopleKey = "People";
inline constexpr std::string_view transportKey = "Transport";

// Kinds of an entry of the player's storage.
inline constexpr int storedStack = 1;
inline constexpr int storedUnit = 2;
// Passenger entry kinds.
inline constexpr int riderUnit = 1;
inline constexpr int riderPerson = 2;

// One class-level value the save carries: a number or a switch.
struct StaticField {
    std::string_view name;
    double* number = nullptr;
    bool* flag = nullptr;
};
const std::array<StaticField, 8>& staticsToSave();

// Every key of a town's place but its stock, slaves, transport and people.
extern const std::array<rt::SavedField<TownLocation>, 10> locationFields;

// A number-keyed map as a record whose keys are the numbers in decimal; reading takes only
// keys from minKey to maxKey, so no key sizes anything.
template <class K, int minKey, int maxKey>
struct Keyed {
    using Type = std::map<int, typename K::Type>;
    static rt::Value write(const Type& map, rt::Unset unset) {
        rt::Value out = rt::Value::object();
        for (const auto& [key, value] : map) out.set(std::to_string(key), rt::saved::writeValue<K>(value, unset));
        return out;
    }
    static bool read(const rt::Value& v, Type& out, rt::Unset unset) {
        if (!v.isObject()) return false;
        Type read;
        for (const auto& [name, value] : v.members()) {
            const std::optional<int> key = keyOf(name);
            if (!key || *key < minKey || *key > maxKey) return false;
            if (!rt::saved::readValue<K>(value, read[*key], unset, false)) return false;
        }
        out = std::move(read);
        return true;
    }
    static std::optional<int> keyOf(std::string_view name) {
        const std::size_t digits = name.size() - (name.starts_with('-') ? 1 : 0);
        if (digits == 0 || digits > 9 || name.find_first_not_of("0123456789", name.size() - digits) != name.npos)
            return std::nullopt;
        return std::stoi(std::string(name));
    }
};

// An index into a table of `size` entries, as a number or its decimal text.
inline std::optional<std::size_t> indexOf(const rt::Value& v, std::size_t size) {
    double d = std::numeric_limits<double>::quiet_NaN();
    if (v.isNumber()) d = v.asNumber();
    else if (v.isString() && !v.asString().empty() && v.asString().size() <= 9 &&
             v.asString().find_first_not_of("0123456789") == std::string::npos)
        d = std::stod(v.asString());
    if (!(d >= 0) || d != std::floor(d) || d >= double(size)) return std::nullopt;
    return std::size_t(d);
}

} // namespace q2::savegame

namespace q2 {

class TransportUnit;

// Loading's working state between its stages.
struct GameData::LoadState {
    int nextStage = 0;
    rt::Value record; // the unpacked save
    // The re-created flat tables, indexed like the saved ones, and which entries a caravan,
    // town or place already holds.
    std::vector<std::shared_ptr<Character>> people;
    std::vector<std::shared_ptr<TransportUnit>> units;
    std::vector<bool> personPlaced, unitPlaced;
    std::optional<int> build; // of the program that wrote the save
    // What a refused load puts back.
    rt::Value emptyGame;
    double streamSeed = 0, streamPosition = 0;
    bool streamSuspended = false;
    std::array<rt::Value, 8> statics;

    // Table entries by a saved index; a bad index refuses the load. A claimed entry belongs
    // to one holder only.
    std::shared_ptr<Character> person(const rt::Value& index, std::string_view what) const;
    std::shared_ptr<TransportUnit> unit(const rt::Value& index, std::string_view what) const;
    std::shared_ptr<Character> claimPerson(const rt::Value& index, std::string_view what);
    std::shared_ptr<TransportUnit> claimUnit(const rt::Value& index, std::string_view what);
    std::vector<std::shared_ptr<Character>> claimPeople(const rt::Value& record, std::string_view key,
                                                        std::string_view what);
    std::vector<std::shared_ptr<TransportUnit>> claimUnits(const rt::Value& record, std::string_view key,
                                                           std::string_view what);

    // The towns' histories, most of the save, read on a worker from the end of stage 1 while
    // people and caravans load: nothing else touches a town's record before stage 4 joins it.
    // An entry is empty where stage 4 reads the history itself (and refuses it if it must).
    void readHistoriesAside();
    std::vector<std::optional<std::vector<HistoryPoint>>> histories;
    std::jthread historyReader; // last, so a refused load stops it before the record goes
};

} // namespace q2
