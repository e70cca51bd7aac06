/*
 * Checks the table of transport unit types against the design values, the messages for faulty rows
 * and the texts the units show. The table is shared by the whole process, and loading a file
 * replaces its contents. A test that loads another file therefore has to load the default one
 * again at its end, or the tests after it would see the wrong types.
 */
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "IsoEngine/entities/TransportUnit.h"

namespace q2 {
namespace {

// The table as the game's design fixes it, a line per unit type.
TEST(TransportTypes, TheShippedTableHoldsTheDesignValues) {
    struct Row {
        int type, category, name;
        double speed, capacity, weight, maxHealth, price;
        int passengers, passengerSpaces;
    };
    // This is NaN, given to the carts, which have no speed of their own.
    const double none = TransportType::unset;
    const Row rows[] = {
        {1, 1, 890, 5, 50, 160, 150, 15000, 1, 5},
        {2, 2, 891, none, 150, 40, 200, 7000, 1, 4},
        {3, 3, 1154, 22, 600, 245, 200, 500000, 1, 10},
        {4, 1, 2863, 3.5, 0, 90, 70, 4000, 0, 4},
        {5, 1, 2872, 4, 0, 80, 60, 3600, 0, 3},
        {6, 1, 2880, 3, 80, 500, 250, 40000, 1, 6},
        {7, 1, 4206, 12, 110, 500, 150, 80000, 1, 8},
        {8, 2, 4209, none, 300, 65, 250, 35000, 2, 6},
        {9, 1, 4211, 6, 190, 600, 200, 75000, 1, 10},
        {10, 2, 4214, none, 450, 85, 270, 45000, 3, 8},
        {11, 2, 4215, none, 200, 20, 200, 25000, 1, 4},
        {12, 2, 4219, none, 1000, 150, 300, 90000, 6, 16},
        {13, 3, 6058, 16, 12000, 4500, 2000, 8000000, 32, 90},
        {14, 3, 6377, 0.7, 270, 120, 100, 350000, 1, 10},
        {15, 3, 6827, 19, 1600, 750, 400, 2000000, 3, 15},
    };
    // The size counts slot 0, which holds no type: 15 types in slots 1 to 15 give 16.
    EXPECT_EQ(TransportUnit::Types.size(), 16);
    EXPECT_FALSE(TransportUnit::Types.has(0));
    for (const Row& r : rows) {
        const TransportType* t = TransportUnit::Types[r.type];
        // Ends the whole test when a type is absent, because the lines below follow the pointer.
        ASSERT_NE(t, nullptr) << r.type;
        EXPECT_EQ(t->category, r.category) << r.type;
        EXPECT_EQ(t->name, r.name) << r.type;
        // NaN is not equal to itself, so an unset speed needs a check of its own instead of
        // EXPECT_EQ.
        if (std::isnan(r.speed)) {
            EXPECT_TRUE(std::isnan(t->speed)) << r.type;
        } else {
            EXPECT_EQ(t->speed, r.speed) << r.type;
        }
        EXPECT_EQ(t->capacity, r.capacity) << r.type;
        EXPECT_EQ(t->weight, r.weight) << r.type;
        EXPECT_EQ(t->maxHealth, r.maxHealth) << r.type;
        EXPECT_EQ(t->price, r.price) << r.type;
        EXPECT_EQ(t->passengers, r.passengers) << r.type;
        EXPECT_EQ(t->passengerSpaces, r.passengerSpaces) << r.type;
        EXPECT_FALSE(t->segments.empty()) << r.type;
    }
    // A few columns that only one category has.
    EXPECT_EQ(TransportUnit::Types[5]->milk, (ItemAmount{84, 2}));
    EXPECT_EQ(TransportUnit::Types[9]->produces, (std::vector<ItemAmount>{{87, 0.1}}));
    EXPECT_EQ(TransportUnit::Types[11]->multiplication, 3.5);
    EXPECT_EQ(TransportUnit::Types[13]->fuelTank, 350);
    EXPECT_TRUE(TransportUnit::Types[14]->windPowered);
    EXPECT_EQ(TransportUnit::Types[15]->yCorrection, -30);
    EXPECT_EQ(TransportUnit::Types[4]->segments, TransportUnit::Types[1]->segments);
}

TEST(TransportTypes, ABadRowIsNamedAndLeftOut) {
    const std::string file = ::testing::TempDir() + "transport_types_bad.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before load reads it.
    std::ofstream(file) << R"({"rows": {
        "2": {"category": 2, "name": 891, "speed": 4},
        "3": {"category": 5},
        "4": {"category": 1, "name": 1, "colour": "brown"}
    }})";
    const auto problems = TransportTypeTable::load(file);
    // Removed before the first ASSERT, so a failing check does not leave the file behind.
    std::remove(file.c_str());
    ASSERT_EQ(problems.size(), 3u);
    // Each row breaks a different rule: a speed in category 2, a category outside the 1 to 3 of
    // the shipped table, and a key that is not known. The problems come in row order.
    EXPECT_NE(problems[0].find("transport_types_bad.json row 2: \"speed\" does not belong"), std::string::npos);
    EXPECT_NE(problems[1].find("row 3"), std::string::npos);
    EXPECT_NE(problems[2].find("row 4: unknown key \"colour\""), std::string::npos);
    // The shipped type 2 is gone as well, since the load replaced the table instead of adding to
    // it.
    EXPECT_FALSE(TransportUnit::Types.has(2));

    // A file that is not there gives one problem in the returned list.
    const auto missing = TransportTypeTable::load(TransportTypeTable::defaultFile() + ".absent");
    EXPECT_EQ(missing.size(), 1u);
    // Besides checking that the shipped file has no problems, this load restores the table for
    // later tests.
    EXPECT_TRUE(TransportTypeTable::load(TransportTypeTable::defaultFile()).empty());
    EXPECT_TRUE(TransportUnit::Types.has(2));
}

TEST(TransportTypes, EveryTextTheUnitsShowIsWritten) {
    std::vector<int> ids{50,  1153, 1527, 2875, 2876, 1166, 1167, 1168, 996,  12,  1155,
                         899, 6,    1173, 1156, 1137, 1241, 1161, 6379, 1162, 1237};
    // Starts at 1 because slot 0 has no type to take a name from.
    for (int type = 1; type < TransportUnit::Types.size(); ++type) ids.push_back(TransportUnit::Types[type]->name);
    for (int id : ids) EXPECT_TRUE(Texts::has(id)) << id;
    EXPECT_NE(Texts::abbreviation(1167), Texts::fetch(1167)); // the age text uses short forms
    EXPECT_NE(Texts::abbreviation(1168), Texts::fetch(1168));
}

} // namespace
} // namespace q2
