#pragma once

#include <limits>
#include <string>
#include <vector>

#include "Data/ItemAmount.h"
#include "Interface/ColorRecord.h"

namespace q2 {

// Row types of the item catalogue. Conventions for every catalogue row type:
// - a number the row leaves out is NaN (compares false), a flag false, a list empty;
// - text ids are int and 0 means "none" (no text of ours has id 0);
// - indices into other tables are int, 0 where the row has none.
inline constexpr double catalogueUnset = std::numeric_limits<double>::quiet_NaN();

// Items[type]: which table holds the type's row, and where.
struct ItemTypeEntry {
    int category = 0; // 0 none, 1 goods, 2 weapon, 3 ammunition, 4 attachment, 5 armour
    int subCategory = 0; // row number in the category's table, from 1
};

// A page of a book good.
struct BookPage {
    int text = 0;
    std::string align = "left"; // "center" or "left"
};

struct GoodsType {
    int name = 0;
    std::string unit; // "L", "Kg", "g", "m²", "m2" or "" for pieces
    double weight = catalogueUnset; // kg per unit
    bool divisible = false; // counted in tenths
    double price = catalogueUnset; // base price per unit
    int additionalNameText = 0;
    int description = 0;
    int pictureFrom = 0;

    bool food = false;
    double taste = catalogueUnset; // -3 to 10
    double calories = catalogueUnset; // kcal per unit
    double waterPercentage = catalogueUnset;
    bool milk = false;
    bool liquid = false;
    bool market = false;

    bool liquidsContainer = false;
    double volume = catalogueUnset; // litres per container

    bool device = false;
    std::vector<ItemAmount> consumption; // per unit in use per day
    std::vector<ItemAmount> production;
    double electricityConsumption = catalogueUnset;
    double electricityProduction = catalogueUnset;
    double batteryCharge = catalogueUnset; // discharged batteries one unit charges at a time
    double batteries = catalogueUnset;

    bool firstAidKit = false;
    double heal = catalogueUnset;

    double doctorImprove = catalogueUnset;
    double veterinaryImprove = catalogueUnset;
    double mechanicImprove = catalogueUnset;
    double huntingImprove = catalogueUnset;
    double collectingImprove = catalogueUnset;

    bool sightAmplifier = false;
    double amplification = catalogueUnset;

    bool book = false;
    std::vector<BookPage> texts;
    bool map = false;
    std::vector<int> towns;

    bool upperBodyClothing = false;
    bool lowerBodyClothing = false;
    bool shoes = false;
};

struct ArmorType {
    int name = 0;
    int additionalNameText = 0;
    int description = 0;
    int type = 0; // 1 body (a person's Jacket), 2 head (Headgear)
    double armor = catalogueUnset;
    double explosionResistance = catalogueUnset;
    double fireResistance = catalogueUnset;
    ColorRecord color;
    double price = catalogueUnset;
    double weight = catalogueUnset;
    double batteries = catalogueUnset;
    bool upperBodyClothing = false;
    bool hat = false;

    // Sprite types while worn. changeBody holds one type, or two chosen by the wearer's
    // gender (first for gender 1); the others are NaN when absent.
    std::vector<int> changeBody;
    double changeHead = catalogueUnset;
    double changeTopArm = catalogueUnset;
    double changeForearm = catalogueUnset;
    double changeBackHair = catalogueUnset;
    double changeBeard = catalogueUnset;
    double changeLegs = catalogueUnset;
    double changeShoulderPlates = catalogueUnset;
    bool preserveBodyColor = false;
    bool preserveLegsColor = false;
    bool preserveTopArmColor = false;
    bool preserveForearmColor = false;
    bool preserveShoulderPlatesColor = false;
};

} // namespace q2
