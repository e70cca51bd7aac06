/*
 * Brings a GameData to life, either as a new world built from the preset tables or from the bytes
 * of a save. The constructor prepares the shared parts and installs the story engine, then takes
 * one of the two paths; both end in finishInitialization, which creates the screens. A new world
 * is built in a fixed order, because later steps read what earlier ones made: stocks need towns,
 * and shop money needs both stocks and prices.
 */
#include <cmath>

#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/GameHost.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/NavigationScreen.h"
#include "IsoEngine/story/StoryEngine.h"
#include "platform/display/Stage.h"

namespace q2 {

namespace {

constexpr int firstTown = 15; // the town the game starts beside

// What a new game puts into a town's market or into the player's storage there.
struct StartStock {
    int town;
    bool playersStorage;
    std::vector<ItemAmount> items;
};
const StartStock startStocks[] = {
    {15, false, {{1, 250}, {66, 3}, {67, 2}, {68, 1}}},
    {15, true, {{2, 1}, {42, 1}, {229, 1}}},
    {21, true, {{105, 1}, {106, 1}, {29, 45}, {80, 1}, {65, 10}, {1, 8}, {71, 1.3}, {73, 0.8}, {75, 3}}},
    {19, false, {{99, 30}, {100, 30}, {101, 30}, {102, 30}, {95, 200}, {95, 100}}},
    {18, false, {{87, 300}}},
};
constexpr int hiddenTowns[] = {34, 68}; // opened by the story
// Multiplies the salary coefficient of the people in towns when difficulty is 1: a coefficient of
// 1 becomes 0.7.
constexpr double easySalaryFactor = 0.7;
constexpr int shopCategory = 1;

} // namespace

GameData::GameData(std::shared_ptr<rt::Container> screenNode, GameHost* main, SavedArgument saved, bool storyMode,
                   int difficulty, std::shared_ptr<Character> hero) {
    buildTutorialParts();
    startGame();
    // Must be set before the world is built, because buildTowns reads it.
    this->difficulty = difficulty;
    this->storyMode = storyMode;
    this->screenNode = std::move(screenNode);
    Story = std::make_shared<Qavrelin2MainStory>();
    parent = main;
    if (parent) build = parent->buildNumber();
    // Writes to a static member, so the name is shared by every GameData object.
    LOIS_SETTINGS.name = Texts::fetch(1833);
    // A game built for play runs its story; loading's fix-ups already fire events.
    StoryEngine::install(*this);

    // An empty argument means a new game; bytes mean a save to load.
    if (std::holds_alternative<std::monostate>(saved)) {
        buildNewWorld(std::move(hero));
        finishInitialization(true);
    } else if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&saved)) {
        // A refused save leaves the game empty, without screens, and loadError says why.
        if (load(*bytes)) finishInitialization(false);
    }
}

// Keep seedGlobalPrices ahead of fillShopMoney, which values goods through globalItemPrice. The
// hidden towns are switched off last, after stocks and shop money have been set up for them too;
// runTownStage then skips them.
void GameData::buildNewWorld(std::shared_ptr<Character> hero) {
    placePlayersCaravan(std::move(hero));
    buildTowns();
    layRandomGroupAreas();
    putStartStocks();
    factionRelations = Presets::tables().FactionRelations;
    revealedFactions.clear();
    seedGlobalPrices();
    fillShopMoney();
    for (int n : hiddenTowns)
        if (n < int(Towns.size()) && Towns[n]) Towns[n]->active = false;
}

// Expects Caravans to be empty: the player's caravan must land at index 0, where the tutorial
// texts look for the leader as its first person.
void GameData::placePlayersCaravan(std::shared_ptr<Character> hero) {
    const StartPositionPreset& start = Presets::tables().StartPosition;
    auto caravan = std::make_shared<Caravan>(0, nullptr, this);
    caravan->x = mapCenterX = start.x;
    caravan->y = mapCenterY = start.y;
    caravan->direction = start.direction;
    caravan->moving = start.moving;
    Caravans.push_back(caravan);

    // Without a hero from the caller, a plain default character takes the role.
    if (!hero) {
        CharacterSettings settings;
        settings.age = 30;
        settings.gender = 1;
        settings.portraitEyeSockets = 1;
        hero = std::make_shared<Character>(settings);
    }
    caravan->addPerson(hero);
    hero->category = PersonCategory::volunteer;
    hero->neverPanic = true;
    hero->setWeight(hero->idealWeight);
    caravan->category = CaravanCategory::player;
}

void GameData::buildTowns() {
    for (const auto& [n, preset] : Presets::tables().Towns()) {
        // Preset numbers may have gaps. Growing the list leaves empty slots, which is why loops
        // over Towns test for null.
        if (n >= int(Towns.size())) Towns.resize(std::size_t(n) + 1);
        auto town = std::make_shared<Town>(n, this, preset);
        // Turns a map position into a grid square. Rounding is downwards, so a position just below
        // zero falls into square -1, not 0.
        setSquareValue(int(std::floor(preset.x / squareSize)), int(std::floor(preset.y / squareSize)), "town", n);
        if (difficulty == 1)
            for (auto& person : town->people) person->salaryCoefficient *= easySalaryFactor;
        Towns[std::size_t(n)] = std::move(town);
    }
}

void GameData::layRandomGroupAreas() {
    for (const auto& area : Presets::tables().RandomGroups)
        setGroupProbabilitiesArea(area.x, area.y, area.type, area.intensity, area.radius);
}

void GameData::putStartStocks() {
    // Gives null both for a number past the end and for an empty slot, so rows for absent towns
    // are skipped.
    auto town = [this](int n) { return n < int(Towns.size()) ? Towns[std::size_t(n)].get() : nullptr; };
    // Must run before the loop below, or the clearing would wipe the goods just put into this
    // market. The player's storage there is left alone.
    if (Town* t = town(firstTown)) {
        // The first town's market is replaced, not added to.
        t->stock.clear();
        t->GDPperCapita = 6.3;
    }
    for (const StartStock& s : startStocks) {
        Town* t = town(s.town);
        if (!t) continue;
        for (const ItemAmount& e : s.items) {
            if (s.playersStorage) t->addToStock(e.item, e.amount, t->playersStorage);
            else t->addToStock(e.item, e.amount);
        }
    }
}

// Gives every item that an industry consumes or produces an entry at 0, then lets updateEconomy
// run. An item named by several industries still gets one entry.
void GameData::seedGlobalPrices() {
    globalPrices.clear();
    for (int type = 0; type < Industry::Types.size(); ++type) {
        const IndustryType* row = Industry::Types[type];
        if (!row) continue;
        for (const auto& e : row->consumption) globalPrices[e.item] = 0;
        for (const auto& e : row->production) globalPrices[e.item] = 0;
    }
    globalPrices[174] = 0;
    updateEconomy();
}

// Adds to each shop's money the worth of what it holds: 10 pieces at a price of 5 add 50. Slaves
// and transport units count with their own price.
void GameData::fillShopMoney() {
    for (const auto& town : Towns) {
        if (!town) continue;
        const auto& presets = town->preset().locations;
        // Locations and their presets are matched by index, so the loop stops at the shorter list.
        for (std::size_t i = 0; i < town->locations.size() && i < presets.size(); ++i) {
            if (presets[i].category != shopCategory) continue;
            TownLocation& shop = town->locations[i];
            for (const auto& stack : shop.stock) shop.money += globalItemPrice(stack->type) * stack->amount();
            for (const auto& slave : shop.slaves) shop.money += slave->price();
            for (const auto& unit : shop.transport) shop.money += unit->price();
        }
    }
}

// Creates the screens, all hidden at first. A loaded game stops after that; a new one also
// requests a town update and queues the routes marked onInit.
void GameData::finishInitialization(bool newGame) {
    mapMode = std::make_shared<MapMode>(this);
    caravanMenu = std::make_shared<CaravanMenu>(this, lastCaravanMenuCategory);
    navigationMode = std::make_shared<NavigationScreen>(this);
    buildWaitBox();
    // The order here is the order of adding, which puts the wait box above the others.
    for (const rt::DisplayObjectPtr& part :
         std::initializer_list<rt::DisplayObjectPtr>{mapMode, caravanMenu, navigationMode, waitBox}) {
        part->visible = false;
        if (screenNode) screenNode->addChild(part);
    }
    if (!newGame) return;
    mapMode->forceTownUpdate = true;
    for (const auto& [number, route] : Presets::tables().caravanRoutes)
        if (route.onInit) missingRoutes.push_back(number);
}

void GameData::buildWaitBox() {
    constexpr double width = 400, height = 70;
    waitBox = std::make_shared<Dialogue>(width, height);
    waitBox->x = (rt::stageWidth - width) / 2;
    waitBox->y = (rt::stageHeight - height) / 2;
    waitBoxText = std::make_shared<EngineText>("Please wait", 0xFFFFFF, 14, "center", 10, 0, width - 20);
    // Half the box height, so the line sits in the vertical middle.
    waitBoxText->centreGlyphsOn(height / 2);
    waitBox->addToMask(waitBoxText);
}

} // namespace q2
