/*
 * Checks a panel that pays for prisoners handed over to a station, and what the hand-over does to
 * the game. A test sets faction relations and adds prisoners, then opens the panel, which lists
 * those whose former faction the station is hostile to and works out the selected one's reward.
 * Claiming opens a question; approving it removes the person, pays the reward, shifts relations
 * and reputation and moves on to the next prisoner, while declining leaves the state as it was.
 * Faction 0 in the relation calls is the player's.
 */
#include "Data/Qavrelin2MainStory.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/town/PoliceStation.h"
#include "facility_fixture.h"

namespace q2::testing {

namespace {

// Faction ids. SetUp makes enemy hostile to the station and friendly well disposed; third has no
// relation set there, so a test that wants one sets it itself.
constexpr double station = 5, enemy = 6, friendly = 7, third = 8;

class Police : public FacilityTest {
protected:
    void SetUp() override {
        FacilityTest::SetUp();
        // A hand-over writes a reputation into the story, so one has to exist before a claim is
        // approved.
        game.Story = std::make_shared<Qavrelin2MainStory>();
        game.setFactionRelations(station, enemy, -50);
        game.setFactionRelations(station, friendly, 20);
        panel = build<PoliceStation>();
    }
    std::shared_ptr<Character> prisoner(double oldFaction, int category = PersonCategory::prisoner) {
        auto p = person(100, category);
        p->oldFaction = oldFaction;
        return p;
    }
    PoliceStation& open(double reward = 100) {
        panel->setFacility(station, reward, "POLICE, QESH AMAR", List::librarySymbol("filtericonprisoners"));
        panel->visible = true;
        runner.step();
        return *panel;
    }
    // The identities come in strip order, so a comparison checks the order as well as the members.
    std::vector<const void*> listed() const {
        std::vector<const void*> out;
        for (const ListEntry& e : panel->strip->finalList) out.push_back(e.item.identity());
        return out;
    }

    std::shared_ptr<PoliceStation> panel;
};

TEST(PoliceReward, RoundsToUnitsTensOrHundreds) {
    // The rounding steps grow with the sum: a price of 3,000 gives 2, 9,000 gives 20 and 15,000
    // gives 100. The -50 passed below is the station's relation to the prisoner's former faction.
    struct Case {
        double price, reward;
    } cases[] = {{3000, 2}, {9000, 20}, {15000, 100}, {30000, 200}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(PoliceStation::rewardFor(c.price, 100, -50), c.reward) << c.price;
    // A station whose relation has turned friendly pays nothing, never a negative reward.
    EXPECT_EQ(PoliceStation::rewardFor(30000, 100, 1), 0);
}

TEST_F(Police, OnlyPrisonersOfHostileFactionsQualify) {
    // Both conditions must hold, the prisoner category and a hostile former faction. The friendly,
    // neutral, own and NaN factions drop out, as do the enemy's slave and mercenary; the two that
    // remain keep their order.
    auto wanted = prisoner(enemy);
    prisoner(friendly);
    prisoner(third); // neutral
    prisoner(station);
    prisoner(Character::NaN);
    prisoner(enemy, PersonCategory::slave);
    prisoner(enemy, PersonCategory::mercenary);
    auto second = prisoner(enemy);
    open();
    EXPECT_EQ(listed(), (std::vector<const void*>{wanted.get(), second.get()}));
}

TEST_F(Police, AWoundedPrisonerBringsLess) {
    auto p = prisoner(enemy);
    open(2000);
    const double whole = panel->rewardSum;
    EXPECT_GT(whole, 0);
    EXPECT_EQ(panel->rewardLine->text(), Texts::fetch(2855) + ": " + MathFunctions::NumberFormat(whole, 0) + " €");
    // Lower health reduces price(), and opening again works the reward out from it.
    p->setHP(40);
    open(2000);
    EXPECT_LT(panel->rewardSum, whole);
    EXPECT_EQ(panel->rewardSum, PoliceStation::rewardFor(p->price(), 2000, -50));
}

TEST_F(Police, AHandOverPaysAndShiftsRelationsAndReputation) {
    // A missing entry counts as 0, so one hand-over must leave -1.
    game.Story->specificReputations.erase(PoliceStation::smugglingReputation); // unset
    auto first = prisoner(enemy);
    auto second = prisoner(enemy);
    // The station's gain of 1 spills over to third in proportion to their relation: 40 of 100
    // gives 0.4.
    game.setFactionRelations(station, third, 40);
    const double money = you->money, toPlayer = game.getFactionRelations(station, 0);
    const double thirdToPlayer = game.getFactionRelations(third, 0);
    open(5000);
    // Read before the claim, because the panel moves on to the second prisoner once the first is
    // gone.
    const double reward = panel->rewardSum;
    press(*panel->handOverButton);
    EXPECT_EQ(message(*panel->ConfirmDialogue), "HAND " + rt::toUpper(first->name) + " OVER TO THE POLICE FOR " +
                                                    MathFunctions::NumberFormat(reward, 0) +
                                                    " €? HE WILL NOT COME BACK.");
    approve(*panel);
    EXPECT_EQ(std::count(you->People.begin(), you->People.end(), first), 0);
    EXPECT_DOUBLE_EQ(you->money, money + reward);
    EXPECT_DOUBLE_EQ(game.getFactionRelations(station, 0), toPlayer + 1);
    EXPECT_DOUBLE_EQ(game.getFactionRelations(third, 0), thirdToPlayer + 0.4); // spilled over
    EXPECT_EQ(game.Story->specificReputations.at(PoliceStation::smugglingReputation), -1);
    EXPECT_EQ(panel->selectedTarget, second);
    EXPECT_EQ(panel->nameLine->text(), rt::toUpper(second->name));
}

TEST_F(Police, DecliningChangesNothing) {
    auto p = prisoner(enemy);
    const double money = you->money;
    // A copy of the whole map, so an added entry would show as well as a changed one.
    const auto reputations = game.Story->specificReputations;
    open();
    panel->claimReward();
    press(*panel->ConfirmDialogue->cancelButton);
    EXPECT_EQ(you->People.back(), p);
    EXPECT_DOUBLE_EQ(you->money, money);
    EXPECT_EQ(game.getFactionRelations(station, 0), 0);
    EXPECT_EQ(game.Story->specificReputations, reputations);
}

TEST_F(Police, AfterTheLastOnlyTheExitIsLeftInTheMiddle) {
    prisoner(enemy);
    open();
    panel->claimReward();
    approve(*panel);
    EXPECT_FALSE(panel->selectedTarget);
    EXPECT_EQ(panel->nameLine->text(), up(2858));
    EXPECT_FALSE(panel->strip->visible);
    EXPECT_FALSE(panel->handOverButton->visible);
    EXPECT_FALSE(panel->rewardLine->visible);
    // 103 is the distance from the button's left edge to its middle, which has to lie at 440.
    EXPECT_DOUBLE_EQ(panel->exitButton->x + 103, 440);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("police_empty.png")));
}

// A hand-over moves the station's relations with third factions too, so a prisoner who
// qualified when the panel opened may no longer be wanted.
TEST_F(Police, TheListIsWorkedOutAgainAfterEachHandOver) {
    // The player's relation of 100 with enemy passes the station's gain of 1 on in full, which
    // should lift -0.5 to about 0.5. The second prisoner is then still in the caravan but no
    // longer wanted.
    game.setFactionRelations(station, enemy, -0.5);
    game.setFactionRelations(0, enemy, 100);
    prisoner(enemy);
    prisoner(enemy);
    open();
    ASSERT_EQ(listed().size(), 2u);
    panel->claimReward();
    approve(*panel);
    EXPECT_GE(game.getFactionRelations(station, enemy), 0);
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(panel->selectedTarget);
}

TEST_F(Police, ScreenLooksRight) {
    prisoner(enemy);
    auto woman = prisoner(enemy);
    woman->gender = 2;
    prisoner(enemy);
    open(3000);
    ASSERT_TRUE(runner.save(outPath("police.png")));
    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("police_1080.png")));
    // Opening selects the first prisoner, so the woman has to be chosen here; her gender of 2 must
    // turn the question's HE into SHE.
    panel->selectTarget(ListObject(woman));
    panel->claimReward();
    EXPECT_NE(message(*panel->ConfirmDialogue).find("SHE WILL NOT"), std::string::npos);
}

} // namespace
} // namespace q2::testing
