/*
 * Brings a loaded save up to the state the present rules expect. repairLoadedGame copies the
 * static numbers and flags out of the save record, fills gaps in towns, relations, prices, caravan
 * settings and reputations, and last walks the migrations table, whose entries patch story flags,
 * routes, caravans and towns. The saved build number decides which bounded entries run. The order
 * matters: averages are computed after the statics are read, and the table works on data already
 * filled in.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/StoryMemberSources.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/SaveGame.h"

namespace q2 {

namespace {

using rt::Value;

Town* townAt(GameData& game, int n) {
    return n >= 0 && n < int(game.Towns.size()) ? game.Towns[std::size_t(n)].get() : nullptr;
}

// Checks the upper bound alone, so callers must pass a location of zero or more.
TownLocation* locationAt(GameData& game, int town, int location) {
    Town* t = townAt(game, town);
    return t && location < int(t->locations.size()) ? &t->locations[std::size_t(location)] : nullptr;
}

void setVisible(GameData& game, int town, int location, bool visible) {
    if (TownLocation* l = locationAt(game, town, location)) l->visible = visible;
}

// The search keeps a route from being listed twice. That matters because the repair for builds
// below 128 may already have pushed the same number.
void appendRoute(GameData& game, int route) {
    if (std::find(game.missingRoutes.begin(), game.missingRoutes.end(), route) == game.missingRoutes.end())
        game.missingRoutes.push_back(route);
}

// A story flag that the game's rules name by what sets it.
bool storyFlag(const GameData& g, StoryMemberSource::By by, int number) {
    return g.Story->get(StoryMemberSource::memberSetBy(by, number)).asBool();
}

void setStoryFlag(GameData& g, StoryMemberSource::By by, int number) {
    g.Story->set(StoryMemberSource::memberSetBy(by, number), Value(true));
}

bool anyActiveCaravanOfPurpose(const GameData& g, double purpose) {
    return std::any_of(g.Caravans.begin(), g.Caravans.end(),
                       [purpose](const auto& c) { return c && c->active && c->specialPurpose == purpose; });
}

using By = StoryMemberSource::By;

// The repairs after the settings are filled, in the order they must run. A repair with a
// bound runs only when the save's build is below it, so a save without a build number gets
// none of those; a repair without one runs for every game.
struct Migration {
    std::optional<int> below;
    void (*repair)(GameData&);
};

// Entries run in table order, not by bound: 147 stands before 144. Each bound is tested on its own
// and is exclusive, so a save of build 144 skips the entry marked 144 but gets 147, 152 and the
// higher ones.
const Migration migrations[] = {
    // The rebel police mission left hanging: its closing event never came.
    {std::nullopt,
     [](GameData& g) {
         // The event is run just when its own flag is still unset, and a game with an active
         // caravan of purpose 13 is left alone.
         const auto& story = *g.Story;
         if (story.laMissionInProgress == 3 && storyFlag(g, By::Response, 2652) && !storyFlag(g, By::Event, 64) &&
             !story.allRebelsAreDead && !story.rebelsReturned && !anyActiveCaravanOfPurpose(g, 13))
             g.storyInterface.executeMajorEvent(64);
     }},
    {111,
     [](GameData& g) {
         setVisible(g, 37, 10, false);
         if (TownLocation* l = locationAt(g, 12, 7)) l->name = 5878;
         g.revealedFactions.clear();
         const auto& names = Presets::tables().factionNames;
         // Marks the numbers from 1 up to the highest key, gaps included: keys 1, 2 and 5 would
         // mark 1 to 5. An empty map has no last key to read.
         if (!names.empty())
             for (int f = 1; f <= names.rbegin()->first; ++f) g.revealedFactions[f] = true;
         if (storyFlag(g, By::Response, 2784)) g.Story->lookingForNauticalAlmanac = false;
     }},
    {119, [](GameData& g) { setStoryFlag(g, By::QuestCompleted, 2); }},
    {std::nullopt, [](GameData& g) { setVisible(g, 2, 1, false); }},
    {std::nullopt,
     [](GameData& g) {
         const auto& accepted = g.Story->acceptedQuests;
         if (std::find(accepted.begin(), accepted.end(), 24) == accepted.end()) return;
         setStoryFlag(g, By::Response, 1883);
         g.Story->dialogueDefaults[26] = 1138;
     }},
    {127,
     [](GameData& g) {
         if (g.Story->federationStartedDefehse && !storyFlag(g, By::Event, 82) && !storyFlag(g, By::Event, 87) &&
             !storyFlag(g, By::Event, 81))
             g.storyInterface.executeMajorEvent(80, true);
     }},
    {128,
     [](GameData& g) {
         for (const auto& [number, route] : Presets::tables().caravanRoutes)
             if (route.onInit) g.missingRoutes.push_back(number);
     }},
    {147,
     [](GameData& g) {
         appendRoute(g, 28);
         if (storyFlag(g, By::Event, 59)) appendRoute(g, 29);
     }},
    {144,
     [](GameData& g) {
         // Starts at 1 because slot 0 holds the player's caravan, which this repair leaves as it
         // is.
         for (std::size_t c = 1; c < g.Caravans.size(); ++c)
             if (const auto& caravan = g.Caravans[c]; caravan && caravan->totalCargo() > caravan->maxCargo())
                 caravan->moving = true;
     }},
    {152,
     [](GameData& g) {
         if (!storyFlag(g, By::Event, 64)) return;
         for (const auto& caravan : g.Caravans)
             if (caravan && caravan->specialPurpose == 9) {
                 caravan->guardPosition.reset();
                 caravan->moving = true;
             }
     }},
    {156,
     [](GameData& g) {
         if (!g.Caravans.empty() && g.Caravans[0] && !g.Caravans[0]->People.empty())
             g.Caravans[0]->People[0]->updateBattlefieldAppearence();
     }},
    {161,
     [](GameData& g) {
         for (const auto& caravan : g.Caravans)
             if (caravan) caravan->deflected = true;
         if (g.Caravans.empty() || !g.Caravans[0]) return;
         for (const auto& person : g.Caravans[0]->People)
             if (person->specialPurpose == 8)
                 for (const auto& stack : person->equipment) stack->inUse = 0;
     }},
    {177,
     [](GameData& g) {
         // Uses find instead of indexing so that a save with no entry for 15 does not gain one. A
         // default that has moved on from 641 is kept.
         auto& defaults = g.Story->dialogueDefaults;
         if (const auto it = defaults.find(15);
             it != defaults.end() && it->second == 641 && storyFlag(g, By::QuestAccepted, 13))
             it->second = 604;
     }},
    {178,
     [](GameData& g) {
         // Stops at the first match, so a single industry goes up for sale. Those without
         // employees were erased earlier in repairLoadedGame.
         if (Town* t = townAt(g, 7))
             for (const auto& industry : t->industries)
                 if (industry->type == 18) {
                     industry->forSale = true;
                     break;
                 }
     }},
};

// The category averages, where the save has none.
void fillAveragePrices(GameData& game) {
    // NaN marks a value the save lacked. The food figure is a price per calorie taken over the
    // totals: goods costing 10 and 30 with 100 and 300 calories give 40 / 400 = 0.1. With no
    // calories at all it is 0.
    if (std::isnan(GameData::foodAveragePrice)) {
        double price = 0, calories = 0;
        for (int row = 1; row < Item::Goods.size(); ++row) {
            const GoodsType* goods = Item::Goods[row];
            const auto type = goods && goods->food ? Item::itemNumFromCatSubCat(1, row) : std::nullopt;
            if (!type) continue;
            price += game.globalItemPrice(*type);
            calories += goods->calories;
        }
        GameData::foodAveragePrice = calories > 0 ? price / calories : 0;
    }
    for (const auto& field : savegame::staticsToSave()) {
        if (!field.number || !std::isnan(*field.number) || field.name == "foodAveragePrice" ||
            field.name == "averageGDPperCapita")
            continue;
        // The field's name doubles as the category key: the 12 characters of AveragePrice are cut
        // from its end and the rest goes to categoryFlag. A new saved number without that ending
        // has to be excluded above.
        const std::string category(field.name.substr(0, field.name.size() - std::string_view("AveragePrice").size()));
        double sum = 0;
        int count = 0;
        for (int type = 1; type < Item::Items.size(); ++type) {
            const CatalogueRow row = Item::getDataFromType(type);
            if (!row || !row.categoryFlag(category)) continue;
            sum += game.globalItemPrice(type);
            ++count;
        }
        *field.number = count ? sum / count : 0;
    }
    if (std::isnan(GameData::averageGDPperCapita)) GameData::averageGDPperCapita = 400;
}

} // namespace

void GameData::repairLoadedGame() {
    LoadState& s = *loading_;
    const Value& record = s.record;

    // These statics outlive a single game, so a value missing from the save is overwritten too:
    // numbers become NaN, for fillAveragePrices to replace, and flags become false. Otherwise
    // figures from a game played earlier would carry over.
    for (const auto& field : savegame::staticsToSave()) {
        const Value v = record.get(field.name);
        if (field.number) *field.number = v.isNumber() ? v.asNumber() : Caravan::NaN;
        else *field.flag = v.isBool() && v.asBool();
    }

    const auto& savedTowns = record.get(savegame::townsKey);
    for (int n : {23, 24}) {
        const Value saved = savedTowns.at(std::size_t(n));
        Town* town = townAt(*this, n);
        if (!saved.isObject() || !town) continue;
        if (saved.get("discovered").isBool()) town->discovered = saved.getBool("discovered");
        const Value visible = saved.get("locations").at(0).get("visible");
        if (visible.isBool() && !town->locations.empty()) town->locations[0].visible = visible.asBool();
    }

    // Floor, not truncation, picks the square: with a square size of 50, a coordinate of -10 would
    // fall in square -1 and not in 0.
    for (const auto& town : Towns)
        if (town)
            setSquareValue(int(std::floor(town->x() / squareSize)), int(std::floor(town->y() / squareSize)), "town",
                           town->type);

    fillAveragePrices(*this);

    // Appends just the rows beyond the saved size: with 8 saved and 10 preset, rows 8 and 9 are
    // added and the saved ones stay.
    const auto& presetRelations = Presets::tables().FactionRelations;
    for (std::size_t f = factionRelations.size(); f < presetRelations.size(); ++f)
        factionRelations.push_back(presetRelations[f]);
    if (producedToday.size() < workshopRecipeSlots(workshopRecipes))
        producedToday.resize(workshopRecipeSlots(workshopRecipes), 0);
    // The negated comparison resets NaN to 0 along with negative numbers.
    if (!(Story->boltsToBring >= 0)) Story->boltsToBring = 0;
    if (!savedTowns.at(34).isObject())
        if (Town* t = townAt(*this, 34)) t->active = false;
    if (!record.has("monthlyCounter")) monthlyCounter = 0;

    for (const auto& town : Towns)
        if (town) std::erase_if(town->industries, [](const auto& industry) { return industry->employees == 0; });

    for (const auto& caravan : Caravans) {
        // The limit on the absolute value also rejects NaN, since a comparison with it is false,
        // and keeps the conversion to int within range.
        if (!caravan || caravan->category != CaravanCategory::route || !(std::abs(caravan->route) < 1e9)) continue;
        const auto route = Presets::tables().caravanRoutes.find(int(caravan->route));
        if (route == Presets::tables().caravanRoutes.end()) continue;
        const auto& points = route->second.points;
        if (caravan->routePoint >= 0 && caravan->routePoint < double(points.size()))
            directCaravanToTown(*caravan, points[std::size_t(caravan->routePoint)].town);
    }

    for (const auto& caravan : Caravans) {
        if (!caravan) continue;
        for (std::size_t g = 1; g < caravan->groupSettings.size(); ++g)
            for (int row = 1; row < Item::Goods.size(); ++row)
                if (const GoodsType* goods = Item::Goods[row]; goods && goods->food)
                    caravan->groupSettings[g].foodstuffs.try_emplace(row, 10);
    }

    for (std::size_t r = 0; r < reputationNames.size(); ++r) Story->specificReputations.try_emplace(int(r), 0);

    // An item that already has a global price keeps it, so one listed by several industries is
    // handled once. An item without a catalogue row gets 0.
    const auto givePrice = [this](int item) {
        if (globalPrices.contains(item)) return;
        const CatalogueRow row = Item::getDataFromType(item);
        globalPrices[item] = row ? row.price() : 0;
    };
    for (int type = 0; type < Industry::Types.size(); ++type) {
        const IndustryType* row = Industry::Types[type];
        if (!row) continue;
        for (const auto& e : row->consumption) givePrice(e.item);
        for (const auto& e : row->production) givePrice(e.item);
    }
    givePrice(174);

    displayedTutorials[34] = true;
    if (Story->laMissionInProgress == 2) setVisible(*this, 32, 4, true);

    for (const Migration& m : migrations)
        if (!m.below || (s.build && *s.build < *m.below)) m.repair(*this);
}

} // namespace q2
