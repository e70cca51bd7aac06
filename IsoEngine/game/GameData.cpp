#include "IsoEngine/game/GameData.h"

#include <cmath>

#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/NavigationScreen.h"

namespace q2 {

GameData* GameData::currentGame = nullptr;

const std::vector<double> GameData::medsDosage{0, 5, 10, 20, 50};

const std::vector<std::string> GameData::itemCategories(consumptionCategoryNames.begin(),
                                                        consumptionCategoryNames.end());
const std::map<std::string, int> GameData::itemCategoryNames{
    {"food", 15}, {"upperBodyClothing", 1413}, {"lowerBodyClothing", 1414}, {"shoes", 1306}, {"hat", 1003}};

const std::vector<ItemAmount> GameData::huntingItems{{45, 0.15}, {71, 0.25}, {73, 0.25}, {75, 0.35}};
const std::vector<ItemAmount> GameData::huntingEggs{{72, 0.5}, {74, 0.5}};

std::vector<int> GameData::chargers;
double GameData::foodAveragePrice = 0;

bool GameData::belongToTheSameCategory(const CatalogueRow& a, const CatalogueRow& b) { return a.sharesCategoryWith(b); }

void GameData::addItemToArray(std::vector<ItemAmount>& list, const ItemAmount& entry) {
    for (auto& existing : list) {
        if (existing.item == entry.item) {
            existing.amount += entry.amount;
            return;
        }
    }
    list.push_back(entry);
}

void GameData::rebuildChargers() {
    chargers.clear();
    for (int row = 1; row < Item::Goods.size(); ++row) {
        const GoodsType* goods = Item::Goods[row];
        if (!goods || !(goods->batteryCharge > 0)) continue;
        if (auto type = Item::itemNumFromCatSubCat(1, row)) chargers.push_back(*type);
    }
}

// The steps every game object takes before its world is built or loaded.
void GameData::startGame() {
    rebuildChargers();
    currentGame = this;
    producedToday.assign(workshopRecipeSlots(workshopRecipes), 0);
    globalCounter = secondsSinceDailyTick();
}

double GameData::secondsSinceDailyTick() const {
    constexpr double day = 86400, dailyTickAt = 54000; // 15:00
    // A clock before the epoch still has its time of day in [0, 86400).
    double ofDay = std::fmod(Time, day);
    if (ofDay < 0) ofDay += day;
    const double since = ofDay - dailyTickAt;
    if (!std::isfinite(since)) return 0; // a broken clock: the day starts over
    return since < 0 ? since + day : since;
}

GameData::GameData() { startGame(); }

void GameData::becomeCurrent() {
    rebuildChargers();
    currentGame = this;
}

GameData::~GameData() {
    if (currentGame == this) currentGame = nullptr;
    // Screens can outlive a game that was never removed (their node still holds them); they
    // must not reach back into it on the next frame.
    if (mapMode && mapMode->GD == this) mapMode->GD = nullptr;
    if (navigationMode && navigationMode->GD == this) navigationMode->GD = nullptr;
    // The caravan menu listens for every frame; it stops listening with its game.
    if (caravanMenu && caravanMenu->GD == this) caravanMenu->remove();
}

} // namespace q2
