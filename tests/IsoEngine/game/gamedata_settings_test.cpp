#include <gtest/gtest.h>

#include "Interface/KitSettings.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {
namespace {

// The game's sound switch is the kit's: the widgets hear every change, from either side.
TEST(GameDataSettings, TheSoundSwitchIsTheKits) {
    EXPECT_TRUE(GameData::soundFXOn); // on at start
    for (bool on : {false, true}) {
        GameData::soundFXOn = on;
        EXPECT_EQ(KitSettings::soundFXOn, on);
        KitSettings::soundFXOn = !on;
        EXPECT_EQ(GameData::soundFXOn, !on);
    }
    GameData::soundFXOn = true;
}

} // namespace
} // namespace q2
