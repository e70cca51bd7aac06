/*
 * Searches the game's sources and content as plain text for story member names and holds each one
 * against the story record's declaration table. storyNamesUsedIn pulls the names out with two
 * patterns and isMemberOrOperation decides whether a name is known; the first test tries both on a
 * small sample, the second runs them over the resource tree. The last two tests take their names
 * from StoryMemberSource instead, checking that they are declared and that given events, responses
 * and other causes lead to the expected member.
 */
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Data/Qavrelin2MainStory.h"
#include "Data/StoryMemberSources.h"
#include "platform/core/Paths.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;
using Story = Qavrelin2MainStory;

// Names after `Story.` or `Story->` (the record as the game, the conversation screen and the
// dialogue content hold it), after `Qavrelin2MainStory::`, and the names handed to the
// record's get and set as text.
std::set<std::string> storyNamesUsedIn(const std::string& text) {
    // Group 1 is the bare name. The word boundary and the capital S keep out `story.x` and longer
    // words ending in Story, and a name must start right after the dot or arrow, so "Story. is" in
    // prose yields nothing.
    static const std::regex member(R"(\b(?:Story(?:\.|->)|Qavrelin2MainStory::)([A-Za-z_]\w*))");
    // The backslash before the last quote is there for C++: a bare quote right after the
    // parenthesis would end the raw string. A call such as Story->set("a", 1) matches both
    // patterns, giving "set" through the first and "a" through this one.
    static const std::regex byName(R"(\bStory(?:\.|->)(?:get|set)\(\s*"([^"]*)\")");
    std::set<std::string> names;
    for (const std::regex* pattern : {&member, &byName})
        for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it)
            names.insert((*it)[1].str());
    return names;
}

// What the class itself offers besides its members.
bool isMemberOrOperation(std::string_view name) {
    // A name found neither here nor in the declaration table counts as misspelt, so a new static
    // or method used through the record has to be added to this list.
    static const std::set<std::string_view> operations{"Qavrelin2MainStory",
                                                       "qualifiedClassName",
                                                       "noTime",
                                                       "memberCount",
                                                       "variablesToSave",
                                                       "declared",
                                                       "get",
                                                       "set",
                                                       "defaultDefaults",
                                                       "defaultCharacterFactions"};
    return Story::declared(name) || operations.contains(name);
}

TEST(StoryNames, TheScanFindsMembersAndNamesGivenAsText) {
    const std::string code = R"(
        if (!GD->Story->exitedBunker) GD->Story->exitedBunker = true;
        Story.dialogueDefaults[26] = 1138; // a comment about the Story. is prose
        Story->set("companion3IsDead", true);
        story.notTheRecord = 1;
        if (Story.get("metLois").asBool()) Qavrelin2MainStory::defaultDefaults.erase(4);
    )";
    EXPECT_EQ(storyNamesUsedIn(code), (std::set<std::string>{"companion3IsDead", "defaultDefaults", "dialogueDefaults",
                                                             "exitedBunker", "get", "metLois", "set"}));
    // The scan finds this name but the table does not know it, the combination that makes the
    // tree-wide test fail.
    EXPECT_FALSE(isMemberOrOperation("companion3IsDead"));
    EXPECT_TRUE(isMemberOrOperation("metLois"));
}

// Every story member named anywhere in the game's code or content exists in the record's
// declaration table, so a misspelt name fails here rather than reading false for ever.
TEST(StoryNames, EveryNameUsedInTheGameIsDeclared) {
    const fs::path root = rt::resourceRoot();
    int files = 0;
    for (const char* folder : {"Interface", "IsoEngine", "Data", "shell", "content"}) {
        // A missing folder is passed over, which is why the number of files read is checked at the
        // end.
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file()) continue;
            const auto extension = entry.path().extension();
            if (extension != ".h" && extension != ".cpp" && extension != ".json" && extension != ".lua") continue;
            ++files;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            for (const auto& name : storyNamesUsedIn(text.str()))
                EXPECT_TRUE(isMemberOrOperation(name))
                    << fs::relative(entry.path(), root).string() << " uses the undeclared story member " << name;
        }
    }
    // Without this, a wrong root would read no file at all and still pass.
    EXPECT_GT(files, 0);
}

TEST(StoryNames, EveryMemberNamedByWhatSetsItIsDeclared) {
    for (const auto& source : StoryMemberSource::all())
        EXPECT_NE(Story::declared(source.member), nullptr) << source.role << ": " << source.member;
}

TEST(StoryNames, TheSourcesNameTheMembersThatTheRulesTest) {
    using By = StoryMemberSource::By;
    struct Case {
        By by;
        int number;
        std::string_view member;
    };
    // Two causes may share one member, as events 82 and 87 do. An empty name is the expected
    // answer for a number with no member listed.
    const Case cases[] = {
        {By::Event, 8, "drekarDefeated"},
        {By::Event, 16, "drekarLeft"},
        {By::Event, 46, "provokedOzbet"},
        {By::Event, 64, "mikazePoliceDefeated"},
        {By::Event, 82, "federationCapturedQubba"},
        {By::Event, 87, "federationCapturedQubba"},
        {By::Response, 1883, "jacobsQuestInProgress"},
        {By::Response, 2405, "janubiBanditsToKill"},
        {By::Response, 2652, "startedWorkingwithNora"},
        {By::Response, 2784, "askedPimAboutAlmanac"},
        {By::QuestAccepted, 3, "accompanyedByThum"},
        {By::QuestAccepted, 13, "broughtOzrinToKivi"},
        {By::QuestCompleted, 2, "knowWhatHappenedToEmiliasBaby"},
        {By::GroupCameBack, 15, "reginDestroyedPullid"},
        {By::BattleAgainst, 6, "youAttackedNarizians"},
        {By::PersonDied, 3, "ozrinIsDead"},
        {By::ReturnToMap, 59, "metFafnirInZonderhoop"},
        {By::Event, 1, ""}, // event 1 sets only members named plainly
        {By::Response, 8, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StoryMemberSource::memberSetBy(c.by, c.number), c.member) << c.number;
}

} // namespace
} // namespace q2
