#pragma once

#include <vector>

#include "Data/ItemAmount.h"

namespace q2 {

// A caravan's daily production and consumption. With the electricity-only request only the
// first two figures are filled.
struct CaravanConsProd {
    double electricityProduction = 0;
    double electricityConsumption = 0;
    std::vector<ItemAmount> production;
    std::vector<ItemAmount> consumption;
    double foodConsumption = 0; // kcal a day: people at their rations, sucklings' milk
    double fuelPer100Km = 0; // litres
    double foodProduction = 0; // kcal a day of the food produced
    double waterInFood = 0; // litres a day in the food produced
};

// One food's share of a meal: how much of the cargo stack of itemType to eat.
struct FoodstuffPortion {
    int item = 0; // goods row
    double amount = 0; // in the food's own unit
    int itemType = 0;

    bool operator==(const FoodstuffPortion&) const = default;
};

} // namespace q2
