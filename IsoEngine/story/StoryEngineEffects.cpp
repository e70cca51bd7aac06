/*
 * Carries out the small effects that story events are built from: changes to relations, towns,
 * goods and money, and switches to a battle or to the end of the game. The methods are const yet
 * change the running game, because they write through game_. Towns and the player's caravan are
 * looked up through town() and player(), which give null when there is none, and an effect on a
 * missing town or caravan quietly does nothing. The has... checks are the speaking counterpart:
 * they report missing content and return false, so an event asks them first and skips that one
 * step.
 */
#include <algorithm>
#include <cmath>

#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/NavigationScreen.h"
#include "IsoEngine/story/StoryEngine.h"

namespace q2 {

namespace {
// A NaN would survive any addition, so a relation that has no value yet must count as 0 before a
// change is added to it.
double orZero(double v) { return std::isnan(v) ? 0 : v; }
} // namespace

// --- records, relations and reputations ------------------------------------------------------

Qavrelin2MainStory& StoryEngine::story() const { return *game_.Story; }

void StoryEngine::stamp(double& member) const { member = game_.Time; }

void StoryEngine::deadline(double& member, double span) const { member = game_.Time + span; }

void StoryEngine::startPoint(int character, int entry) const { story().dialogueDefaults[character] = entry; }

void StoryEngine::changeRelation(int character, double delta) const {
    double& relation = story().characterRelations[character];
    // A relation of NaN changed by 10 becomes 10, and one of 5 becomes 15. No limits are applied
    // here.
    relation = orZero(relation) + delta;
}

void StoryEngine::changeReputation(int reputation, double delta) const {
    game_.affectSpecificReputation(reputation, delta);
}

void StoryEngine::floorFactionRelation(int a, int b, double value) const {
    // Raises but never lowers: with a floor of 0, a relation of -30 becomes 0 and one of 15 stays.
    if (game_.getFactionRelations(a, b) < value) game_.setFactionRelations(a, b, value);
}

void StoryEngine::ceilFactionRelation(int a, int b, double value) const {
    // The mirror of the floor: a relation above the value is cut down to it, a lower one stays.
    if (game_.getFactionRelations(a, b) > value) game_.setFactionRelations(a, b, value);
}

// --- towns -------------------------------------------------------------------------------------

Town* StoryEngine::town(int number) const {
    // The sign is tested first, since a negative number cast to size_t would turn into a huge
    // index.
    if (number < 0 || std::size_t(number) >= game_.Towns.size()) return nullptr;
    return game_.Towns[std::size_t(number)].get();
}

// The story takes people for squads and companions by its own counts; a town already emptied
// by earlier losses gives none it does not have instead of going negative.
void StoryEngine::takePeople(int number, double count, bool onlyPopulation) const {
    Town* t = town(number);
    if (!t) return;
    t->population = std::max(0.0, t->population - count);
    // The unemployed are clamped on their own: taking 15 from a town with 20 people and 10
    // unemployed leaves 5 and 0.
    if (!onlyPopulation) t->unemployed = std::max(0.0, t->unemployed - count);
}

void StoryEngine::addPeople(int number, double count) const {
    if (Town* t = town(number)) {
        t->population += count;
        t->unemployed += count;
    }
}

void StoryEngine::showLocation(int number, int location, bool visible) const {
    Town* t = town(number);
    // A wrong index is ignored without a word; callers that want it reported ask hasLocation
    // first.
    if (t && location >= 0 && std::size_t(location) < t->locations.size())
        t->locations[std::size_t(location)].visible = visible;
}

void StoryEngine::addIndustry(int number, int type, double employees) const {
    Town* t = town(number);
    if (!t) return;
    auto industry = std::make_shared<Industry>(type, employees, t);
    industry->forSale = false;
    t->industries.push_back(industry);
}

void StoryEngine::removeIndustryType(int number, int type) const {
    Town* t = town(number);
    if (!t) return;
    // Null entries are kept, because the type can be read only from an existing works. Both lists
    // are purged, as a shared pointer left in either would keep the removed works alive.
    const auto ofType = [type](const std::shared_ptr<Industry>& i) { return i && i->type == type; };
    std::erase_if(t->industries, ofType);
    std::erase_if(t->playersIndustries, ofType);
}

void StoryEngine::removeStockItem(int number, int itemType) const {
    if (Town* t = town(number))
        std::erase_if(t->stock, [itemType](const std::shared_ptr<Item>& s) { return s && s->type == itemType; });
}

void StoryEngine::addToStorage(int number, int itemType, double amount) const {
    if (Town* t = town(number)) t->addToStock(itemType, amount, t->playersStorage);
}

void StoryEngine::addTransportToStorage(int number, int transportType) const {
    if (Town* t = town(number)) t->playersStorage.emplace_back(std::make_shared<TransportUnit>(transportType));
}

void StoryEngine::renameTown(int number, int nameText) const { renameTown(number, Texts::fetch(nameText)); }

void StoryEngine::renameTown(int number, const std::string& name) const {
    Town* t = town(number);
    if (!t) return;
    // The name is stored even when no map screen exists; the labels below are refreshed only on
    // screens that do, so that an open map does not go on showing the old name.
    t->altName = name;
    if (game_.mapMode)
        if (const auto label = game_.mapMode->townNameTexts.find(number);
            label != game_.mapMode->townNameTexts.end() && label->second)
            label->second->setText(*t->altName);
    // The number cannot be negative here, since town() has already found it.
    if (game_.navigationMode && std::size_t(number) < game_.navigationMode->mapTowns.size())
        if (const auto& text = game_.navigationMode->mapTowns[std::size_t(number)].text) text->setText(*t->altName);
}

std::vector<int> StoryEngine::regionTowns(int goodsRow) {
    const GoodsType* row = Item::Goods[goodsRow];
    // A null row gives an empty list, so a caller can loop over the result without a check.
    return row ? row->towns : std::vector<int>{};
}

// --- content checks for events 1 to 44 ---------------------------------------------------------

bool StoryEngine::hasCaravanType(int event, int type) const {
    // The event number serves only the report, so that a gap in the content can be traced to the
    // step that needed it.
    if (Presets::caravanType(type)) return true;
    report("story event " + std::to_string(event) + ": no caravan type " + std::to_string(type) + "; step skipped");
    return false;
}

bool StoryEngine::hasLocation(int event, int number, std::optional<int> location) const {
    const Town* t = town(number);
    // Without a location only the town is checked; with one, the index must also lie from 0 to one
    // below the number of locations.
    if (t && (!location || (*location >= 0 && std::size_t(*location) < t->locations.size()))) return true;
    report("story event " + std::to_string(event) + ": no town " + std::to_string(number) +
           (location ? " location " + std::to_string(*location) : std::string()) + "; step skipped");
    return false;
}

bool StoryEngine::hasItem(int event, int type) const {
    if (Item::Items[type]) return true;
    report("story event " + std::to_string(event) + ": no item type " + std::to_string(type) + "; step skipped");
    return false;
}

// --- the player, battles and the end -------------------------------------------------------------

Caravan* StoryEngine::player() const { return game_.Caravans.empty() ? nullptr : game_.Caravans.front().get(); }

void StoryEngine::changeMoney(double delta, bool capped) const {
    Caravan* you = player();
    if (!you) return;
    // Capped payments stop at what is there: 300 in hand and a cost of 1000 take 300, and a debt
    // of -200 stays at -200. Uncapped ones may push the money below zero.
    if (capped && delta < 0) delta = -std::min(-delta, std::max(0.0, you->money));
    you->money += delta;
}

void StoryEngine::giveGoods(int itemType, double amount) const {
    if (Caravan* you = player()) you->addCargo(itemType, amount);
}

void StoryEngine::takeGoods(int itemType, double amount) const {
    if (Caravan* you = player()) you->reduceCargo(itemType, amount);
}

void StoryEngine::giveTransport(int transportType) const {
    if (Caravan* you = player()) you->addTransport(transportType);
}

void StoryEngine::distributeEverything() const {
    Caravan* you = player();
    if (!you) return;
    you->distributeWeapons();
    you->distributeAmmo();
    you->distributeArmor();
    you->distributeTransport();
}

void StoryEngine::addMissingRoute(int route) const { game_.missingRoutes.push_back(route); }

void StoryEngine::storyBattle(std::vector<std::shared_ptr<Caravan>> allies,
                              std::vector<std::shared_ptr<Caravan>> opponents, BattleSettings settings,
                              std::vector<ObstaclePlacement> obstacles) const {
    // The lists, settings and obstacles are moved into the mode switch, so the parameters must not
    // be read after this call.
    game_.setMode(GameData::battleMode, CaravanList(std::move(allies)), CaravanList(std::move(opponents)),
                  CaravanList{}, std::make_shared<const BattleSettings>(std::move(settings)),
                  std::make_shared<const std::vector<ObstaclePlacement>>(std::move(obstacles)));
    // Written after the switch, so townMode is what remains here whatever setMode stored.
    game_.cameFromMode = GameData::townMode;
}

void StoryEngine::gameOver(int text) const { game_.setMode(GameData::gameOverMode, text); }

void StoryEngine::gameOver(const std::string& text) const { game_.setMode(GameData::gameOverMode, text); }

} // namespace q2
