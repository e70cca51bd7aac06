/*
 * Builds whole game worlds from the shipped presets and compares the result with those same
 * presets and with fixed start values. The suite on the shared fixture loads the catalogue, fixes
 * the random generators and constructs one GameData, which its tests then inspect from different
 * sides: caravan, towns, prices, shop money and screens. The remaining tests construct their own
 * games, because they need another difficulty, a given leader or the empty state that precedes
 * loading. The catalogue has to be loaded before a new world is built, and the generators reseeded
 * right before construction wherever two worlds are compared.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/NavigationScreen.h"
#include "fake_host.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

namespace q2 {
namespace {

using Stock = std::map<int, double>; // item type -> amount

// Stacks of the same type are added together, so a comparison of two Stocks says nothing about how
// the goods are split. Tests that care about that also look at the list's size or use stacksOf.
Stock stockOf(const std::vector<std::shared_ptr<Item>>& list) {
    Stock out;
    for (const auto& stack : list) out[stack->type] += stack->amount();
    return out;
}

// A player's storage can also hold entries that are not items, such as transport units. These are
// skipped, so a test on the result does not notice them.
Stock stockOf(const std::vector<PlayersStorageEntry>& list) {
    Stock out;
    for (const auto& entry : list)
        if (const auto* stack = std::get_if<std::shared_ptr<Item>>(&entry)) out[(*stack)->type] += (*stack)->amount();
    return out;
}

// Counts stacks and ignores their amounts: two stacks of 5 and 7 give 2 here, but 12 in stockOf.
int stacksOf(const std::vector<std::shared_ptr<Item>>& list, int type) {
    return int(std::count_if(list.begin(), list.end(), [type](const auto& s) { return s->type == type; }));
}

// Both generators at a fixed start, so two worlds built after it are the same world.
void repeatable() {
    rt::Random::reseed(77);
    rt::SeededRandom::setSeed(77);
}

// One new story-free world from the shipped presets, built once for the suite.
class NewWorld : public ::testing::Test {
protected:
    // The world is built from the catalogue, so loading comes first, and a non-empty result from
    // reload stops the setup before any world is made.
    static void SetUpTestSuite() {
        ASSERT_TRUE(CatalogueLoader::reload().empty());
        host = new testing::FakeHost("new_world");
        node = std::make_shared<rt::Container>();
        repeatable();
        game = new GameData(node, host);
    }
    // The game goes first because it was constructed with the host and the node and keeps the host
    // as its parent.
    static void TearDownTestSuite() {
        delete game;
        delete host;
        node.reset();
    }

    static const PresetTables& presets() { return Presets::tables(); }
    // Towns may contain empty slots, and this dereferences without looking. Pass only numbers that
    // the presets define; a number beyond the list makes at() throw.
    static Town& town(int n) { return *game->Towns.at(std::size_t(n)); }

    // Shared by every test of the suite, so a test that changed the world would influence the ones
    // run after it.
    static inline testing::FakeHost* host = nullptr;
    static inline std::shared_ptr<rt::Container> node;
    static inline GameData* game = nullptr;
};

TEST_F(NewWorld, ThePlayersCaravanStandsAtTheStartWithItsLeader) {
    const StartPositionPreset& start = presets().StartPosition;
    // Asserted rather than expected, because the next line indexes the list.
    ASSERT_EQ(game->Caravans.size(), 1u);
    const Caravan& caravan = *game->Caravans[0];
    EXPECT_EQ(caravan.type, 0);
    EXPECT_EQ(caravan.category, 0);
    EXPECT_EQ(caravan.GD, game);
    EXPECT_EQ(caravan.x, start.x);
    EXPECT_EQ(caravan.y, start.y);
    EXPECT_EQ(caravan.direction, start.direction);
    EXPECT_EQ(caravan.moving, start.moving);
    EXPECT_EQ(game->mapCenterX, start.x);
    EXPECT_EQ(game->mapCenterY, start.y);

    ASSERT_EQ(caravan.People.size(), 1u);
    const Character& leader = *caravan.People[0];
    EXPECT_EQ(leader.age, 30);
    EXPECT_EQ(leader.gender, 1);
    EXPECT_EQ(leader.portraitEyeSockets, 1);
    EXPECT_EQ(leader.category, PersonCategory::volunteer);
    EXPECT_TRUE(leader.neverPanic);
    EXPECT_EQ(leader._weight, leader.idealWeight);
    EXPECT_EQ(leader.caravan, &caravan);
}

TEST_F(NewWorld, EveryPresetTownStandsInItsSquareAndNothingElseDoes) {
    // A multiset keeps duplicates, so a town registered twice, or in two squares, makes the final
    // comparison fail.
    std::multiset<int> registered;
    for (const auto& [sx, column] : game->Squares)
        for (const auto& [sy, cell] : column) registered.insert(cell.Towns.begin(), cell.Towns.end());
    std::multiset<int> expected;
    for (const auto& [n, preset] : presets().Towns()) {
        expected.insert(n);
        ASSERT_LT(std::size_t(n), game->Towns.size());
        ASSERT_TRUE(game->Towns[std::size_t(n)]) << n;
        EXPECT_EQ(town(n).type, n);
        EXPECT_EQ(town(n).GD, game);
        // Squares are 500 units wide. floor matters below zero: x = 1250 gives square 2 and x =
        // -20 gives -1, where a plain conversion to int would give 0.
        const auto& cell = game->getSquareTowns(int(std::floor(preset.x / 500)), int(std::floor(preset.y / 500)));
        EXPECT_EQ(std::count(cell.begin(), cell.end(), n), 1) << "town " << n;
    }
    // The loop has shown each preset town in its own square; this also rules out extra entries
    // anywhere on the map.
    EXPECT_EQ(registered, expected);
}

TEST_F(NewWorld, TheNamedTownsHoldTheirStartStocks) {
    EXPECT_EQ(stockOf(town(15).stock), (Stock{{1, 250}, {66, 3}, {67, 2}, {68, 1}}));
    // Four types in four stacks, so no item is split over two.
    EXPECT_EQ(town(15).stock.size(), 4u);
    EXPECT_EQ(town(15).GDPperCapita, 6.3);
    EXPECT_EQ(stockOf(town(15).playersStorage), (Stock{{2, 1}, {42, 1}, {229, 1}}));
    EXPECT_EQ(stockOf(town(21).playersStorage),
              (Stock{{105, 1}, {106, 1}, {29, 45}, {80, 1}, {65, 10}, {1, 8}, {71, 1.3}, {73, 0.8}, {75, 3}}));

    // Added to what the towns made for themselves, one stack per item.
    const Stock armoury = stockOf(town(19).stock);
    // Only lower bounds can hold here, since the towns' own output varies. at() throws if an
    // armour is missing altogether.
    for (int armour : {99, 100, 101, 102}) {
        EXPECT_GE(armoury.at(armour), 30) << armour;
        EXPECT_EQ(stacksOf(town(19).stock, armour), 1) << armour;
    }
    EXPECT_GE(armoury.at(95), 300);
    EXPECT_EQ(stacksOf(town(19).stock, 95), 1);
    EXPECT_GE(stockOf(town(18).stock).at(87), 300);
}

TEST_F(NewWorld, OnlyTowns34And68StartInactive) {
    for (const auto& [n, preset] : presets().Towns()) EXPECT_EQ(town(n).active, n != 34 && n != 68) << n;
}

TEST_F(NewWorld, ClockRelationsPricesAndRoutesStartAsTheNewGameNeeds) {
    EXPECT_EQ(game->Time, 2509568400);
    EXPECT_EQ(game->globalCounter, 26400);
    EXPECT_EQ(game->build, 4711);
    EXPECT_EQ(game->parent, host);
    EXPECT_EQ(game->difficulty, 1);
    EXPECT_FALSE(game->storyMode);
    EXPECT_TRUE(game->Story);
    EXPECT_EQ(GameData::currentGame, game);
    // One zero for each recipe slot, so the length has to follow the recipe table.
    EXPECT_EQ(game->producedToday, std::vector<double>(workshopRecipeSlots(GameData::workshopRecipes), 0));
    EXPECT_EQ(GameData::LOIS_SETTINGS.name, Texts::fetch(1833));

    EXPECT_EQ(game->factionRelations, presets().FactionRelations);
    EXPECT_TRUE(game->revealedFactions.empty());

    // Expected to be priced are item 174, which is put in by hand, and whatever some industry
    // consumes or produces. Being a set, it takes items used by several industries once.
    std::set<int> priced{174};
    for (int type = 0; type < Industry::Types.size(); ++type) {
        // Industry numbers can have gaps, which are null.
        if (!Industry::Types[type]) continue;
        for (const auto& e : Industry::Types[type]->consumption) priced.insert(e.item);
        for (const auto& e : Industry::Types[type]->production) priced.insert(e.item);
    }
    std::set<int> keys;
    for (const auto& [item, price] : game->globalPrices) {
        keys.insert(item);
        EXPECT_GT(price, 0) << "item " << item;
    }
    // Equality works both ways: it catches an item without a price as well as a price for an item
    // outside the expected set.
    EXPECT_EQ(keys, priced);

    std::vector<int> onInit;
    for (const auto& [number, route] : presets().caravanRoutes)
        if (route.onInit) onInit.push_back(number);
    // Without this, two empty lists would pass the comparison below.
    EXPECT_FALSE(onInit.empty());
    // Vectors are compared, so the routes must also be queued in the order of the preset table.
    EXPECT_EQ(game->missingRoutes, onInit);
}

TEST_F(NewWorld, RandomGroupAreasAreLaidAroundTheirCentres) {
    ASSERT_FALSE(presets().RandomGroups.empty());
    for (const RandomGroupPreset& area : presets().RandomGroups) {
        // Area positions are already square coordinates, unlike town positions, which are divided
        // by 500 first.
        const auto& centre = game->getSquareGroupProbabilities(area.x, area.y);
        ASSERT_TRUE(centre.count(area.type)) << area.x << "," << area.y;
        // The tiny allowance covers rounding when several intensities are summed.
        EXPECT_GE(centre.at(area.type), area.intensity - 1e-12); // overlapping areas only add
    }
}

TEST_F(NewWorld, ShopsGainTheValueOfWhatTheyHold) {
    // A shop's own money comes from 1000 to 10000 drawn plus what its town paid in for the
    // assortment, slaves and transport it was built with; the new world adds the value of
    // all of that at global prices on top.
    int shopsWithStock = 0;
    for (const auto& t : game->Towns) {
        if (!t) continue;
        // Places and their presets are matched by index, so both lists must keep the same order.
        for (std::size_t i = 0; i < t->locations.size(); ++i) {
            const TownLocationPreset& preset = t->preset().locations[i];
            const TownLocation& shop = t->locations[i];
            // Working backwards from the final money: built is what the town paid in, added is the
            // later gain. With money 8000, built 1500 and added 2500, the draw was 4000, which
            // lies within the limits.
            double built = 0, added = 0;
            for (const auto& entry : preset.assortment) {
                const double price = Item::getDataFromType(entry.item).price();
                // One infinite or NaN price would spoil the whole sum, so such items count as
                // nothing.
                if (std::isfinite(price)) built += price;
            }
            for (const auto& stack : shop.stock) added += game->globalItemPrice(stack->type) * stack->amount();
            // Slaves and transport units enter both sums at the same price, once as paid in and
            // once as gained.
            for (const auto& slave : shop.slaves) built += slave->price(), added += slave->price();
            for (const auto& unit : shop.transport) built += unit->price(), added += unit->price();
            // Only places of category 1 gain the value of their holdings, so for others nothing is
            // taken off for it.
            const double drawn = shop.money - built - (preset.category == 1 ? added : 0);
            EXPECT_GE(drawn, 1000 - 1e-6) << "town " << t->type << " place " << i;
            EXPECT_LE(drawn, 10000 + 1e-6) << "town " << t->type << " place " << i;
            // The draw is a whole number. A fraction left over means that some price was counted
            // wrongly, even if the result is within range.
            EXPECT_NEAR(drawn, std::round(drawn), 1e-6) << "town " << t->type << " place " << i;
            if (preset.category == 1 && !shop.stock.empty()) ++shopsWithStock;
        }
    }
    // Makes sure the category 1 branch was really exercised with stock.
    EXPECT_GT(shopsWithStock, 10);
}

TEST_F(NewWorld, ThePersistentScreensAndTheWaitBoxLieHiddenInTheScreenNode) {
    ASSERT_TRUE(game->mapMode && game->caravanMenu && game->navigationMode && game->waitBox);
    const std::vector<rt::DisplayObjectPtr> order{game->mapMode, game->caravanMenu, game->navigationMode,
                                                  game->waitBox};
    // Comparing the full list fixes the order, with the wait box last, and rules out further
    // children.
    EXPECT_EQ(node->children(), order);
    for (const auto& part : order) EXPECT_FALSE(part->visible);
    EXPECT_TRUE(game->mapMode->forceTownUpdate);
    EXPECT_EQ(game->caravanMenu->category, 2);
    EXPECT_EQ(game->mapMode->GD, game);
    EXPECT_EQ(game->waitBoxText->text(), "Please wait");
    EXPECT_EQ(game->waitBox->x, 240);
    EXPECT_EQ(game->waitBox->dialogueWidth, 400);
    EXPECT_EQ(game->waitBox->dialogueHeight, 70);
}

// The same world twice, apart from its difficulty.
TEST(NewWorldDifficulty, TheEasyGameLowersEveryTownsSalariesOnce) {
    ASSERT_TRUE(CatalogueLoader::reload().empty());
    auto node = std::make_shared<rt::Container>();
    // Reseeded before each construction. Otherwise the second world would go on from where the
    // first stopped drawing, and its people could not be paired by index.
    repeatable();
    GameData easy(node, nullptr, {}, false, 1);
    repeatable();
    GameData normal(node, nullptr, {}, false, 2);
    ASSERT_EQ(easy.Towns.size(), normal.Towns.size());
    int people = 0;
    for (std::size_t n = 0; n < easy.Towns.size(); ++n) {
        if (!easy.Towns[n]) continue;
        const auto& a = easy.Towns[n]->people;
        const auto& b = normal.Towns[n]->people;
        ASSERT_EQ(a.size(), b.size()) << "town " << n;
        // Exact equality shows a single reduction: a coefficient of 1 becomes 0.7, while applying
        // it twice would give 0.49.
        for (std::size_t i = 0; i < a.size(); ++i, ++people)
            EXPECT_EQ(a[i]->salaryCoefficient, b[i]->salaryCoefficient * 0.7) << "town " << n << " person " << i;
    }
    EXPECT_GT(people, 100);
}

TEST(NewWorldArguments, AGivenLeaderLeadsAsAVolunteer) {
    ASSERT_TRUE(CatalogueLoader::reload().empty());
    CharacterSettings s;
    s.age = 52;
    s.gender = 2;
    // Deliberately not volunteer, so that the change made by the constructor is visible.
    s.category = PersonCategory::slave;
    auto hero = std::make_shared<Character>(s);
    GameData game(std::make_shared<rt::Container>(), nullptr, {}, true, 2, hero);
    ASSERT_EQ(game.Caravans.at(0)->People.size(), 1u);
    // Compares pointers: the caravan holds the very object passed in, not a copy.
    EXPECT_EQ(game.Caravans[0]->People[0], hero);
    EXPECT_EQ(hero->age, 52);
    EXPECT_EQ(hero->category, PersonCategory::volunteer);
    EXPECT_TRUE(hero->neverPanic);
    EXPECT_EQ(hero->_weight, hero->idealWeight);
    EXPECT_TRUE(game.storyMode);
    EXPECT_EQ(game.difficulty, 2);
}

// A game to be loaded stays empty until the loader fills it, and so does one whose bytes are refused.
TEST(EmptyWorld, AGameToBeLoadedHasNoWorldAndNoScreens) {
    testing::FakeHost host("empty_world");
    // The number marks a game to be loaded later; the three bytes are an unreadable save. Both
    // must end in the same empty state.
    for (const GameData::SavedArgument& saved :
         {GameData::SavedArgument(1), GameData::SavedArgument(std::vector<std::uint8_t>{1, 2, 3})}) {
        auto node = std::make_shared<rt::Container>();
        GameData game(node, &host, saved);
        EXPECT_TRUE(game.Caravans.empty());
        EXPECT_TRUE(game.Towns.empty());
        EXPECT_TRUE(game.Squares.empty());
        EXPECT_TRUE(game.globalPrices.empty());
        EXPECT_TRUE(game.missingRoutes.empty());
        EXPECT_FALSE(game.mapMode || game.caravanMenu || game.navigationMode || game.waitBox);
        EXPECT_EQ(node->numChildren(), 0);
        EXPECT_EQ(game.mode, 0);
        EXPECT_EQ(game.globalCounter, 26400);
        EXPECT_EQ(game.build, 4711);
        EXPECT_TRUE(game.Story);
        // Only the refused bytes leave an error text; the plain number leaves it empty.
        EXPECT_EQ(game.loadError.empty(), std::holds_alternative<int>(saved));
    }
}

TEST(EmptyWorld, FinishingALoadedGameBuildsItsScreensButQueuesNoRoutes) {
    auto node = std::make_shared<rt::Container>();
    GameData game(node, nullptr, 1);
    // Set before finishing, because the caravan menu takes its category from here while being
    // built. The value differs from the 2 of a new world.
    game.lastCaravanMenuCategory = 5;
    game.finishInitialization();
    EXPECT_EQ(node->numChildren(), 4);
    EXPECT_EQ(node->getChildAt(3).get(), game.waitBox.get());
    EXPECT_EQ(game.caravanMenu->category, 5);
    EXPECT_FALSE(game.mapMode->forceTownUpdate);
    EXPECT_TRUE(game.missingRoutes.empty());

    rt::Stage stage;
    rt::Headless screen(stage);
    stage.addChild(node);
    // The box is built hidden, so it has to be shown before rendering. The test checks that the
    // picture can be written, not what it looks like.
    game.waitBox->visible = true;
    screen.renderNow();
    const auto dir = std::filesystem::path(Q2_TEST_OUT);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(screen.save((dir / "wait_box.png").string()));
}

} // namespace
} // namespace q2
