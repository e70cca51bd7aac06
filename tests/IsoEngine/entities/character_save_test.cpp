/*
 * Checks the saved form of a character through Character::variablesToSave, a table whose entries
 * pair a key with a getter and a setter. The tests pin the order of keys, write through each entry
 * while watching the others, and send whole records through AMF3 and back into a second character.
 * They also cover unset values, tints with members missing or reordered, and values a setter must
 * refuse. The last two tests leave saving aside and check what remove and removeFromPassengers
 * clear.
 */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Container.h"
#include "platform/serial/Amf3.h"

#include "character_fixtures.h"

namespace q2 {
namespace {

using rt::Value;
using testing::plainSettings;
using testing::savedValues;

// Searches the table from the start and gives nullptr for an unknown key. The loop has to bind by
// reference: the returned pointer then points into the table itself, while the address of a loop
// copy would dangle.
const rt::SavedField<Character>* field(std::string_view name) {
    for (const auto& f : Character::variablesToSave)
        if (f.name == name) return &f;
    return nullptr;
}

// The saved game's layout of a person: these keys in this order.
TEST(CharacterSave, KeysInOrder) {
    const char* expected[] = {"neverPanic",
                              "dontRemoveFromTown",
                              "specialPortrait",
                              "weapons",
                              "attachments",
                              "grenadeAmounts",
                              "selectedAmmo",
                              "hunger",
                              "thirst",
                              "currModes",
                              "category",
                              "salary",
                              "minSalary",
                              "cycleCounter",
                              "dead",
                              "payDay",
                              "autoPay",
                              "skinColor",
                              "hairColor",
                              "shirtColor",
                              "pantsColor",
                              "shoesColor",
                              "lipsColor",
                              "beardColor",
                              "eyebrowsColor",
                              "eyesColor",
                              "eyeSocketsColor",
                              "bristleColor",
                              "name",
                              "gender",
                              "basePhysical",
                              "baseAgility",
                              "baseAccuracy",
                              "baseIntelligence",
                              "Height",
                              "_weight",
                              "idealWeight",
                              "faction",
                              "_HP",
                              "oldFaction",
                              "rangedWeaponsExperience",
                              "crossbowExperience",
                              "pistolExperience",
                              "rifleExperience",
                              "machinegunExperience",
                              "smgExperience",
                              "shotgunExperience",
                              "rocketLauncherExperience",
                              "flamethrowerExperience",
                              "throwExperience",
                              "unarmedExperience",
                              "dodgeExperience",
                              "closeBattleExperience",
                              "knivesExperience",
                              "clubsExperience",
                              "choppingExperience",
                              "swordsExperience",
                              "painExperience",
                              "generalBattleExperience",
                              "sleevesType",
                              "hasRightBracelet",
                              "hasLeftBracelet",
                              "braceletColor",
                              "originalBodyType",
                              "LegsType",
                              "originalHead",
                              "originalBeardType",
                              "originalBackHairType",
                              "Jacket",
                              "Headgear",
                              "_morale",
                              "_battleMorale",
                              "eyeDamage",
                              "armDamage",
                              "legDamage",
                              "race",
                              "age",
                              "portraitShoulders",
                              "portraitHead",
                              "portraitNose",
                              "portraitMouth",
                              "portraitEyes",
                              "portraitHair",
                              "portraitWrinkles",
                              "portraitBeard",
                              "portraitEyebrows",
                              "portraitEars",
                              "portraitEyeSockets",
                              "portraitWhiskers",
                              "portraitMoustache",
                              "portraitShirt",
                              "portraitNecklace",
                              "specialPurpose",
                              "doctorExperience",
                              "firstAidExperience",
                              "veterinaryExperience",
                              "mechanicExperience",
                              "huntingExperience",
                              "collectingExperience",
                              "travelExperience",
                              "smugglingExperience",
                              "studyTime",
                              "startedStudying",
                              "enslavedAt",
                              "salaryCoefficient",
                              "wasInPlayersCaravan"};
    // The sizes are compared at compile time, so a key added to or dropped from the table stops
    // the build until this list follows. It also keeps the loop below within both arrays.
    static_assert(std::size(expected) == Character::variablesToSave.size());
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(Character::variablesToSave[i].name, expected[i]);
}

// A value of the same shape that differs from the current one.
Value changed(const Value& v, int salt) {
    // The new value keeps the type of the current one because setters refuse a wrong shape. A
    // refusal would fail the test that uses this before it could compare anything.
    switch (v.type()) {
    case Value::Type::Bool: return Value(!v.asBool());
    case Value::Type::Integer:
    // The step is at least 17, so the number does change, and it is whole, so a code stays a whole
    // number. For example, a gender of 1 at table index 29 becomes 1 + 17 + 29 = 47.
    case Value::Type::Double: return Value(v.asNumber() + 17 + salt);
    case Value::Type::String: return Value(v.asString() + " Vell");
    case Value::Type::Object: {
        Value c = Value::object();
        c.set("r", 11.0 + salt);
        c.set("g", 22.0);
        c.set("b", 33.0);
        c.set("bc", 0.5);
        return c;
    }
    case Value::Type::Array: {
        // A pair whose first element is itself an array has the shape of attachments and needs
        // lists inside it. The null in the first list must come back from the getter as well.
        // Other arrays are plain pairs: weapons, at index 3, becomes 7 and 9.
        if (v.size() == 2 && v.at(0).isArray())
            return Value::array({Value::array({3, Value(nullptr)}), Value::array({5})});
        return Value::array({4 + salt, 9});
    }
    default: return Value(100.0 + salt); // unset: any number sets it
    }
}

// Each key writes its own field and no other.
TEST(CharacterSave, EveryKeyReadsAndWritesItsOwnField) {
    Character p(plainSettings());
    for (std::size_t i = 0; i < Character::variablesToSave.size(); ++i) {
        const rt::SavedField<Character>& f = Character::variablesToSave[i];
        // Taken afresh on each pass, because the character is not reset and keeps the changes made
        // through earlier keys.
        const auto before = savedValues(p);
        const Value next = changed(f.get(p), int(i));
        ASSERT_TRUE(f.set(p, next)) << f.name;
        EXPECT_TRUE(f.get(p) == next) << f.name;
        const auto after = savedValues(p);
        // An entry whose getter and setter both used the same wrong field would pass the check
        // above. It is caught here, since the key that rightly owns that field would change too.
        for (std::size_t j = 0; j < after.size(); ++j) {
            if (j == i) continue;
            EXPECT_TRUE(after[j].second == before[j].second) << f.name << " also changed " << after[j].first;
        }
    }
}

TEST(CharacterSave, SavedPersonLoadsBackEqualThroughTheWire) {
    // With a fixed seed, whatever the constructor takes from this source repeats on every run, so
    // a failing person can be reproduced.
    rt::SeededRandom::setSeed(99);
    for (int n = 0; n < 20; ++n) {
        Character original;
        // Seven below the maximum, so a copy that merely started at full health would not match.
        original.setHP(original.maxHP() - 7);
        original.oldFaction = 3;
        // One filled and one empty list, so that both kinds pass through the encoding.
        original.attachments = {std::vector<int>{2, 0}, std::vector<int>{}};
        original.weapons = {21, 0};
        original.selectedAmmo = {32, 0};

        Value record = rt::writeSaved(original, Character::variablesToSave);
        record.setClassName("Character");
        const auto bytes = rt::encodeAmf3(record);
        ASSERT_TRUE(bytes.ok) << bytes.error;
        const auto read = rt::decodeAmf3(bytes.value);
        ASSERT_TRUE(read.ok) << read.error;

        // The copy is built with other settings than the original, so equal values below cannot be
        // put down to equal construction.
        CharacterSettings load;
        load.disableRandom = true;
        Character copy(load);
        EXPECT_TRUE(rt::readSaved(copy, read.value, Character::variablesToSave).ok());

        const auto a = savedValues(original);
        const auto b = savedValues(copy);
        // Both lists follow the order of the table, so the same index means the same key in each.
        for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].second == b[i].second) << a[i].first;
        // Neither price nor rifleSkill is a saved key, so these two compare what each character
        // works out from its own fields.
        EXPECT_EQ(copy.price(), original.price());
        EXPECT_EQ(copy.rifleSkill(), original.rifleSkill());
        EXPECT_EQ(copy.HP(), original.HP());
        EXPECT_EQ(copy.name, original.name);
    }
}

// Unset takes two forms here. oldFaction, studyTime and specialPortrait read as undefined, while
// portraitWrinkles and race read as null, a value that a setter can act on when loading.
TEST(CharacterSave, UnsetFieldsAreNotWritten) {
    Character p(plainSettings());
    EXPECT_TRUE(field("oldFaction")->get(p).isUndefined());
    EXPECT_TRUE(field("studyTime")->get(p).isUndefined());
    EXPECT_TRUE(field("specialPortrait")->get(p).isUndefined());
    EXPECT_TRUE(field("_HP")->get(p).isNumber()); // the stored value, not the getter
    p.setHP(500);
    EXPECT_EQ(field("_HP")->get(p).asNumber(), 500);

    // Unset wrinkles (a man of 70) must stay unset after loading, not keep what the
    // rebuild drew: they are written as null.
    CharacterSettings old = plainSettings();
    old.age = 70;
    Character elder(old);
    // NaN stands for unset in this field. It has to be tested with isnan, because NaN compares
    // unequal even to itself.
    ASSERT_TRUE(std::isnan(elder.portraitWrinkles));
    const Value saved = field("portraitWrinkles")->get(elder);
    EXPECT_TRUE(saved.isNull());
    CharacterSettings young = plainSettings();
    young.age = 50;
    Character rebuilt(young);
    // There must be a drawn value to begin with, otherwise the null below would have nothing to
    // clear and the last check would prove nothing.
    ASSERT_FALSE(std::isnan(rebuilt.portraitWrinkles));
    EXPECT_TRUE(field("portraitWrinkles")->set(rebuilt, saved));
    EXPECT_TRUE(std::isnan(rebuilt.portraitWrinkles));

    // A character given its skin colour through the settings has no race to save, so that key
    // reads as null.
    CharacterSettings skin = plainSettings();
    skin.skinColor = ColorRecord(1, 2, 3, 1);
    EXPECT_TRUE(field("race")->get(Character(skin)).isNull());
}

// Saving writes r, g, b, bc in that order, but a tint in any order, or without its
// brightness, reads the same.
TEST(CharacterSave, TintsReadByNameInAnyOrder) {
    struct Case {
        std::vector<std::pair<const char*, Value>> members;
        ColorRecord expected;
    };
    // A brightness that is absent or null reads as 1, and an unknown member such as alpha is
    // passed over without failing the tint.
    const Case cases[] = {
        {{{"r", 10}, {"g", 20}, {"b", 30}, {"bc", 0.5}}, {10, 20, 30, 0.5}},
        {{{"bc", 0.5}, {"b", 30}, {"g", 20}, {"r", 10}}, {10, 20, 30, 0.5}},
        {{{"r", 10}, {"b", 30}, {"g", 20}, {"bc", 0.5}}, {10, 20, 30, 0.5}},
        {{{"r", 10}, {"g", 20}, {"b", 30}}, {10, 20, 30, 1}},
        {{{"r", 10}, {"g", 20}, {"b", 30}, {"bc", nullptr}}, {10, 20, 30, 1}},
        {{{"r", 10}, {"g", 20}, {"b", 30}, {"alpha", 9}, {"bc", 0.5}}, {10, 20, 30, 0.5}},
    };
    for (const Case& c : cases) {
        Character p(plainSettings());
        Value tint = Value::object();
        for (const auto& [key, value] : c.members) tint.set(key, value);
        ASSERT_TRUE(field("skinColor")->set(p, tint)) << c.members.front().first;
        EXPECT_EQ(p.skinColor.r, c.expected.r);
        EXPECT_EQ(p.skinColor.g, c.expected.g);
        EXPECT_EQ(p.skinColor.b, c.expected.b);
        EXPECT_EQ(p.skinColor.bc, c.expected.bc);
    }
}

TEST(CharacterSave, BadValuesAreRefusedAndChangeNothing) {
    Character p(plainSettings());
    struct Case {
        const char* key;
        Value value;
    };
    // Green and blue without red: unlike the brightness, a missing colour channel has no default
    // and makes the setter refuse the tint.
    Value noRed = Value::object();
    noRed.set("g", 1);
    noRed.set("b", 1);
    // The cases cover a wrong type, a missing member, a wrong length (three weapons for two
    // slots), a bad element inside a good array, and numbers that do not fit: 1e300 is far beyond
    // an int, and 2.5 is not whole.
    const Case cases[] = {
        {"name", Value(5)},
        {"gender", Value("two")},
        {"Height", Value(nullptr)},
        {"dead", Value("yes")},
        {"skinColor", noRed},
        {"skinColor", Value(3)},
        {"weapons", Value::array({1, 2, 3})},
        {"weapons", Value::array({1, "x"})},
        {"attachments", Value::array({1, 2})},
        {"category", Value(1e300)},
        {"category", Value(2.5)}, // a code is a whole number
        {"dead", Value(1)}, // a flag is a truth value
        {"selectedAmmo", Value::array({32, "none"})},
    };
    for (const Case& c : cases) {
        const rt::SavedField<Character>* f = field(c.key);
        ASSERT_NE(f, nullptr) << c.key;
        const Value before = f->get(p);
        EXPECT_FALSE(f->set(p, c.value)) << c.key;
        // A refused value must leave no partial result. With weapons 1 and "x", the good first
        // element must not be stored before the second one fails.
        EXPECT_TRUE(f->get(p) == before) << c.key;
    }
}

TEST(CharacterRecord, RemoveDropsEveryReference) {
    Character p(plainSettings());
    // The container has to exist at the start, or finding it null after remove would show nothing.
    ASSERT_NE(p.ownContainer, nullptr);
    // The fields are given contents that differ from their cleared state, so that the checks after
    // remove can tell clearing from never having been set.
    p.weapons = {21, 3};
    p.attachments = {std::vector<int>{1}, std::vector<int>{2}};
    p.grenadeAmounts = {1, 2};
    p.loadedAmmo = {std::make_shared<Item>(32, 5), nullptr};
    p.selectedAmmo = {32, 33};
    p.currModes = {1, 1};
    p.equipment.push_back(std::make_shared<Item>(1, 2));
    // group is a variant. It holds a number here and must be back at monostate, its empty
    // alternative, after remove.
    p.group = 4;
    p.applyPhaseAndFrame = std::make_shared<Character::PhaseAndFrame>();
    p.throwGrenadeAt = std::make_shared<PointRecord>();
    // A null entry is enough, since only the length of the queue is checked.
    p.AICue.push_back(nullptr);
    p.remove();
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the comma inside the braces.
    EXPECT_EQ(p.weapons, (std::array<int, 2>{0, 0}));
    EXPECT_TRUE(p.attachments[0].empty() && p.attachments[1].empty());
    EXPECT_EQ(p.grenadeAmounts, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(p.loadedAmmo[0], nullptr);
    EXPECT_EQ(p.selectedAmmo, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(p.currModes, (std::array<int, 2>{0, 0}));
    EXPECT_TRUE(p.equipment.empty());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(p.group));
    EXPECT_EQ(p.applyPhaseAndFrame, nullptr);
    EXPECT_EQ(p.ownContainer, nullptr);
    EXPECT_EQ(p.throwGrenadeAt, nullptr);
    EXPECT_TRUE(p.AICue.empty());
    EXPECT_FALSE(p.flameSoundChannel.playing());
    EXPECT_EQ(p.caravan, nullptr);
}

TEST(CharacterRecord, LeavingTheSeat) {
    Character p(plainSettings());
    p.removeFromPassengers(); // riding nothing: nothing happens
    EXPECT_EQ(p.passengerIn, nullptr);
    EXPECT_EQ(p.passengerSpaces(), 1);

    TransportUnit camel(1);
    // Riding is recorded on both sides, as a Rider in the unit's list and as passengerIn on the
    // person. The test sets both by hand, and removeFromPassengers must undo both, or one side
    // would still refer to the other.
    camel.Passengers.push_back(Rider(&p));
    p.passengerIn = &camel;
    p.removeFromPassengers();
    EXPECT_EQ(p.passengerIn, nullptr);
    EXPECT_TRUE(camel.Passengers.empty());
}

} // namespace
} // namespace q2
