/*
 * Checks what one upkeep cycle does to a person (food, water, wounds, morale and a mercenary's
 * pay) and what the pass over a caravan's people does about deaths and morale. PeopleCycle sets up
 * a player's caravan with one person on a known diet, and Pay adds a mercenary whose pay is due.
 * Cases set cargo, needs or money, then run personCycle for one person, peoplePass for one caravan
 * or frame() for the whole map. Results are read from the person, the caravan, the map's list of
 * open dialogues and the story record.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Town.h"
#include "upkeep_fixture.h"

namespace q2::testing {
namespace {

constexpr int meat = 45; // 1210 kcal a kilogram, no water
constexpr int melon = 67; // 300 kcal, 90 percent water
constexpr int water = 1;

class PeopleCycle : public UpkeepTest {
protected:
    // The first person added, who acts as the caravan's leader in the cases on death and morale.
    std::shared_ptr<Character> person;

    void SetUp() override {
        UpkeepTest::SetUp();
        fix(*player, 0);
        person = addPerson(*player);
        eats(Item::Items[meat]->subCategory);
    }
    // Replaces the whole diet of each group with a single goods row, so cargo of another row is
    // not eaten.
    void eats(int goodsRow) {
        for (GroupSettings& g : player->groupSettings) g.foodstuffs = {{goodsRow, 1}};
    }
    void rations(double waterPercent) {
        for (GroupSettings& g : player->groupSettings) g.waterRations = waterPercent;
    }
    // Food a person needs in one cycle, a quarter of the daily amount.
    double G() const { return person->GDA() * 0.25; }
};

TEST_F(PeopleCycle, HungerThirstAndWoundsByTheNumbers) {
    struct Case {
        const char* what;
        double food; // kg of meat; -1: melons enough for the day's water
        double water; // litres in the cargo
        double waterRations;
        double hunger, thirst;
        double hpShare; // of maxHP
        bool riding;
        double hungerAfter, thirstAfter; // NaN: not checked
        double hpChange; // NaN: not checked
    };
    const double NaN = Caravan::NaN;
    // About 0.634 litres, a quarter of the 2.54 needed in a day.
    const double need = 0.035 * 72.5 * 0.25; // litres a cycle
    // What is left of hunger and thirst after a cycle is multiplied by 0.975: in the first row 100
    // comes down to 45, and 45 * 0.975 is 43.875. At half rations 50 percent of the need is
    // missing, so thirst grows by 50 * 0.634 * 0.975, about 30.9. Wounds cost less when riding,
    // and hunger costs its final value divided by 15000.
    const Case cases[] = {
        {"fed G, hunger 100", 100, 100, 100, 100, 0, 1, false, 43.875, NaN, NaN},
        {"half water rations", 100, 100, 50, 0, 0, 1, false, 0, 50 * need * 0.975, NaN},
        {"food water covers the need", -1, 100, 100, 0, 10, 1, false, NaN, 0, NaN},
        {"wound level 4 walking", 100, 100, 100, 0, 0, 0.05, false, 0, 0, -0.3},
        {"wound level 4 riding", 100, 100, 100, 0, 0, 0.05, true, 0, 0, -0.2},
        {"wound level 3 walking", 100, 100, 100, 0, 0, 0.3, false, 0, 0, -0.15},
        {"nothing to eat", 0, 100, 100, 0, 0, 1, false, G() * 0.975, 0, -G() * 0.975 / 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cargo, needs and health are all set anew, as the same person goes through every row.
        player->Cargo.clear();
        if (c.food > 0) {
            eats(Item::Items[meat]->subCategory);
            player->addCargo(meat, c.food);
        } else if (c.food < 0) {
            eats(Item::Items[melon]->subCategory);
            // At 90 percent water this is some 90 litres, far above the need of one cycle.
            player->addCargo(melon, 100);
        }
        player->addCargo(water, c.water, false, true);
        rations(c.waterRations);
        person->hunger = c.hunger;
        person->thirst = c.thirst;
        person->setHP(person->maxHP() * c.hpShare);
        // Riding is stated by a pointer that is not null but leads to no unit, so the cycle may
        // test it and must not follow it. It is cleared right after the call, before other code
        // can use it.
        person->passengerIn = c.riding ? reinterpret_cast<TransportUnit*>(1) : nullptr;
        const double hp = person->HP();
        const double waterBefore = stock(*player, water);
        // True means the person is still in the caravan and the cycle ran to its end.
        ASSERT_TRUE(map->personCycle(*player, *person));
        person->passengerIn = nullptr;
        if (!std::isnan(c.hungerAfter)) {
            EXPECT_NEAR(person->hunger, c.hungerAfter, 1e-6);
        }
        if (!std::isnan(c.thirstAfter)) {
            EXPECT_NEAR(person->thirst, c.thirstAfter, 1e-6);
        }
        if (!std::isnan(c.hpChange)) {
            EXPECT_NEAR(person->HP() - hp, c.hpChange, 1e-6);
        }
        // The cargo holds 100 litres, so an unchanged stock shows that the water in the food is
        // counted before any is drunk.
        if (c.food < 0) {
            EXPECT_EQ(stock(*player, water), waterBefore); // none drunk
        }
    }
}

// With no food aboard the cycle's need G is added to the hunger of 1000, and the sum after the
// 0.975 is what gets divided. Difficulty 1 halves the damage of difficulty 2.
TEST_F(PeopleCycle, DifficultyDividesTheDamage) {
    struct Case {
        int difficulty;
        double divider;
    };
    for (const Case& c : {Case{1, 30000}, Case{2, 15000}}) {
        game.difficulty = c.difficulty;
        player->Cargo.clear();
        player->addCargo(water, 100, false, true);
        person->hunger = 1000;
        person->setHP(person->maxHP());
        ASSERT_TRUE(map->personCycle(*player, *person));
        EXPECT_NEAR(person->maxHP() - person->HP(), (1000 + G()) * 0.975 / c.divider, 1e-9) << c.difficulty;
    }
}

// Each start already lies on a bound, and the extreme needs are there to push morale past it.
TEST_F(PeopleCycle, MoraleStaysWithinOneAndAHundred) {
    player->addCargo(water, 100, false, true);
    for (double start : {1.0, 100.0}) {
        person->setMorale(start);
        person->thirst = start == 1 ? 1e6 : -1e6;
        person->hunger = start == 1 ? 1e6 : 0;
        map->personCycle(*player, *person);
        EXPECT_GE(person->morale(), 1);
        EXPECT_LE(person->morale(), 100);
    }
}

// --- pay -------------------------------------------------------------------------------------

class Pay : public PeopleCycle {
protected:
    std::shared_ptr<Character> mercenary;

    // Pay is due at this very moment, and 1000 covers the salary of 100. The lower minSalary
    // matters only when he goes back to a town for hire.
    void SetUp() override {
        PeopleCycle::SetUp();
        mercenary = addPerson(*player, 2);
        mercenary->salary = 100;
        mercenary->minSalary = 80;
        mercenary->payDay = game.Time;
        player->money = 1000;
    }
};

TEST_F(Pay, AutomaticPayComesOnItsDay) {
    map->personCycle(*player, *mercenary);
    EXPECT_EQ(player->money, 900);
    // 604800 seconds are seven days, counted from the present time.
    EXPECT_EQ(mercenary->payDay, game.Time + 604800);
    EXPECT_TRUE(map->openDialoguesData.empty());
}

// While any box is open the question is held back and nobody is noted as waiting for pay. The pay
// stays due, so the next cycle after the box closes asks.
TEST_F(Pay, TheQuestionWaitsForAnOpenBoxAndDecliningInTheFieldLeavesHimTravelling) {
    mercenary->autoPay = false;
    map->openDialogue(4, "another box");
    map->personCycle(*player, *mercenary);
    EXPECT_EQ(map->openDialoguesData.size(), 1u);
    EXPECT_EQ(map->mercenaryToPayTo, nullptr);

    map->closeDialogue();
    map->personCycle(*player, *mercenary);
    ASSERT_EQ(map->openDialoguesData.size(), 1u);
    EXPECT_EQ(map->openDialoguesData.back().num, 5);
    EXPECT_NE(map->openDialoguesData.back().altVar.find("100€"), std::string::npos);
    EXPECT_EQ(map->mercenaryToPayTo, mercenary);

    map->declinePay();
    EXPECT_TRUE(map->openDialoguesData.empty());
    // Away from a town a refused mercenary changes category but stays among the caravan's people,
    // and no money moves.
    EXPECT_EQ(mercenary->category, PersonCategory::leavingMercenary);
    EXPECT_EQ(player->People.size(), 2u);
    EXPECT_EQ(player->money, 1000);
}

TEST_F(Pay, ApprovingPays) {
    mercenary->autoPay = false;
    map->personCycle(*player, *mercenary);
    // The question is the box on top, showing its text; its Yes pays.
    auto box = map->newestBox();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->text->text().find("100€"), std::string::npos) << box->text->text();
    // Goes through the box's own callback, so the link from the button to the payment is covered
    // as well. Paying also clears the mercenary noted as waiting.
    box->onApprove();
    EXPECT_EQ(player->money, 900);
    EXPECT_TRUE(map->openDialoguesData.empty());
    EXPECT_EQ(map->mercenaryToPayTo, nullptr);
}

// 50 does not cover 100, so nothing is paid and a notice, box 4, opens instead of the question. In
// the field he turns into a leaving mercenary; in a town he goes over to its people for hire at
// his minimum salary.
TEST_F(Pay, MoneyShort) {
    struct Case {
        bool inTown;
        int category; // -1: left the caravan
    };
    for (const Case& c : {Case{false, PersonCategory::leavingMercenary}, Case{true, -1}}) {
        SCOPED_TRACE(c.inTown);
        game.Towns.clear();
        auto town = std::make_shared<Town>(1, &game);
        game.Towns.push_back(town);
        // overTown is an index into Towns, here 0 although the town's number is 1; NaN means the
        // caravan is not over a town.
        player->overTown = c.inTown ? 0 : Caravan::NaN;
        player->money = 50;
        mercenary->category = PersonCategory::mercenary;
        mercenary->hunger = 0;
        if (player->People.size() < 2) player->addPerson(mercenary);
        map->openDialoguesData.clear();
        // Counted beforehand, since a new town may already have people for hire.
        const std::size_t forHire = town->people.size();
        // False in town: he is no longer in the caravan, so the caller must not go on with him.
        ASSERT_EQ(map->personCycle(*player, *mercenary), !c.inTown);
        ASSERT_EQ(map->openDialoguesData.size(), 1u);
        EXPECT_EQ(map->openDialoguesData.back().num, 4);
        if (c.inTown) {
            EXPECT_EQ(player->People.size(), 1u);
            ASSERT_EQ(town->people.size(), forHire + 1);
            EXPECT_EQ(town->people.back(), mercenary);
            EXPECT_EQ(mercenary->salary, 80);
            EXPECT_EQ(mercenary->hunger, 0); // the rest of the cycle was skipped
        } else {
            EXPECT_EQ(mercenary->category, c.category);
            EXPECT_GT(mercenary->hunger, 0); // no food: the cycle went on
        }
        EXPECT_EQ(player->money, 50);
    }
}

// The question is meant for the player, so in another caravan a mercenary without automatic pay is
// let go and no box opens.
TEST_F(Pay, AQuestCaravanDismissesThoseNotOnAutomaticPay) {
    auto quest = std::make_shared<Caravan>(1, nullptr, &game);
    quest->specialPurpose = 20;
    quest->People.clear();
    game.Caravans.push_back(quest);
    auto hired = addPerson(*quest, 2);
    hired->autoPay = false;
    hired->minSalary = 10;
    hired->payDay = 0;
    quest->money = 100;
    map->personCycle(*quest, *hired);
    EXPECT_EQ(hired->category, PersonCategory::leavingMercenary);
    EXPECT_TRUE(map->openDialoguesData.empty());
}

// --- every running frame ---------------------------------------------------------------------

TEST_F(PeopleCycle, DeathsAreReportedAndTheLeadersEndsTheFrame) {
    auto second = addPerson(*player);
    second->setHP(0);
    auto other = std::make_shared<Caravan>(1, nullptr, &game);
    other->specialPurpose = 20;
    // A counter at zero is due, and the frame sets it to 12 again. This caravan comes last in the
    // list, so the 12 shows that the frame went on past the player's dead.
    other->cycleCounter = 0;
    game.Caravans.push_back(other);
    ASSERT_TRUE(frame());
    EXPECT_EQ(player->People.size(), 1u);
    ASSERT_EQ(map->openDialoguesData.size(), 1u);
    EXPECT_EQ(map->openDialoguesData.back().altVar,
              "TESK ODVAR IS DEAD. HE DID NOT LIVE TO SEE THE END OF THE JOURNEY.");
    EXPECT_EQ(other->cycleCounter, 12);

    person->setHP(-1);
    // The leader's death returns false, switches the game's mode and stops the map, and the caller
    // must not run the rest of the frame.
    EXPECT_FALSE(frame());
    EXPECT_EQ(game.mode, 6);
    EXPECT_TRUE(map->stopped);
    EXPECT_EQ(other->cycleCounter, 12); // nothing later in the frame ran
}

TEST_F(PeopleCycle, TheDeadOfThePlayersCaravanLeaveTheirStoryRoleInTheRecord) {
    game.Story = std::make_shared<Qavrelin2MainStory>();
    Qavrelin2MainStory& story = *game.Story;
    auto quest = std::make_shared<Caravan>(1, nullptr, &game);
    quest->specialPurpose = 20;
    quest->People.clear();
    game.Caravans.push_back(quest);
    // A quest caravan's dead are not the player's: the record stays as it is.
    for (int purpose : {2, 3}) {
        auto dying = addPerson(*quest);
        dying->specialPurpose = purpose;
        dying->setHP(0);
    }
    map->peoplePass(*quest);
    EXPECT_FALSE(story.ozrinIsDead);
    EXPECT_TRUE(game.storyInterface.recordedCalls().empty());

    // Set beforehand so that its clearing by a death can be seen.
    story.accompanyedByThum = true;
    for (int purpose : {1, 2, 3, 9, 11}) {
        auto dying = addPerson(*player);
        dying->specialPurpose = purpose;
        dying->setHP(0);
    }
    ASSERT_TRUE(map->peoplePass(*player));
    // Five people die in a single pass, so this also checks that removing one does not skip the
    // next. Only the first person, who is alive, remains.
    EXPECT_EQ(player->People, (std::vector<std::shared_ptr<Character>>{person}));
    EXPECT_EQ(map->openDialoguesData.size(), 5u);
    EXPECT_FALSE(story.accompanyedByThum);
    EXPECT_TRUE(story.ozrinIsDead);
    EXPECT_TRUE(story.eliahsManDead);
    EXPECT_TRUE(story.noraIsDead);
    std::vector<int> events;
    for (const StoryCall& call : game.storyInterface.recordedCalls())
        if (call.kind == StoryCall::Kind::MajorEvent) events.push_back(call.number);
    // Of the five deaths, exactly one is passed on as a major event.
    EXPECT_EQ(events, (std::vector<int>{38}));
}

TEST_F(PeopleCycle, AnEmptyQuestCaravanFallsInactive) {
    auto quest = std::make_shared<Caravan>(1, nullptr, &game);
    quest->specialPurpose = 20;
    quest->People.clear();
    game.Caravans.push_back(quest);
    addPerson(*quest)->setHP(0);
    map->peoplePass(*quest);
    EXPECT_FALSE(quest->active);
    EXPECT_TRUE(map->openDialoguesData.empty()); // only the player's losses are reported
}

TEST_F(PeopleCycle, MoraleSpreadsFromTheCleverAndTheLeaderRecovers) {
    auto dull = addPerson(*player);
    dull->baseIntelligence = person->baseIntelligence - 4;
    person->setMorale(60);
    dull->setMorale(40);
    // Taken from intelligence() and not assumed to be 4, because that is the value the spread
    // works with.
    const double wits = person->intelligence() - dull->intelligence();
    ASSERT_GT(wits, 0);
    map->peoplePass(*player);
    EXPECT_NEAR(person->morale(), 60.2, 1e-9); // the leader rises a hundredth of the gap to 80
    // The leader's rise comes first, so the gap is measured from 60.2 and not 60. With a
    // difference of 4 the other would gain 4 * 20.2 / 1000, about 0.08.
    EXPECT_NEAR(dull->morale(), 40 + wits * (60.2 - 40) / 1000, 1e-9);
}

// The markers are replaced by name, so a text that lacks one would silently drop the name or sum.
// Both genders are checked because each may have its own wording.
TEST(UpkeepTexts, EveryBoxTextResolvesWithItsPlaceholders) {
    struct Case {
        int id;
        std::vector<std::string> markers;
    };
    const Case cases[] = {
        {881, {"@name@"}},  {1259, {"@transport@"}}, {1260, {"@animal@"}}, {3508, {"@animalname@", "@number@"}},
        {1274, {"@name@"}}, {1275, {"@name@"}},      {1276, {"@name@"}},   {1289, {"@name@", "@money@"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Texts::has(c.id)) << c.id;
        for (int gender : {1, 2})
            for (const std::string& m : c.markers)
                EXPECT_NE(Texts::fetch(c.id, gender).find(m), std::string::npos) << c.id << " " << m;
    }
}

} // namespace
} // namespace q2::testing
