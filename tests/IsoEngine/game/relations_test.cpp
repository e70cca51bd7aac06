/*
 * Checks how relations between factions are stored, revealed and changed, and how specific
 * reputations are adjusted. Relations sit in a triangular table: the higher faction number selects
 * the row, the lower one the column, and faction 0 is the player. Reads and writes go through that
 * table, while a change between two factions also moves their relations with third ones unless a
 * preset row exempts them.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {
namespace {

TEST(FactionRelations, StoredOnceForBothOrders) {
    GameData game;
    // Row 2 holds -5 towards faction 0 and -20 towards faction 1; a faction has no entry for
    // itself.
    game.factionRelations = {{}, {0}, {-5, -20}};
    EXPECT_EQ(game.getFactionRelations(1, 2, true), -20);
    EXPECT_EQ(game.getFactionRelations(2, 1, true), -20);

    game.setFactionRelations(1, 2, 7);
    EXPECT_EQ(game.factionRelations[2][1], 7);
    game.setFactionRelations(2, 2, 50); // with itself: nothing
    EXPECT_EQ(game.getFactionRelations(2, 2, true), 0);
    EXPECT_EQ(game.factionRelations, (std::vector<std::vector<double>>{{}, {0}, {-5, 7}}));

    // Beyond the table reads 0; writing there grows the table.
    EXPECT_EQ(game.getFactionRelations(5, 1, true), 0);
    game.setFactionRelations(1, 5, 3);
    // Faction 5 needs row 5, hence six rows, and that row gets five columns, for factions 0 to 4.
    EXPECT_EQ(game.factionRelations.size(), 6u);
    EXPECT_EQ(game.factionRelations[5], (std::vector<double>{0, 3, 0, 0, 0}));

    // No faction (NaN) or not a faction number: 0 and no change.
    const double none = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(game.getFactionRelations(none, 2), 0);
    game.setFactionRelations(1, 1.5, 9);
    game.setFactionRelations(-1, 2, 9);
    // Must be rejected before the table grows, or it would ask for an enormous number of rows.
    game.setFactionRelations(1e12, 2, 9);
    EXPECT_EQ(game.factionRelations.size(), 6u);
    EXPECT_TRUE(game.revealedFactions.empty());
}

TEST(FactionRelations, TouchingThePlayersRelationRevealsTheOtherFaction) {
    struct Case {
        double a, b;
        bool noReveal;
        std::vector<int> revealed;
    };
    const Case cases[] = {
        {5, 0, false, {5}}, {0, 5, false, {5}}, {5, 0, true, {}}, {3, 4, false, {}}, {0, 0, false, {0}},
    };
    for (const auto& c : cases) {
        GameData game;
        // Called only for its side effect; the returned relation does not matter here.
        game.getFactionRelations(c.a, c.b, c.noReveal);
        std::vector<int> revealed;
        for (const auto& [f, on] : game.revealedFactions)
            if (on) revealed.push_back(f);
        EXPECT_EQ(revealed, c.revealed) << c.a << " " << c.b;
    }

    GameData game;
    // With the second faction left out, the change concerns the player, so faction 7 is revealed.
    game.affectFactionRelations(-5, 7);
    EXPECT_TRUE(game.revealedFactions[7]);
}

TEST(FactionRelations, AChangeSpillsOverToThirdFactionsByTheirShare) {
    GameData game;
    // Faction 3 stands at 50 with 1 and at -20 with 2. Faction 4 is at 0 with both, so its share
    // of the change is 0.
    game.factionRelations = {{}, {0}, {0, 0}, {0, 50, -20}, {0, 0, 0, 30}};
    game.affectFactionRelations(10, 1, 2);
    EXPECT_EQ(game.getFactionRelations(1, 2, true), 10);
    EXPECT_DOUBLE_EQ(game.getFactionRelations(2, 3, true), -15); // -20 + 10 x 50 / 100
    EXPECT_DOUBLE_EQ(game.getFactionRelations(1, 3, true), 48); // 50 + 10 x -20 / 100
    EXPECT_EQ(game.getFactionRelations(3, 4, true), 30); // not a party, not touched
    EXPECT_EQ(game.getFactionRelations(1, 4, true), 0);
    EXPECT_TRUE(game.revealedFactions.empty());

    const auto before = game.factionRelations;
    // A faction paired with itself changes nothing, not even for third factions.
    game.affectFactionRelations(10, 3, 3);
    EXPECT_EQ(game.factionRelations, before);
}

TEST(FactionRelations, ExemptionsKeepOneFactionsChangesFromAThird) {
    const PresetTables& presets = Presets::tables();
    // Exemptions have a direction, so keeping two factions apart takes a row each way.
    auto exempt = [&](int from, int to) {
        for (const auto& row : presets.doNotAffectRelations)
            if (row.from == from && row.to == to) return true;
        return false;
    };
    // The shipped tables keep the caravan guild (23) and the bandits (6) apart.
    ASSERT_TRUE(exempt(23, 6) && exempt(6, 23) && !exempt(1, 6) && !exempt(2, 6));

    GameData game;
    game.factionRelations = presets.FactionRelations;
    const double guildBandits = game.getFactionRelations(23, 6, true);
    const double firstBandits = game.getFactionRelations(1, 6, true);
    // Each of these relations sets the size of the other's spill-over. If one were 0, an unchanged
    // value below would prove nothing.
    ASSERT_NE(guildBandits, 0);
    ASSERT_NE(firstBandits, 0);

    game.affectFactionRelations(10, 23, 1);
    EXPECT_EQ(game.getFactionRelations(23, 6, true), guildBandits);
    EXPECT_EQ(game.getFactionRelations(1, 6, true), firstBandits);

    game.affectFactionRelations(10, 1, 2); // the same third faction, for another pair
    // The share is faction 2's relation with 6, found in row 6. If it were -40, the change would
    // be 10 x -40 / 100 = -4.
    EXPECT_DOUBLE_EQ(game.getFactionRelations(1, 6, true), firstBandits + 10 * presets.FactionRelations[6][2] / 100);
}

TEST(SpecificReputations, AnAbsentReputationStartsAtTheChange) {
    GameData game;
    game.affectSpecificReputation(3, 5); // no story object: nothing to do
    game.Story = std::make_shared<Qavrelin2MainStory>();
    game.Story->specificReputations.clear(); // as an older save may hold it
    game.affectSpecificReputation(3, 5);
    // The absent entry became 5 with the first change, so this leaves 3.
    game.affectSpecificReputation(3, -2);
    // NaN counts as absent too. Simply adding to it would stay NaN, whereas the expected result is
    // 1.
    game.Story->specificReputations[4] = std::numeric_limits<double>::quiet_NaN();
    game.affectSpecificReputation(4, 1);
    EXPECT_EQ(game.Story->specificReputations, (std::map<int, double>{{3, 3}, {4, 1}}));
}

} // namespace
} // namespace q2
