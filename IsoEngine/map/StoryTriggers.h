#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/BattleSettings.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/ObstaclePlacement.h"
#include "IsoEngine/map/MapMode.h"

// What the three story-trigger files of the travel map share: look-ups that answer null for
// a world without the thing, and the seams every row goes through.
namespace q2::storytriggers {

inline Town* townAt(const GameData& game, double t) {
    if (!(t >= 0) || t >= double(game.Towns.size()) || t != std::floor(t)) return nullptr;
    return game.Towns[std::size_t(t)].get();
}

inline double distanceTo(const Caravan& c, const Town& t) { return std::hypot(c.x - t.x(), c.y - t.y()); }

inline void enter(MapMode& map, int town) {
    if (map.enterTownCall) map.enterTownCall(town);
    // Through the gate: the faction is met, the guards look at the cargo, the caravan is put
    // on the town and the map stops.
    else map.enterTown(town);
}

inline void dialogue(MapMode& map, int num, std::shared_ptr<Caravan> group = nullptr,
                     std::shared_ptr<const BattleSettings> settings = nullptr,
                     std::shared_ptr<const std::vector<ObstaclePlacement>> obstacles = nullptr) {
    if (map.openDialogueCall) map.openDialogueCall(num, std::move(group), std::move(settings), std::move(obstacles));
    else
        map.openDialogue(num, {},
                         {std::move(group), Caravan::NaN, Caravan::NaN, std::move(settings), std::move(obstacles)});
}

inline void conversation(MapMode& map, int character) {
    if (map.setModeCall) map.setModeCall(GameData::conversationMode, character);
    else if (map.GD) map.GD->setMode(GameData::conversationMode, character);
}

// Every person of the special purpose leaves the caravan with his equipment; the count.
inline int removePeopleOfPurpose(Caravan& caravan, int purpose) {
    std::vector<const Character*> leaving;
    for (const auto& p : caravan.People)
        if (p && p->specialPurpose == purpose) leaving.push_back(p.get());
    for (const Character* p : leaving) caravan.removePerson(p, true);
    return int(leaving.size());
}

inline bool hasPersonOfPurpose(const Caravan& caravan, int purpose) {
    for (const auto& p : caravan.People)
        if (p && p->specialPurpose == purpose) return true;
    return false;
}

// Its special purpose cleared and out of the world tick.
inline void dissolve(Caravan& caravan) {
    caravan.specialPurpose = Caravan::NaN;
    caravan.active = false;
}

inline void showLocation(Town* town, std::size_t location) {
    if (town && location < town->locations.size()) town->locations[location].visible = true;
}

} // namespace q2::storytriggers
