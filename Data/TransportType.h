#pragma once

#include <limits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Data/ItemAmount.h"

namespace q2 {

// A corner of a unit's outline on the battle grid, in squares from the corner of its anchor
// square; `end` closes one outline of several back to its own first point.
struct SegmentPoint {
    double x = 0;
    double y = 0;
    bool end = false;

    bool operator==(const SegmentPoint&) const = default;
};

// Reads an outline written as [x, y] or [x, y, true] points (transport types and battle
// obstacles); false for anything else, leaving `out` alone. At most `limit` squares aside.
bool readSegmentPoints(const nlohmann::json& v, std::vector<SegmentPoint>& out,
                       double limit = std::numeric_limits<double>::infinity());

// A row of TransportUnit::Types. A column the row's category lacks is NaN (numbers), false
// (flags), 0 (item types) or empty (lists), so readers that ask the wrong category get a
// value that compares false.
struct TransportType {
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();

    // Every category.
    int category = 0; // 1 animal, 2 cart, 3 vehicle
    int name = 0; // text id
    double noticeability = unset;
    int width = 0; // battle squares at direction 0
    int height = 0;
    int imageWidth = 0; // pixels
    int imageHeight = 0;
    double zHeight = unset; // metres
    int elevation = 0; // above 2 blocks lines of fire
    double armor = unset;
    double fireResistance = unset; // percent
    double explosionResistance = unset;
    double maxHealth = unset;
    double capacity = unset; // kg
    double weight = unset; // kg; for animals a typical adult
    int passengers = 0; // seats offered
    int passengerSpaces = 0; // seats taken when riding
    double price = unset;
    std::vector<SegmentPoint> segments;

    // Animals and vehicles.
    double speed = unset;

    // Animals.
    bool canDragCarts = false;
    double forageConsumption = unset; // kg of item 62 a day at the type weight
    double waterConsumption = unset; // litres a day at the type weight
    double milkConsumption = unset; // a suckling's milk a day at the type weight
    double droughtTolerance = unset;
    int meat = 0; // item type
    double skinAmount = unset;
    double lifespan = unset; // months
    double gestation = unset; // days
    double lactation = unset; // days
    double maturity = unset; // days
    double averageKids = unset;
    std::vector<ItemAmount> produces; // per day, every animal of the type
    ItemAmount milk; // item 0: the type gives no milk

    // Carts.
    double multiplication = unset;

    // Carts and vehicles.
    double maxLubricant = unset; // litres

    // Vehicles.
    double fuelConsumption = unset; // litres per 100 km
    double fuelTank = unset;
    double maxWater = unset;
    double yCorrection = unset; // pixels
    bool windPowered = false;
};

} // namespace q2
