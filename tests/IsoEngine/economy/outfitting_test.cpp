// Outfitting of generated caravans: a save keeps only the stream position, so the same
// position must give the same caravan, and the order of the draws must stay as it is.
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Categories.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/SeededRandom.h"

namespace q2 {
namespace {

using rt::SeededRandom;

constexpr double seed = 80512;

class Outfitting : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(CatalogueLoader::reload().empty()); }
    void SetUp() override {
        SeededRandom::clearInjectedDraws();
        SeededRandom::setSuspended(false);
        SeededRandom::setSeed(seed);
    }
    void TearDown() override { SeededRandom::clearInjectedDraws(); }

    GameData game;

    std::unique_ptr<Caravan> outfit(int type, std::optional<int> people = std::nullopt,
                                    std::optional<double> pointer = std::nullopt) {
        auto c = std::make_unique<Caravan>(type, nullptr, &game);
        game.equipRandomCaravan(*c, people, pointer);
        return c;
    }
    // A caravan of one person whose first draws (head count excluded) are given.
    std::unique_ptr<Caravan> withDraws(int type, std::vector<double> draws) {
        SeededRandom::injectDraws(std::move(draws));
        auto c = outfit(type, 1);
        SeededRandom::clearInjectedDraws();
        return c;
    }
};

// Everything a rebuilt caravan must give back: people, cargo, transport and money. The one
// person field drawn from the unseeded source is left out.
rt::Value contents(const Caravan& c) {
    rt::Value out = rt::Value::array();
    for (const auto& p : c.People) {
        rt::Value person = rt::writeSaved<Character>(*p, Character::variablesToSave);
        person.erase("originalBodyType");
        rt::Value carried = rt::Value::array();
        for (const auto& e : p->equipment) carried.push(rt::Value::array({e->type, e->_amount}));
        person.set("equipment", carried);
        out.push(person);
    }
    for (const auto& s : c.Cargo) {
        rt::Value stack = rt::Value::object();
        stack.set("type", s->type);
        stack.set("amount", s->_amount);
        stack.set("inUse", s->inUse);
        out.push(stack);
    }
    for (const auto& u : c.Transport) out.push(rt::writeSaved<TransportUnit>(*u, TransportUnit::variablesToSave));
    out.push(c.money);
    return out;
}

TEST_F(Outfitting, RandomBrightColorTakesOneDrawAndPicksByThreshold) {
    struct Case {
        double r;
        double red, green, blue;
    };
    const Case cases[] = {
        {0.99, 180, 40, 40},  {0.86, 180, 40, 40},  {0.85, 128, 180, 60}, {0.7, 40, 120, 120},
        {0.56, 40, 120, 120}, {0.41, 40, 40, 120},  {0.4, 120, 40, 120},  {0.26, 120, 40, 120},
        {0.25, 180, 180, 40}, {0.11, 180, 180, 40}, {0.1, 128, 96, 40},   {0, 128, 96, 40},
    };
    for (const Case& k : cases) {
        SeededRandom::injectDraws({k.r});
        const double before = SeededRandom::position();
        const ColorRecord c = GameData::randomBrightColor();
        EXPECT_EQ(SeededRandom::position(), before + 1);
        EXPECT_EQ((std::vector<double>{c.r, c.g, c.b, c.bc}), (std::vector<double>{k.red, k.green, k.blue, 1}))
            << "draw " << k.r;
    }
}

TEST_F(Outfitting, HeadCountFollowsTheAverageAndTheDifficulty) {
    // Type 1 has an average of four people.
    struct Case {
        int difficulty;
        double r;
        std::size_t people;
    };
    const Case cases[] = {{2, 0, 3}, {2, 0.999, 8}, {1, 0, 2}, {1, 0.999, 6}};
    for (const Case& k : cases) {
        game.difficulty = k.difficulty;
        SeededRandom::injectDraws({k.r});
        EXPECT_EQ(outfit(1)->People.size(), k.people) << "difficulty " << k.difficulty << ", draw " << k.r;
    }
}

TEST_F(Outfitting, TypeAndFactionRowsDressThePeopleInTableOrder) {
    // Type 16 is of faction 7: the faction row draws the trousers' grey first, then the type
    // row dresses in black and draws agility, physical and the two experiences.
    const auto bladeCaravan = withDraws(16, {0.3, 0.75, 0.5, 0.2, 0.9});
    const Character& blade = *bladeCaravan->People[0];
    EXPECT_EQ(blade.gender, 1);
    EXPECT_EQ(blade.sleevesType, 5);
    EXPECT_EQ(blade.portraitShirt, 1);
    EXPECT_EQ((std::vector<double>{blade.shirtColor.r, blade.pantsColor.r, blade.pantsColor.g}),
              (std::vector<double>{0, 0, 0}));
    // Agility 10 and physical 6 leave 8: accuracy round(5.6), intelligence at least 2.
    EXPECT_EQ((std::vector<double>{blade.baseAgility, blade.basePhysical, blade.baseAccuracy, blade.baseIntelligence}),
              (std::vector<double>{10, 6, 6, 2}));
    EXPECT_DOUBLE_EQ(blade.swordsExperience, 6000);
    EXPECT_DOUBLE_EQ(blade.crossbowExperience, 9500);

    // Type 14 is of faction 7 alone: white shirt, trousers grey by one draw.
    const auto outlawCaravan = withDraws(14, {0.25});
    const Character& outlaw = *outlawCaravan->People[0];
    EXPECT_EQ((std::vector<double>{outlaw.shirtColor.r, outlaw.pantsColor.r, outlaw.pantsColor.b}),
              (std::vector<double>{200, 125, 125}));
    EXPECT_EQ(outlaw.sleevesType, 3);

    // Type 37: a bright shirt, trousers of a second bright colour at half strength.
    const auto brightCaravan = withDraws(37, {0.9, 0.6, 0.5});
    const Character& bright = *brightCaravan->People[0];
    EXPECT_EQ((std::vector<double>{bright.shirtColor.r, bright.shirtColor.g, bright.shirtColor.b}),
              (std::vector<double>{180, 40, 40}));
    EXPECT_EQ((std::vector<double>{bright.pantsColor.r, bright.pantsColor.g, bright.pantsColor.b}),
              (std::vector<double>{20, 60, 60}));
    EXPECT_EQ(bright.basePhysical, 9);

    // Faction 2 takes two draws: no shirt below 0.5, the tied hair below 0.4.
    const auto warriorCaravan = withDraws(2, {0.1, 0.3});
    const Character& warrior = *warriorCaravan->People[0];
    EXPECT_EQ(warrior.portraitShirt, 0);
    EXPECT_EQ(warrior.portraitHair, 17);
    EXPECT_EQ(warrior.gender, 1);
}

TEST_F(Outfitting, AmmunitionStaysOnlyWithAWeaponOfItsCaliber) {
    // Type 37 carries rounds of item 121 for the firearm item 120, drawn in a fifth of the
    // weapon draws; across many caravans both cases occur.
    int withGun = 0, without = 0;
    for (int i = 0; i < 30; ++i) {
        auto c = outfit(37, 2, 1000.0 * i);
        const bool gun = c->findCargo(120) != nullptr;
        EXPECT_EQ(c->findCargo(121) != nullptr, gun) << "pointer " << 1000 * i;
        (gun ? withGun : without)++;
    }
    EXPECT_GT(withGun, 0);
    EXPECT_GT(without, 0);
}

TEST_F(Outfitting, TransportRowsPerPersonOrByChanceAndAnimalsMiddleAged) {
    // Type 24: half an animal of type 9 per person, about one cart of type 10, up to twelve slaves.
    for (int i = 0; i < 10; ++i) {
        auto c = outfit(24, 3, 7000.0 * i);
        int animals = 0, carts = 0;
        for (const auto& u : c->Transport) {
            if (u->type == 9) {
                ++animals;
                EXPECT_GE(u->age, std::floor(u->maxAge * 0.3));
                EXPECT_LE(u->age, std::ceil(u->maxAge * 0.6));
            }
            if (u->type == 10) {
                ++carts;
                EXPECT_TRUE(std::isnan(u->age));
            }
            EXPECT_FALSE(std::isnan(u->randomPointer));
        }
        EXPECT_EQ(animals, 2); // round(1.5)
        EXPECT_EQ(carts, 1);
        const auto slaves = std::count_if(c->People.begin(), c->People.end(),
                                          [](const auto& p) { return p->category == PersonCategory::slave; });
        EXPECT_EQ(c->People.size() - std::size_t(slaves), 3u);
        EXPECT_LE(slaves, 12);
    }
}

TEST_F(Outfitting, SamePointerHeadCountAndDifficultyGiveTheSameCaravan) {
    for (int difficulty : {1, 2}) {
        game.difficulty = difficulty;
        for (int type : {16, 24, 30, 37}) {
            SeededRandom::setPosition(31337);
            auto first = outfit(type);
            const double end = SeededRandom::position();
            auto again = outfit(type, std::nullopt, first->randomPointer);
            EXPECT_EQ(first->randomPointer, 31337);
            EXPECT_EQ(SeededRandom::position(), end);
            EXPECT_TRUE(contents(*first) == contents(*again)) << "type " << type << ", difficulty " << difficulty;

            auto fixed = outfit(type, 5, 999);
            auto fixedAgain = outfit(type, 5, 999);
            EXPECT_EQ(fixedAgain->fixedPeopleNum, 5);
            EXPECT_TRUE(contents(*fixed) == contents(*fixedAgain)) << "type " << type << ", difficulty " << difficulty;
        }
    }
}

TEST_F(Outfitting, AFixedHeadCountTakesNoDrawForIt) {
    for (int type : {16, 24, 37}) {
        auto drawn = outfit(type, std::nullopt, 4242);
        const double end = SeededRandom::position();
        const int n = int(drawn->People.size() -
                          std::size_t(std::count_if(drawn->People.begin(), drawn->People.end(), [](const auto& p) {
                              return p->category == PersonCategory::slave;
                          })));
        // One draw later with the same head count fixed: the same caravan, ending at the same place.
        auto fixed = outfit(type, n, 4243);
        EXPECT_EQ(SeededRandom::position(), end);
        EXPECT_TRUE(contents(*drawn) == contents(*fixed)) << "type " << type;
    }
}

// The first person, the head count and the cargo of three caravan types at fixed positions.
// These figures pin the order of the draws: a change here changes every saved generated
// caravan, so update them only together with a save migration.
TEST_F(Outfitting, GoldenCaravans) {
    struct Golden {
        int type;
        double pointer;
        std::size_t people;
        std::string firstPerson;
        std::string cargo;
        double money;
    };
    const Golden table[] = {
        {16, 1000, 5, "Ovub Kelombe 1 34 5/9/7/3", "18x3 108x2 80x5 1x28 75x9 39x32 ", 3359},
        {24, 20000, 12, "Brakira Makimov 2 25 5/8/4/7", "9x3 23x2 21x4 168x10 1x66 66x30 29x87 34x55 ", 8679},
        {37, 300000, 8, "Zorvusha Brodets 2 54 10/2/4/7", "23x2 120x1 18x2 22x1 167x3 1x34 75x14 34x56 32x55 121x55 ",
         7781},
    };
    for (const Golden& g : table) {
        auto c = outfit(g.type, std::nullopt, g.pointer);
        const Character& p = *c->People[0];
        std::ostringstream person, cargo;
        person << p.name << " " << p.gender << " " << p.age << " " << p.basePhysical << "/" << p.baseAgility << "/"
               << p.baseAccuracy << "/" << p.baseIntelligence;
        for (const auto& s : c->Cargo) cargo << s->type << "x" << s->_amount << " ";
        EXPECT_EQ(c->People.size(), g.people) << "type " << g.type;
        EXPECT_EQ(person.str(), g.firstPerson) << "type " << g.type;
        EXPECT_EQ(cargo.str(), g.cargo) << "type " << g.type;
        EXPECT_EQ(c->money, g.money) << "type " << g.type;
    }
}

} // namespace
} // namespace q2
