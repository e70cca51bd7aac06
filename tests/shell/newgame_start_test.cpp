// A new game started from the shell on the shipped presets: what each mode puts into the
// new world, and the order of the extensions' hook and the seed.

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Presets.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/SeededRandom.h"
#include "shell/CharacterSetupScreen.h"
#include "shell/GameDataSession.h"
#include "shell/LoadSaveDialogue.h"
#include "shell_fixture.h"

namespace {

// The real game, noting the shared seed when the extensions' hook runs and the modes asked.
struct WatchedSession : q2::GameDataSession {
    // Refers to the fixture's own field, so the test can read the value without reaching into the
    // session that the shell owns.
    double& seedAtHook;
    WatchedSession(const rt::ContainerPtr& node, q2::GameHost& host, const q2::NewGameChoices& choices, double& seed)
        : GameDataSession(node, host, false, choices), seedAtHook(seed) {}
    // The seed is read before the base hook runs, so nothing the base does to it can colour the
    // reading.
    void executeDLCOnInit() override {
        seedAtHook = rt::SeededRandom::seed();
        GameDataSession::executeDLCOnInit();
    }
};

constexpr double notASeed = 16777215; // never drawn: seeds lie below it

// Adds up every stack of the type, since one cargo may hold several, and gives 0 when there is
// none.
double cargo(const q2::Caravan& c, int type) {
    double sum = 0;
    for (const auto& stack : c.Cargo)
        if (stack->type == type) sum += stack->amount();
    return sum;
}

// Amounts are compared exactly, so the expected number must be the same double as the stored one.
// A wrong town or location index throws from at() instead of counting as "not found".
bool inAssortment(q2::GameData& g, int town, int location, int item, double amount) {
    for (const auto& e : g.Towns.at(std::size_t(town))->locations.at(std::size_t(location)).assortment)
        if (e.item == item && e.amount == amount) return true;
    return false;
}

class NewGameStart : public shellfx::ShellRun {
protected:
    // NaN equals nothing, itself included, so a comparison with this field fails if the hook has
    // never run.
    double seedAtHook = NAN;
    static void SetUpTestSuite() { ASSERT_TRUE(q2::CatalogueLoader::reload().empty()); }

    // Used in place of start() when a test needs the real game: the factory hands the shell a
    // WatchedSession. The lambda captures the fixture, which therefore has to outlive any session
    // made through it.
    void startReal() {
        main = std::make_shared<q2::Qavrelin2>(
            [this](const rt::ContainerPtr& node, q2::GameHost& host, bool, const q2::NewGameChoices& choices) {
                return std::make_unique<WatchedSession>(node, host, choices, seedAtHook);
            });
        stage.addChild(main);
    }
    // Hides the inherited game() and dereferences without a check, so call it only once a game is
    // running.
    q2::GameData& game() { return *main->GD->game(); }
};

TEST_F(NewGameStart, EachModeFitsOutItsWorld) {
    const auto& presets = q2::Presets::tables();
    const q2::ItemAmount rows[] = {{166, 0.3}, {229, 0.5}, {166, 0.5}, {229, 0.5}, {206, 0.5}, {206, 0.3}, {207, 0.4}};
    // These arrays run parallel to rows. Row 4, for example, expects item 206 with amount 0.5 in
    // town 36 at location 3.
    const int rowTown[] = {23, 23, 27, 27, 36, 40, 5}, rowLocation[] = {2, 2, 1, 1, 3, 2, 3};
    startReal();
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "story mode" : "free play");
        // The same world without the start, for what the start adds.
        rt::SeededRandom::setSeed(5);
        auto node = std::make_shared<rt::Container>();
        double baseContainers, baseWater, baseMoney;
        {
            // Built with the same mode as the shell's game, so that the differences measured below
            // come from the start alone. The block destroys this world before the shell creates
            // its own, and only the three numbers remain.
            q2::GameData base(node, main.get(), {}, mode == 1, 1);
            baseContainers = cargo(*base.Caravans[0], 65);
            baseWater = cargo(*base.Caravans[0], 1);
            baseMoney = base.Caravans[0]->money;
            EXPECT_EQ(cargo(*base.Caravans[0], 136), 0);
        }
        // Building the first world may have moved the shared generator on, so it is set back to 5.
        // Otherwise cargo and money could differ through other draws and the comparisons with the
        // base values would mean nothing.
        rt::SeededRandom::setSeed(5);
        // The choices are written straight into the shell and screens 6 and 7 are skipped. The two
        // steps after screen 8 let its countdown run out, which starts the game.
        main->setToMode = mode;
        main->setAutoSave = mode == 2;
        main->setScreen(8);
        h.step(2);
        ASSERT_EQ(screen(), 4);
        q2::GameData& g = game();
        q2::Caravan& c = *g.Caravans[0];
        EXPECT_EQ(g.storyMode, mode == 1);
        // The shell's choices 1 and 2 become other numbers in the game: story opens in mode 9 and
        // free play in mode 1.
        EXPECT_EQ(g.mode, mode == 1 ? 9 : 1);
        EXPECT_EQ(g.autoSave, mode == 2);
        EXPECT_EQ(c.x, mode == 1 ? presets.StartPosition.x : -12600);
        EXPECT_EQ(c.y, mode == 1 ? presets.StartPosition.y : 3700);
        EXPECT_EQ(g.mapCenterX, c.x);
        EXPECT_EQ(g.mapCenterY, c.y);
        EXPECT_EQ(c.money, mode == 1 ? baseMoney : 10000);
        EXPECT_EQ(cargo(c, 136), mode == 1 ? 0 : 1);
        EXPECT_EQ(cargo(c, 65), baseContainers + 2);
        // Two more of water, unless the containers were full before.
        const double roomLeft = c.maxLiquidAmount(1);
        // The small tolerance absorbs rounding in the liquid sums; anything further below zero
        // would mean more water than the containers hold.
        EXPECT_GE(roomLeft, -1e-9);
        EXPECT_GT(cargo(c, 1), baseWater);
        EXPECT_TRUE(cargo(c, 1) == baseWater + 2 || std::abs(roomLeft) < 1e-9) << cargo(c, 1) << " " << roomLeft;
        // The expected result is mode == 2, so each row is checked both ways: present in free play
        // and absent in story mode.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(inAssortment(g, rowTown[i], rowLocation[i], rows[i].item, rows[i].amount), mode == 2)
                << "row " << i;
        if (mode == 2) {
            EXPECT_TRUE(g.Towns.at(19)->locations.at(0).visible);
        }
        EXPECT_EQ(main->theCharacter, nullptr);
        // Returning to the title ends this game, so the second mode starts from a shell with no
        // game running.
        main->setScreen(2);
    }
}

TEST_F(NewGameStart, TheHookRunsBeforeTheSeedIsDrawn) {
    startReal();
    // The shared seed is given a value that no draw can produce. If the hook still sees it, the
    // game had not drawn its own seed by then.
    rt::SeededRandom::setSeed(notASeed);
    main->setScreen(4);
    EXPECT_EQ(seedAtHook, notASeed);
    const double seed = game().seed;
    EXPECT_GE(seed, 0);
    EXPECT_LT(seed, notASeed);
    EXPECT_EQ(seed, std::floor(seed));
    EXPECT_EQ(rt::SeededRandom::seed(), seed);
}

// A launch at a given wall-clock time: the hero first offered and the first random name.
TEST_F(NewGameStart, EachLaunchOffersItsOwnHeroUnlessTheClockIsFixed) {
    const auto kept = q2::saveslots::now;
    // Each call is a fresh launch, with the old shell stopped and a new one started after the
    // clock is set. The result joins the hero first offered with the next random name, so both
    // must repeat for equal times.
    auto firstHero = [&](double msSince1970) {
        // The time is captured by value because the function stays in the global clock after
        // firstHero has returned.
        q2::saveslots::now = [msSince1970] { return msSince1970; };
        stop();
        start();
        main->setScreen(6);
        q2::CharacterSetupScreen& screen = *main->charSetupScreen;
        const q2::Character& hero = *screen.theCharacter;
        std::string seen = hero.name + " hair " + std::to_string(hero.portraitHair) + " head " +
                           std::to_string(hero.portraitHead) + " skin " + std::to_string(hero.skinColor.r);
        // The hero is held by reference and randomName changes it in place, so the first name has
        // to be copied into the string before this call.
        screen.randomName();
        return seen + " then " + hero.name;
    };
    // One millisecond more is enough to give another hero. At this size a double still tells whole
    // milliseconds apart, so launch + 1 really is a different time.
    const double launch = 1.8e12;
    EXPECT_EQ(firstHero(launch), firstHero(launch));
    EXPECT_NE(firstHero(launch), firstHero(launch + 1));
    q2::saveslots::now = kept;
}

TEST_F(NewGameStart, FromTheTitleIntoEitherModeWithTheRealGame) {
    main = std::make_shared<q2::Qavrelin2>();
    stage.addChild(main);
    for (int mode : {1, 2}) {
        main->setScreen(2);
        h.click(175, 64 + 60 + 15); // new game
        ASSERT_EQ(screen(), 6);
        // A name given by hand marks the hero, so the check on the caravan's first person proves
        // that this very character was carried into the game.
        main->charSetupScreen->theCharacter->name = "Orvek Tamasin";
        h.click(670, 460); // done
        ASSERT_EQ(screen(), 7);
        // Story mode needs no click, because each new game from the title starts with mode 1
        // selected, even after a free-play round.
        if (mode == 2) h.click(359, 40 + 60 + 9); // free play
        h.click(542, 420); // start
        ASSERT_EQ(screen(), 8);
        h.step(2);
        ASSERT_EQ(screen(), 4);
        ASSERT_NE(main->GD->game(), nullptr);
        EXPECT_EQ(main->GD->game()->mode, mode == 1 ? 9 : 1);
        EXPECT_EQ(main->GD->game()->Caravans[0]->People.at(0)->name, "Orvek Tamasin");
    }
    // Free play opens on the travel screen, and it keeps running there.
    q2::GameData& g = *main->GD->game();
    ASSERT_TRUE(g.mapMode);
    EXPECT_EQ(g.currentScreenContainer, g.mapMode);
    EXPECT_TRUE(g.mapMode->visible && g.mapMode->onStage());
    h.step(5);
    EXPECT_EQ(g.mode, 1);
    EXPECT_FALSE(g.mapMode->justInitiated);
    ASSERT_TRUE(h.save(shellfx::outPath("new_free_game.png")));
}

} // namespace
