/*
 * Pins down the story record: which members it declares, what they read before anything sets them,
 * how they are reached by name and how they survive a save. Values go in through plain fields or
 * set() and come back through get(), while saved() turns a whole record into one Value, so two
 * states can be compared at once. everyKind() supplies the filled record for the save tests. The
 * start tables defaultDefaults and defaultCharacterFactions are static and shared by the whole
 * process, so a test that edits them has to put them back.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Qavrelin2MainStory.h"
#include "platform/core/ClassRegistry.h"
#include "platform/serial/Amf3.h"

namespace q2 {
namespace {

using rt::Value;
using Story = Qavrelin2MainStory;

// The macro turns each member of a list macro into its quoted name plus a comma, so the whole list
// expands into a vector's initialiser. The tests below therefore follow the declarations without a
// second list to maintain.
#define Q2_NAME(name) #name,
const std::vector<std::string_view> flagNames{Q2_STORY_FLAGS(Q2_NAME)};
const std::vector<std::string_view> timeNames{Q2_STORY_TIMES(Q2_NAME)};
const std::vector<std::string_view> numberNames{Q2_STORY_NUMBERS(Q2_NAME)};
#undef Q2_NAME

TEST(StoryRecord, DeclaresTheStorysMembersByKind) {
    // The counts are fixed on purpose: adding or removing a member of these kinds fails here until
    // the number is changed too.
    EXPECT_EQ(flagNames.size(), 415u);
    EXPECT_EQ(timeNames.size(), 38u);
    EXPECT_EQ(numberNames.size(), 36u);
    for (std::string_view name :
         {"wfmDeliverCharacterName", "dialogueDefaults", "characterRelations", "specificReputations",
          "characterFactions", "acceptedQuests", "completedQuests", "failedQuests", "federationStartedDefehse",
          "KukulsPriceForContact", "askaedLoisAboutTheWarehouse", "sigurdSaidHeWouldLeave"})
        EXPECT_NE(Story::declared(name), nullptr) << name;
}

TEST(StoryRecord, UnsetMembersReadAsTheStoryExpects) {
    const Story story;
    // get() answers with a real false, not undefined, so an unset flag can be compared directly.
    for (auto name : flagNames) EXPECT_EQ(story.get(name), Value(false)) << name;
    // The story's own starting values; every other number starts at 0.
    const std::map<std::string_view, double> started{
        {"priceToFreeOlaf", 25000}, {"cleaversToBring", 5}, {"boltsToBring", 50}};
    for (auto name : numberNames) {
        const auto it = started.find(name);
        EXPECT_EQ(story.get(name), Value(it == started.end() ? 0.0 : it->second)) << name;
    }
    // By name an unset time is undefined; as a field it is NaN, which is what makes the
    // comparisons further down come out false.
    for (auto name : timeNames) EXPECT_TRUE(story.get(name).isUndefined()) << name;
    EXPECT_EQ(story.get("wfmDeliverCharacterName"), Value(""));

    // A time never taken has no value: every test against it is false.
    const double now = 2509568400;
    // Code that tests a deadline such as now > t + 43200 thus needs no separate check for a time
    // that was not taken. The negated forms do not share this: !(now < t) is true for NaN.
    const double t = story.bombSetAt;
    EXPECT_FALSE(now > t + 43200);
    EXPECT_FALSE(now >= t);
    EXPECT_FALSE(now < t);
    EXPECT_FALSE(now <= t);
    EXPECT_FALSE(now == t);
    EXPECT_FALSE(now - t > 0);
}

TEST(StoryRecord, ACounterNeverSetAndIncrementedReadsOne) {
    Story story;
    // This works because numbers start at 0. Were they NaN like the times, adding 1 would leave
    // NaN.
    story.failedLAMissions += 1;
    EXPECT_EQ(story.failedLAMissions, 1);
    // The same through the record's names, as the dialogue content writes it.
    ASSERT_TRUE(story.set("wfmMissionsCompleted", Value(story.get("wfmMissionsCompleted").asNumber() + 1)));
    EXPECT_EQ(story.get("wfmMissionsCompleted"), Value(1));
    EXPECT_EQ(story.wfmMissionsCompleted, 1);
}

TEST(StoryRecord, ByNameReachesTheMembersOfEveryKind) {
    Story story;
    EXPECT_TRUE(story.set("exitedBunker", Value(true)));
    EXPECT_TRUE(story.exitedBunker);
    EXPECT_TRUE(story.set("meetLoisTime", Value(2509611600.0)));
    EXPECT_EQ(story.meetLoisTime, 2509611600.0);
    EXPECT_TRUE(story.set("wfmDeliverCharacterName", Value("1234")));
    EXPECT_EQ(story.wfmDeliverCharacterName, "1234");
    Value defaults = Value::object();
    // Object keys are text in a Value and int in the field, so "26" has to arrive as 26.
    defaults.set("26", 1138);
    EXPECT_TRUE(story.set("dialogueDefaults", defaults));
    EXPECT_EQ(story.dialogueDefaults, (std::map<int, int>{{26, 1138}}));
    // Quest lists keep the order they were given in; they are not sorted.
    EXPECT_TRUE(story.set("acceptedQuests", Value::array({24, 3})));
    EXPECT_EQ(story.acceptedQuests, (std::vector<int>{24, 3}));
}

TEST(StoryRecord, AnUndeclaredMemberOrAWrongKindIsRefused) {
    Story story;
    struct Case {
        std::string_view name;
        Value value;
    };
    // Kinds are not converted: 1 is no flag, "1" is no number, and a list holding one text is
    // refused as a list of ints. Undefined does not clear a flag either.
    const Case cases[] = {
        {"cannibal", Value(true)}, // the record no longer declares it
        {"companion3IsDead", Value(true)},
        {"exitedbunker", Value(true)}, // names are exact
        {"", Value(1)},
        {"exitedBunker", Value(1)},
        {"failedLAMissions", Value("1")},
        {"bombSetAt", Value(true)},
        {"wfmDeliverCharacterName", Value(5)},
        {"characterRelations", Value::array({1, 2})},
        {"acceptedQuests", Value::array({"3"})},
        {"acceptedQuests", Value(3)},
        {"exitedBunker", Value()},
    };
    // The snapshot is taken before the refused calls and compared afterwards, so a set() that
    // returned false but still changed a saved member would be noticed.
    const Value before = rt::writeSaved<Story>(story, Story::variablesToSave);
    for (const auto& c : cases) {
        EXPECT_FALSE(story.set(c.name, c.value)) << c.name;
    }
    EXPECT_EQ(Story::declared("cannibal"), nullptr);
    EXPECT_TRUE(story.get("cannibal").isUndefined());
    EXPECT_EQ(rt::writeSaved<Story>(story, Story::variablesToSave), before);
}

TEST(StoryRecord, DefaultDefaultsOpenEachCharacterAtItsFirstEntry) {
    // Characters 4, 5 and 6 have no start entry, so code looking up this table has to expect gaps.
    const std::map<int, int> firstEntries{
        {1, 1},     {2, 173},   {3, 184},   {7, 256},   {8, 285},   {9, 308},   {10, 372},  {11, 402},  {12, 486},
        {13, 523},  {14, 561},  {15, 580},  {16, 605},  {17, 754},  {18, 799},  {19, 800},  {20, 850},  {21, 905},
        {22, 997},  {23, 1094}, {24, 1095}, {25, 1096}, {26, 1109}, {27, 1281}, {28, 1321}, {29, 1378}, {30, 1533},
        {31, 1695}, {32, 1701}, {33, 1755}, {34, 1758}, {35, 1759}, {36, 1774}, {37, 1989}};
    EXPECT_EQ(Story::defaultDefaults, firstEntries);
    // Start tables live with the class: a new record holds no start entry of its own.
    EXPECT_TRUE(Story().dialogueDefaults.empty());
}

TEST(StoryRecord, ANewRecordTakesTheCharacterFactionsAndEveryReputation) {
    const std::vector<int> storyFactions{1, 2, 3, 4, 9, 10, 17, 18, 20};
    for (const auto& [character, faction] : Story::defaultCharacterFactions) {
        // Each character given a faction must also have a start entry, so a faction added for
        // character 4 alone would fail here.
        EXPECT_TRUE(Story::defaultDefaults.contains(character)) << character;
        EXPECT_NE(std::find(storyFactions.begin(), storyFactions.end(), faction), storyFactions.end()) << faction;
    }
    Story story;
    EXPECT_EQ(story.characterFactions, Story::defaultCharacterFactions);
    EXPECT_EQ(story.specificReputations,
              (std::map<int, double>{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}));

    // An extension's edit reaches the records made after it.
    const auto shipped = Story::defaultCharacterFactions;
    // These edits touch the shared table. It is restored right after the record is made and before
    // the checks, so a failing check cannot leave the change behind for other tests. The record
    // still showing faction 9 afterwards also proves that it holds its own copy.
    Story::defaultCharacterFactions[12] = 9;
    Story::defaultCharacterFactions.erase(7);
    const Story later;
    Story::defaultCharacterFactions = shipped;
    EXPECT_EQ(later.characterFactions.at(12), 9);
    EXPECT_FALSE(later.characterFactions.contains(7));
}

TEST(StoryRecord, MembersNeverSetByAnyCodeStartAsTheStoryWants) {
    const Story story;
    // The captive's price topic stays closed until content names a price; the price is ours.
    EXPECT_FALSE(story.gotPriceForOlaf);
    // The price starts above 0 while the flag that opens the topic starts false, so the flag alone
    // has to keep the topic closed.
    EXPECT_GT(story.priceToFreeOlaf, 0);
    EXPECT_FALSE(story.askedBrassAboutInsects);
    EXPECT_FALSE(story.convincedThePriest);
    EXPECT_FALSE(story.talkedToLoisAboutBeatingDrekar);
}

// Fills members of each kind with values that a careless save would spoil: fractions, negative
// numbers, a zero map entry and lists out of order. Exactly two times are set, and the size check
// in the round-trip test counts on that.
Story everyKind() {
    Story story;
    story.exitedBunker = true;
    story.youOwnPullidWarehouse = true;
    story.meetLoisTime = 2509611600;
    story.bombSetAt = 2509568400.5;
    story.failedLAMissions = 3;
    story.qgMissionSuccessRate = 0.35;
    story.reginsMenCount = 10.2;
    story.boltsToBring = -1;
    story.wfmDeliverCharacterName = "4711";
    story.dialogueDefaults = {{26, 1138}, {15, 604}, {1, 471}};
    story.characterRelations = {{9, -50}, {7, 12.5}, {37, 0}};
    story.specificReputations[7] = -3;
    story.specificReputations[8] = 2.25;
    story.characterFactions[30] = 17;
    story.acceptedQuests = {24, 3, 1};
    story.completedQuests = {2};
    story.failedQuests = {9, 5};
    return story;
}

Value saved(const Story& story) { return rt::writeSaved<Story>(story, Story::variablesToSave); }

TEST(StoryRecord, ARecordOfEveryKindRoundTripsThroughAmf3) {
    const Story story = everyKind();
    const Value record = saved(story);
    // An unset time is left out; saving writes nothing but declared members.
    EXPECT_FALSE(record.has("kiviAttackTime"));
    // Of the 38 times only the two set by everyKind() are written, so the record holds memberCount
    // - 38 + 2 entries. It also follows that flags and numbers still at their start values are
    // written out; setting another time in everyKind() means raising the 2.
    EXPECT_EQ(record.size(), Story::memberCount - timeNames.size() + 2);
    for (const auto& key : record.keys()) EXPECT_NE(Story::declared(key), nullptr) << key;

    // The Value is compared once after decoding and the story once after reading, so a failure
    // shows whether the byte format or the member mapping lost something.
    const auto bytes = rt::encodeAmf3(record);
    ASSERT_TRUE(bytes.ok) << bytes.error;
    const auto decoded = rt::decodeAmf3(bytes.value);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.value, record);

    Story loaded;
    const rt::SavedRead read = rt::readSaved<Story>(loaded, decoded.value, Story::variablesToSave);
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(saved(loaded), record);
    EXPECT_TRUE(loaded.youOwnPullidWarehouse);
    EXPECT_EQ(loaded.bombSetAt, 2509568400.5);
    // Nothing was written for this time, so the NaN it started with has to remain.
    EXPECT_TRUE(std::isnan(loaded.kiviAttackTime));
    EXPECT_EQ(loaded.reginsMenCount, 10.2);
    EXPECT_EQ(loaded.dialogueDefaults, story.dialogueDefaults);
    EXPECT_EQ(loaded.characterRelations, story.characterRelations);
    EXPECT_EQ(loaded.specificReputations, story.specificReputations);
    EXPECT_EQ(loaded.characterFactions, story.characterFactions);
    EXPECT_EQ(loaded.acceptedQuests, (std::vector<int>{24, 3, 1}));
    EXPECT_EQ(loaded.failedQuests, (std::vector<int>{9, 5}));
    EXPECT_EQ(loaded.wfmDeliverCharacterName, "4711");
}

TEST(StoryRecord, LoadingDropsTheOldCannibalMemberAndKeepsWhatTheSaveLeavesOut) {
    Value record = saved(everyKind());
    record.set("cannibal", true);
    record.erase("failedQuests");
    Story loaded;
    // The list is filled beforehand to tell "left alone" from "emptied": the save has no
    // failedQuests, so 40 must still be there after reading. An unknown member is ignored and does
    // not make the read fail.
    loaded.failedQuests = {40};
    const rt::SavedRead read = rt::readSaved<Story>(loaded, record, Story::variablesToSave);
    EXPECT_TRUE(read.ok());
    EXPECT_TRUE(loaded.get("cannibal").isUndefined());
    EXPECT_FALSE(saved(loaded).has("cannibal"));
    EXPECT_EQ(loaded.failedQuests, (std::vector<int>{40}));
}

TEST(StoryRecord, MapEntriesWithoutAValueAreSkippedAndBadKeysRefused) {
    Story story;
    // An entry whose value is NaN counts as having none and is left out of what get() returns,
    // though it is still in the map.
    story.characterRelations = {{9, 5}, {7, std::nan("")}};
    EXPECT_EQ(story.get("characterRelations").keys(), (std::vector<std::string>{"9"}));

    Value relations = Value::object();
    relations.set("9", 5);
    relations.set("10", nullptr);
    EXPECT_TRUE(story.set("characterRelations", relations));
    // set() replaces the map and does not merge into it: the entry for 7 is gone, and 10 was
    // skipped because its value is null.
    EXPECT_EQ(story.characterRelations, (std::map<int, double>{{9, 5}}));

    // A key must be a whole int from first to last character. "9a" is not read as 9, and
    // 99999999999 is beyond the 2147483647 that a 32-bit int holds.
    for (const char* key : {"x", "9a", "", "99999999999", "1.5"}) {
        Value bad = Value::object();
        bad.set(key, 1);
        EXPECT_FALSE(story.set("dialogueDefaults", bad)) << key;
    }
    Value fractional = Value::object();
    // This map holds whole numbers, so 1138.5 is refused instead of being cut to 1138.
    // characterRelations holds doubles and accepts fractions.
    fractional.set("26", 1138.5);
    EXPECT_FALSE(story.set("dialogueDefaults", fractional));
    EXPECT_TRUE(story.dialogueDefaults.empty());
}

TEST(StoryRecord, SavesBuildTheStoryClassByItsQualifiedName) {
    auto& registry = rt::ClassRegistry::global();
    const auto story = registry.create<Story>("Data::Qavrelin2MainStory");
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->characterFactions, Story::defaultCharacterFactions);
    // The first record is still held here, so a different pointer really means a second object.
    EXPECT_NE(story, registry.create<Story>(Story::qualifiedClassName)); // a new record each time

    // Near misses in prefix, letter case, length and a trailing blank: the name has to match
    // exactly.
    for (std::string_view name : {"Qavrelin2MainStory", "q2::Qavrelin2MainStory", "Data::Qavrelin2MainStory ",
                                  "data::Qavrelin2MainStory", "Data::Qavrelin2MainStor", "Object", ""}) {
        EXPECT_EQ(registry.create<Story>(name), nullptr) << name;
        EXPECT_EQ(registry.createUntyped(name), nullptr) << name;
    }
    // The right name with the wrong type gives null, so the type asked for is checked as well as
    // the name.
    EXPECT_EQ(registry.create<int>(Story::qualifiedClassName), nullptr);
}

} // namespace
} // namespace q2
