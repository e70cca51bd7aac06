/*
 * Moves one person out of the player's caravan into a new caravan that retreats towards a given
 * town. The inputs are all checked before anything changes, so a null result means the game was
 * left as it was.
 */
#include "Data/Categories.h"
#include "Data/Texts.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"

namespace q2 {

std::shared_ptr<Caravan> GameData::leaveAsOnePersonGroup(const std::shared_ptr<Character>& person, int caravanType,
                                                         int nameText, double x, double y, int destination,
                                                         int itemInUse) {
    Caravan* player = Caravans.empty() ? nullptr : Caravans.front().get();
    const bool townKnown = destination >= 0 && std::size_t(destination) < Towns.size() && Towns[destination];
    if (!person || !player || !townKnown) return nullptr;
    auto group = std::make_shared<Caravan>(caravanType, mapMode ? mapMode->mapSymbols : nullptr, this);
    group->name = Texts::fetch(nameText);
    player->removePerson(person.get(), true);
    group->addPerson(person);
    // An item number of 0 or less means that the group gets no cargo here.
    if (itemInUse > 0) group->addCargo(itemInUse, 1, true);
    group->x = x;
    group->y = y;
    // The meeting is recorded on both sides, through raw pointers that keep neither caravan alive.
    group->recentlyInteractedCaravans.push_back(player);
    player->recentlyInteractedCaravans.push_back(group.get());
    group->category = CaravanCategory::retreating;
    Caravans.push_back(group);
    directCaravanToTown(*group, destination);
    group->staticMode = true;
    group->update();
    return group;
}

} // namespace q2
