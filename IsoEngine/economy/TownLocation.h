#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Data/ItemAmount.h"
#include "Data/Presets.h"

namespace q2 {

class Character;
class Item;
class TransportUnit;

// One shop or other place of a town, built from the preset place of the same index; its
// category and sub-category stay in the preset.
struct TownLocation {
    bool visible = true;
    int name = 0; // text id
    std::vector<std::shared_ptr<Item>> stock;
    std::vector<std::shared_ptr<Character>> slaves;
    std::vector<std::shared_ptr<TransportUnit>> transport;
    std::vector<ItemAmount> assortment; // what the place keeps, with its reference amount
    std::vector<TransportAssortmentEntry> transportAssortment;
    double slavesAmount = 0; // the most slaves it keeps
    double money = 0;
    double margin = 0;
    double relPrice = 1; // price factor of a healer's services
    std::optional<std::vector<int>> surgeries;
    std::optional<int> character; // places bound to a story character
    std::optional<std::vector<std::shared_ptr<Character>>> people; // places that keep people
};

} // namespace q2
