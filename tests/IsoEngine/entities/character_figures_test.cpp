/*
 * Checks the figures a Character derives from its stored fields: effective attributes, wounds,
 * speed, action points, skills, armour, price, salary and the text rows that show them. Tests
 * build their own person from fixed settings, change a few fields and compare the getters with
 * numbers worked by hand. The figures build on one another: weight and health change the
 * attributes, and these feed capacity, speed and skills, so one changed formula can break several
 * tables. Within a test the changes add up, so the order of its statements matters.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"

#include "character_fixtures.h"

namespace q2 {
namespace {

using testing::plainSettings;

// Morale and the cycle counter are still drawn during construction, so a test whose result depends
// on morale has to set it first.
std::unique_ptr<Character> plainPerson() {
    auto p = std::make_unique<Character>(plainSettings());
    p->generalBattleExperience = 0; // always drawn, never a setting
    return p;
}

// The effective attributes and their loss reasons against the weight ratio.
TEST(CharacterFigures, WeightRatioPenalties) {
    auto p = plainPerson();
    // Starting from 10 leaves room for the largest loss in the table, 9 points at ratio 3.7. The
    // rows fit one point per 0.3 of ratio above 1: 1.7 gives 0.7 / 0.3 = 2.33, so 2 points go and
    // 8 remain.
    p->baseAgility = 10;
    struct Case {
        double ratio; // stored weight / ideal weight
        double physical, agility;
        std::vector<int> physicalWhy, agilityWhy;
    };
    const Case cases[] = {
        // Below a third the weight reads as a third: 4 points lost.
        {0.24, 1, 10, {1554}, {}}, {0.45, 1, 10, {1554}, {}}, {0.55, 2, 10, {1554}, {}}, {0.65, 3, 10, {1554}, {}},
        {0.75, 4, 10, {1554}, {}}, {0.8, 5, 10, {}, {}},      {1.0, 5, 10, {}, {}},      {1.3, 5, 10, {}, {}},
        {1.31, 5, 9, {}, {1553}},  {1.7, 5, 8, {}, {1553}},   {2.9, 5, 4, {}, {1553}},   {3.5, 5, 2, {}, {1553}},
        {3.7, 5, 1, {}, {1553}},
    };
    for (const Case& c : cases) {
        p->setWeight(72.5 * c.ratio);
        p->setHP(1000); // full health at any maxHP
        EXPECT_EQ(p->physical(), c.physical) << c.ratio;
        EXPECT_EQ(p->agility(), c.agility) << c.ratio;
        EXPECT_EQ(p->physicalLossReasons(), c.physicalWhy) << c.ratio;
        EXPECT_EQ(p->agilityLossReasons(), c.agilityWhy) << c.ratio;
    }
    // 17.4 kg is stored but a third of the ideal weight, about 24.17 kg, is read back. The floor
    // belongs to the getter, not the setter.
    p->setWeight(72.5 * 0.24);
    EXPECT_NEAR(p->weight(), 72.5 / 3, 1e-12);
    EXPECT_NEAR(p->_weight, 72.5 * 0.24, 1e-12); // the stored value stays
}

// Health fractions of maxHP 100: the thresholds are strict except the doctor's 20 %.
TEST(CharacterFigures, WoundThresholds) {
    auto p = plainPerson();
    // The doctor column fits ten times the effective intelligence less a flat loss: at 20 HP it is
    // 80 - 10, at 19.9 it is 70 - 10, and at 9.9 it is 60 - 30. The reason lists name causes, not
    // points, so 1552 appears once even where agility has lost two.
    struct Case {
        double hp;
        double agility, accuracy, intelligence, doctor, capacityFactor;
        int wounded;
        std::vector<int> agilityWhy, accuracyWhy;
    };
    const Case cases[] = {
        {100, 6, 7, 8, 80, 1, 0, {}, {}},
        {99.6, 6, 7, 8, 80, 1, 0, {}, {}}, // within half a point: unhurt
        {99.4, 6, 7, 8, 80, 1, 1, {}, {}},
        {80, 6, 7, 8, 80, 1, 2, {}, {}},
        {40, 6, 7, 8, 80, 1, 3, {}, {}},
        {25, 6, 7, 8, 80, 1, 3, {}, {}},
        {24.9, 5, 7, 8, 80, 0.8, 3, {1552}, {}},
        {20, 5, 7, 8, 70, 0.8, 3, {1552}, {}},
        {19.9, 5, 6, 7, 60, 0.4, 3, {1552}, {1552}},
        {15, 5, 6, 7, 60, 0.4, 3, {1552}, {1552}},
        {14.9, 4, 6, 7, 60, 0.2, 3, {1552}, {1552}},
        {10, 4, 6, 7, 60, 0.2, 4, {1552}, {1552}}, // the doctor loses 10 here, not 30
        {9.9, 4, 5, 6, 30, 0.1, 4, {1552}, {1552}},
        {4.9, 4, 5, 6, 30, 0.05, 4, {1552}, {1552}},
    };
    for (const Case& c : cases) {
        p->setHP(c.hp);
        EXPECT_EQ(p->agility(), c.agility) << c.hp;
        EXPECT_EQ(p->accuracy(), c.accuracy) << c.hp;
        EXPECT_EQ(p->intelligence(), c.intelligence) << c.hp;
        EXPECT_DOUBLE_EQ(p->doctorSkill(), c.doctor) << c.hp;
        EXPECT_DOUBLE_EQ(p->capacity(), 40 * c.capacityFactor) << c.hp;
        EXPECT_EQ(p->wounded(), c.wounded) << c.hp;
        EXPECT_EQ(p->agilityLossReasons(), c.agilityWhy) << c.hp;
        EXPECT_EQ(p->accuracyLossReasons(), c.accuracyWhy) << c.hp;
        // Intelligence is checked against the accuracy reasons because both attributes drop at the
        // same thresholds, just below 20 and just below 10 HP.
        EXPECT_EQ(p->intelligenceLossReasons(), c.accuracyWhy) << c.hp;
    }
}

TEST(CharacterFigures, ClampingGettersKeepTheStoredValue) {
    auto p = plainPerson();
    p->setHP(150);
    EXPECT_EQ(p->HP(), 100);
    EXPECT_EQ(p->health(), 100);
    EXPECT_EQ(p->maxHealth(), 100);
    EXPECT_EQ(p->wounded(), 0);
    // maxHP is 20 per point of physical, so 8 points give 160 and the 150 stored earlier is no
    // longer cut to 100.
    p->basePhysical = 8; // maxHP rises to 160: the stored points come back
    EXPECT_EQ(p->HP(), 150);
    p->setHealth(-20);
    EXPECT_EQ(p->_HP, -20);
    // NaN passes through the HP getter unchanged, unlike morale below, where NaN reads as 1.
    p->_HP = NAN;
    EXPECT_TRUE(std::isnan(p->HP()));

    p->setMorale(150);
    EXPECT_EQ(p->_morale, 100);
    p->setMorale(0);
    EXPECT_EQ(p->_morale, 1);
    // Writing the field directly bypasses the setter's clamp, which leaves the getter's own floor
    // as the thing under test.
    p->_morale = 0;
    EXPECT_EQ(p->morale(), 1);
    p->_morale = NAN;
    EXPECT_EQ(p->morale(), 1);

    p->setBattleMorale(3);
    EXPECT_EQ(p->battleMorale(), 3);
    p->neverPanic = true;
    EXPECT_EQ(p->battleMorale(), 9); // one above panic
    EXPECT_EQ(p->_battleMorale, 3);
    // neverPanic is still set here: it lifts low readings only, so 150 comes back untouched.
    p->setBattleMorale(150);
    EXPECT_EQ(p->battleMorale(), 150);
}

TEST(CharacterFigures, SpeedAndActionPoints) {
    auto p = plainPerson();
    // The speeds fit 3 + agility / 2 times a wound factor: 3 + 6 / 2 = 6 unhurt, then x 0.9 at
    // level 2 and x 0.8 at level 3.
    EXPECT_EQ(p->speed(), 6);
    p->setHP(50); // wound level 2
    EXPECT_DOUBLE_EQ(p->speed(), 5.4);
    p->setHP(30); // level 3
    EXPECT_DOUBLE_EQ(p->speed(), 4.8);
    p->setHP(5); // level 4, agility 4: 5 x 0.15 is below 1
    EXPECT_DOUBLE_EQ(p->speed(), 1);
    p->legDamage = true;
    // The minimum of 1 is applied before the leg damage divides by 1.5, so an injured leg can
    // still bring speed below 1.
    EXPECT_DOUBLE_EQ(p->speed(), 1 / 1.5);
    EXPECT_EQ(p->walkAP(), 2);
    EXPECT_EQ(p->APperSquare(), 2);

    auto q = plainPerson();
    // 5 + round(9) + 1 for a light load.
    EXPECT_EQ(q->maxAP(), 15);
    q->generalBattleExperience = 3600; // + 1.5, and 10.5 rounds up
    EXPECT_EQ(q->maxAP(), 17);
    // The 3600 experience stays, so the base is 17 for the next checks: morale 95 adds 2, morale
    // 100 adds 3 and morale 5 takes 2 away.
    q->setBattleMorale(95);
    EXPECT_EQ(q->maxAP(), 19);
    q->setBattleMorale(100);
    EXPECT_EQ(q->maxAP(), 20);
    q->setBattleMorale(5);
    EXPECT_EQ(q->maxAP(), 15);

    // The weakest, most frightened and overloaded still keep a few points.
    auto w = plainPerson();
    w->baseAgility = 1;
    w->setBattleMorale(0);
    w->equipment.push_back(std::make_shared<Item>(64, 1000)); // 800 kg of fuel
    EXPECT_EQ(w->maxAP(), 3);
    EXPECT_GE(w->maxAP(), 2);

    EXPECT_EQ(p->pickUpAP(), 3);
    EXPECT_EQ(p->healAP(), 5);
    // Arm damage doubles both costs, 3 to 6 and 5 to 10.
    p->armDamage = true;
    EXPECT_EQ(p->pickUpAP(), 6);
    EXPECT_EQ(p->healAP(), 10);

    auto r = plainPerson();
    r->AP = 10;
    r->reduceAP(4);
    EXPECT_EQ(r->AP, 6);
    // Spending points also trains: each point gives 0.5 plus half the learning capacity, here 8/7,
    // so 4 points give about 4.29 experience.
    EXPECT_DOUBLE_EQ(r->generalBattleExperience, 4 * (0.5 + 8.0 / 7 * 0.5));
}

TEST(CharacterFigures, CarriedWeight) {
    auto p = plainPerson();
    const auto rifle = Item::itemNumFromCatSubCat(2, 21);
    const auto rounds = Item::itemNumFromCatSubCat(3, 4);
    // Both lookups may find nothing, and they are dereferenced below, so the test has to stop here
    // in that case.
    ASSERT_TRUE(rifle && rounds);
    p->equipment.push_back(std::make_shared<Item>(*rifle, 1));
    p->equipment.push_back(std::make_shared<Item>(*rounds, 20));
    EXPECT_NEAR(p->equipmentWeight(), 4.856, 1e-9);
    EXPECT_NEAR(p->availableCapacity(), 40 - 4.856, 1e-9);
}

// One person with chosen experience (mostly squares) and every figure worked by hand.
TEST(CharacterFigures, SkillsAndCombatFigures) {
    auto p = plainPerson();
    p->rangedWeaponsExperience = 900;
    p->pistolExperience = 100;
    p->rifleExperience = 400;
    p->shotgunExperience = 225;
    p->crossbowExperience = 16;
    p->rocketLauncherExperience = 36;
    p->machinegunExperience = 64;
    p->smgExperience = 81;
    p->flamethrowerExperience = 25;
    p->throwExperience = 49;
    p->unarmedExperience = 144;
    p->closeBattleExperience = 400;
    p->knivesExperience = 1;
    p->clubsExperience = 4;
    p->choppingExperience = 9;
    p->swordsExperience = 16;
    p->doctorExperience = 100;
    p->firstAidExperience = 9;
    p->veterinaryExperience = 25;
    p->mechanicExperience = 4;
    p->huntingExperience = 36;
    p->collectingExperience = 49;
    p->smugglingExperience = 64;
    p->travelExperience = 1024; // ^0.3 = 8, ^0.1 = 2, sqrt 32
    p->dodgeExperience = 100;

    // Figures are read by name through getSkill, which also serves ones that are not trained
    // skills, such as sight and painThreshold.
    struct Case {
        const char* getter;
        double expected;
    };
    // The four melee weapon skills share 13.9 and add the square root of their own experience:
    // knives 13.9 + 1, clubs + 2, chopping + 3, swords + 4.
    const Case cases[] = {
        {"rangedWeaponsSkill", 66}, // 56 + 10
        {"pistolSkill", 49},         {"rifleSkill", 48},      {"shotgunSkill", 46},    {"crossbowSkill", 35},
        {"rocketLauncherSkill", 36}, {"machinegunSkill", 37}, {"smgSkill", 38}, // 37.5 rounds up
        {"flamethrowerSkill", 17},   {"throwSkill", 42},      {"unarmedSkill", 22.3},  {"meleeSkill", 33.9},
        {"knivesSkill", 14.9},       {"clubsSkill", 15.9},    {"choppingSkill", 16.9}, {"swordsSkill", 17.9},
        {"doctorSkill", 90},         {"firstAidSkill", 75},   {"veterinarySkill", 58}, {"mechanicSkill", 42},
        {"huntingSkill", 60},        {"collectingSkill", 57}, {"smugglingSkill", 70},  {"sight", std::sqrt(102.0) * 8},
        {"closeBattleDodge", 16},    {"painThreshold", 1},
    };
    for (const Case& c : cases) EXPECT_NEAR(p->getSkill(c.getter), c.expected, 1e-9) << c.getter;

    EXPECT_NEAR(p->noticeability(), 10, 1e-12);
    EXPECT_NEAR(p->unarmedDamage(), 6.85, 1e-12);
    // The 4 is a third of the root of the unarmed experience, 12 / 3, and 20 / 6 comes from the
    // root of the close battle experience. A knife below swaps the first term for 1 / 3, from
    // knives experience 1.
    EXPECT_NEAR(p->unarmedHitChance(), 105 + 4 + 20.0 / 6, 1e-12);
    EXPECT_NEAR(p->throwingAccuracy(), 31.5, 1e-12);
    EXPECT_NEAR(p->learningCapacity(), 8.0 / 7, 1e-12);
    EXPECT_NEAR(p->capacity(), 48, 1e-12);
    EXPECT_EQ(p->bypassArmor(), 0.05);

    WeaponData knife;
    knife.type = 1;
    // The damage below counts on this mapping: the last 0.1 comes from the knives experience, and
    // it is exactly what the weapon without a skill lacks.
    ASSERT_EQ(WeaponsData::detectWeaponSkill(knife), "knives");
    EXPECT_NEAR(p->meleeDamage(knife), 9 + 4.9 + 1 + 0.1, 1e-12);
    EXPECT_NEAR(p->meleeHitChance(knife), 105 + 1.0 / 3 + 20.0 / 6, 1e-12);
    WeaponData noSkill; // a kind that trains nothing counts no experience
    noSkill.type = 999;
    EXPECT_NEAR(p->meleeDamage(noSkill), 9 + 4.9 + 1, 1e-12);

    // Experience now lowers the threshold from 1 to about 0.54, since 500 to the power 0.1 is
    // about 1.86.
    p->painExperience = 1000;
    EXPECT_NEAR(p->painThreshold(), 1 / std::pow(500.0, 0.1), 1e-12);

    // The total covers the fields listed in skillsList. General battle experience is not in that
    // table, so raising it must leave the sum alone.
    double sum = 0;
    for (const SkillEntry& row : Character::skillsList) sum += p->experience(row.experience);
    EXPECT_EQ(p->totalExperience(), sum);
    p->generalBattleExperience = 5000; // not part of it
    EXPECT_EQ(p->totalExperience(), sum);
}

TEST(CharacterFigures, NeedsAndBody) {
    auto p = plainPerson();
    // The value matches (66 + 13.7 x 72.5 + 5 x 180 - 6.8 x 30) x 1.2 = 1755.25 x 1.2.
    EXPECT_NEAR(p->BMR(), 2106.3, 1e-9);
    EXPECT_NEAR(p->GDA(), 2106.3, 1e-9);
    // Ten kilos above the ideal raise BMR by 13.7 x 10 x 1.2 = 164.4, while GDA keeps to the ideal
    // weight and does not move. Water and meat follow the actual weight.
    p->setWeight(82.5);
    EXPECT_NEAR(p->BMR(), 2106.3 + 137 * 1.2, 1e-9);
    EXPECT_NEAR(p->GDA(), 2106.3, 1e-9);
    EXPECT_NEAR(p->waterConsumption(), 82.5 * 0.035, 1e-12);
    EXPECT_NEAR(p->meatAmount(), 82.5 * 0.3, 1e-12);
}

TEST(CharacterFigures, ArmourFromTheCatalogue) {
    auto p = plainPerson();
    EXPECT_EQ(p->armor(), 0);
    EXPECT_EQ(p->fireResistance(), 0);
    int body = 0, head = 0;
    // Rows are searched for instead of fixed, so catalogue edits do not break the test. The search
    // starts at 1 because 0 stands for nothing worn and doubles as "not found yet".
    for (int row = 1; row < Item::Armor.size() && (!body || !head); ++row) {
        const ArmorType* a = Item::Armor[row];
        // A NaN in any of these fields would make the equality checks below fail, because NaN
        // never equals itself.
        if (!a || std::isnan(a->armor) || std::isnan(a->fireResistance) || std::isnan(a->explosionResistance)) continue;
        if (a->type == 1 && !body) body = row;
        if (a->type == 2 && !head) head = row;
    }
    ASSERT_TRUE(body && head);
    const ArmorType& jacket = *Item::Armor[body];
    const ArmorType& hat = *Item::Armor[head];
    p->Jacket = body;
    p->Headgear = head;
    EXPECT_EQ(p->armor(), jacket.armor + hat.armor);
    EXPECT_EQ(p->headArmor(), hat.armor);
    EXPECT_EQ(p->explosionResistance(), jacket.explosionResistance + hat.explosionResistance);
    EXPECT_EQ(p->fireResistance(), jacket.fireResistance + hat.fireResistance);
    p->Headgear = 0;
    EXPECT_EQ(p->armor(), jacket.armor);
    p->Jacket = 9999; // no such row: nothing worn
    EXPECT_EQ(p->armor(), 0);
}

TEST(CharacterFigures, PriceOfAPerson) {
    // Age and gender scale the 10350: a woman of 22 counts double, one of 25 x 1.5, of 30 x 1.2
    // and of 41 x 0.7, a man of 41 x 0.8. Each missing health point then takes off 40, so 30 of
    // them turn 20700 into 19500.
    struct Case {
        int gender;
        double age;
        double missingHP;
        double price;
    };
    // Attributes 5 each, 1300 experience: 69 x 150 = 10350.
    const Case cases[] = {
        {2, 22, 0, 20700},
        {2, 22, 30, 19500},
        {2, 25, 0, 15525},
        {2, 30, 0, 12420},
        {2, 35, 0, 10350},
        {2, 40, 0, 10350},
        {2, 41, 0, 7245},
        {1, 22, 0, 10350},
        {1, 40, 0, 10350},
        {1, 41, 0, 8280},
        // Never below a tenth of the undamaged price.
        {1, 30, 1100, 1035},
    };
    for (const Case& c : cases) {
        CharacterSettings s = plainSettings();
        s.gender = c.gender;
        s.age = c.age;
        s.agility = s.accuracy = s.intelligence = 5;
        // The 69 comes from the sum of the attributes squared plus 8 times the root of total
        // experience: 400 + 288.4 = 688.4, a tenth of it rounded. Total experience is what counts,
        // so the field chosen here does not matter.
        s.experience["doctorExperience"] = 1300;
        // Built without plainPerson, so general battle experience is random here. The exact prices
        // hold because total experience leaves it out.
        Character p(s);
        p.setHP(100 - c.missingHP);
        EXPECT_EQ(p.price(), c.price) << c.gender << " " << c.age << " " << c.missingHP;
    }
}

TEST(CharacterFigures, MinimumSalary) {
    // The undiscounted minimum is 69 x 20 = 1380. The discount is in thousandths and stops at 600:
    // 500 leaves half, 690, while 600 and 800 both leave 0.4, 552. A negative one is a surcharge,
    // so -200 gives x 1.2.
    struct Case {
        double discount; // NaN: none
        double minSalary;
    };
    const Case cases[] = {
        {NAN, 1380}, {800, 552}, {600, 552}, {500, 690}, {-200, 1656}, {0, 1380},
    };
    for (const Case& c : cases) {
        CharacterSettings s = plainSettings();
        s.agility = s.accuracy = s.intelligence = 5;
        s.experience["travelExperience"] = 1300;
        Character p(s);
        // Zero is below every minimum in the table, so the raise must show. The later 5000 is
        // above them all and must not be lowered.
        p.salary = 0;
        p.recalculateSalary(c.discount);
        EXPECT_NEAR(p.minSalary, c.minSalary, 1e-9) << c.discount;
        EXPECT_NEAR(p.salary, c.minSalary, 1e-9) << "raised to the minimum";
        p.salary = 5000;
        p.recalculateSalary(c.discount);
        EXPECT_EQ(p.salary, 5000) << "a higher salary stays";
    }
    CharacterSettings s = plainSettings();
    s.salaryCoefficient = 3;
    Character p(s);
    p.recalculateSalary();
    // The minimum is a whole number times 20 times the coefficient, so with 3 it divides by 60:
    // attributes summing to 26 give 676, rounded to 68, and 68 x 60 = 4080.
    EXPECT_EQ(std::fmod(p.minSalary, 60), 0);
}

TEST(CharacterFigures, InformationRows) {
    auto p = plainPerson();
    p->travelExperience = 100; // capacity 40 + 100^0.3
    auto rows = p->getInfoPairs();
    // The rows are read by position below, so a wrong count has to stop the test before the
    // indexing.
    ASSERT_EQ(rows.size(), 9u);
    const char* keys[] = {"health",          "physical", "agility",         "accuracy",        "intelligence",
                          "carringCapacity", "speed",    "totalExperience", "learningCapacity"};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(rows[i].key, keys[i]);
    EXPECT_EQ(rows[0].name, "HEALTH");
    EXPECT_EQ(rows[0].value, "100/100");
    EXPECT_EQ(rows[1].value, "5");
    EXPECT_EQ(rows[2].value, "6");
    EXPECT_EQ(rows[5].value, "44"); // 43.98 to one decimal, the 0 dropped
    EXPECT_EQ(rows[6].value, "6");
    EXPECT_EQ(rows[7].value, "100");
    // Learning capacity is shown as a whole percentage: 8 / 7 is 114.3 %.
    EXPECT_EQ(rows[8].value, "114");

    p->setWeight(72.5 * 0.75); // underweight: physical 4, maxHP 80
    // 19 of 80 is 23.75 %, under the quarter where agility loses a point and capacity falls to
    // 0.8. Attribute rows then show the loss in brackets.
    p->setHP(19); // below a quarter: agility 5
    p->rifleExperience = 1234.6;
    rows = p->getInfoPairs();
    EXPECT_EQ(rows[0].value, "19/80");
    EXPECT_EQ(rows[1].value, "4 (-1)");
    EXPECT_EQ(rows[2].value, "5 (-1)");
    EXPECT_EQ(rows[3].value, "7");
    EXPECT_EQ(rows[5].value, "28.8"); // (32 + 3.98) x 0.8
    EXPECT_EQ(rows[6].value, "4.4"); // wound level 3
    // 100 + 1234.6 = 1334.6 is rounded to a whole number and gets a thousands separator.
    EXPECT_EQ(rows[7].value, "1,335");
}

TEST(CharacterFigures, SkillsAndExperienceByName) {
    auto p = plainPerson();
    for (const SkillEntry& row : Character::skillsList) {
        const std::string skill(row.skill);
        const std::string field(row.experience);
        EXPECT_TRUE(Texts::has(row.name)) << row.name;
        // Comparing addresses requires the lookup to return the table's own entry, so the loop
        // must bind row by reference, not copy it.
        ASSERT_EQ(Character::skillEntry(skill), &row) << skill;
        // Each skill trains from its own field, reached by name.
        const double before = p->getSkill(skill);
        ASSERT_TRUE(p->addExperience(field, 10000)) << field;
        EXPECT_EQ(p->experience(field), 10000) << field;
        // Reading through the member pointer shows that the entry's name and its pointer lead to
        // the same field.
        EXPECT_EQ(p.get()->*row.experienceOf, 10000) << field;
        EXPECT_NE(p->getSkill(skill), before) << skill << " does not train from " << field;
        // Back to zero before the next row, because some experience feeds several skills and a
        // leftover would blur which field trains which.
        ASSERT_TRUE(p->setExperience(field, 0));
        EXPECT_EQ(p->getSkill(skill), before) << skill;
    }

    // Weapon-skill names as the weapons catalogue gives them.
    for (const char* s : {"unarmed", "knives", "clubs", "chopping", "swords", "crossbow", "rocketLauncher", "pistol",
                          "rifle", "machinegun", "smg", "shotgun", "flamethrower", "throw"}) {
        const std::string name(s);
        // The bare name, the name with "Experience" and the name with "Skill" must reach the same
        // entry, so values are written under one form and read under another.
        ASSERT_TRUE(p->setExperience(name + "Experience", 2500)) << name;
        EXPECT_EQ(p->experience(name), 2500) << name;
        EXPECT_EQ(p->getSkill(name), p->getSkill(name + "Skill")) << name;
        EXPECT_TRUE(p->addExperience(name, 100));
        EXPECT_EQ(p->experience(name + "Experience"), 2600) << name;
    }

    // Unknown names are reported, not ignored: the readers return NaN, addExperience returns false
    // and the entry lookup returns null. "generalBattle" is refused too, since that field is
    // outside the skill table.
    EXPECT_TRUE(std::isnan(p->getSkill("juggling")));
    EXPECT_TRUE(std::isnan(p->experience("juggling")));
    EXPECT_FALSE(p->addExperience("juggling", 5));
    EXPECT_FALSE(p->addExperience("generalBattle", 5));
    EXPECT_EQ(Character::skillEntry("juggling"), nullptr);
}

TEST(CharacterFigures, TextsOfTheFiguresResolve) {
    // 1552, 1553 and 1554 are the loss reasons checked above, for wounds, overweight and
    // underweight. A new reason id needs a text as well and belongs in this list.
    for (int id : {50, 916, 944, 945, 946, 947, 966, 984, 1271, 1552, 1553, 1554, 954, 955, 956, 957, 958})
        EXPECT_TRUE(Texts::has(id)) << id;
}

} // namespace
} // namespace q2
