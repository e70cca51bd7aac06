#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Presets.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/game/GameData.h"

namespace q2::testing {

// A running game and towns built from presets written in the test.
class EconomyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(CatalogueLoader::reload().empty()); }

    GameData game;

    // A town of the given people with the given works, and no places or people for hire.
    std::unique_ptr<Town> town(double population, std::vector<IndustryPreset> works = {}, int type = 1) {
        TownPreset p;
        p.name = 30001;
        p.population = population;
        p.tax = 0.1;
        p.electricityPrice = 2;
        p.storagePrice = 10;
        p.noPeopleToHire = true;
        p.industries = std::move(works);
        return std::make_unique<Town>(type, &game, std::move(p));
    }

    // GDP per head for a wealth factor from 0.5 to 2.5.
    static double gdpFor(double wealthFactor) { return wealthFactor * 300; }
};

} // namespace q2::testing
