#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "Data/DialogueVocabulary.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "IsoEngine/story/conversation_fixture.h"
#include "IsoEngine/town/HealingFacility.h"
#include "IsoEngine/town/TradeWindow.h"

namespace q2::testing {
namespace {

// The graph's own rules, which the loader does not hold it to: lines that fit the bubble and
// answers of at most three lines, the entries the code names, and a walk that never stalls.
std::set<std::string> layoutProblems() {
    std::set<std::string> problems;
    auto measure = [](int text, int gender) {
        EngineText field(Texts::fetch(text, gender), 0x000000, 13, "left", 0, 0, 270, 2000, true, true);
        return std::pair{field.textHeight(), field.numLines()};
    };
    for (int gender : {1, 2}) {
        for (const auto& [id, e] : Dialogues::entries())
            if (measure(e.text, gender).first > 400)
                problems.insert("entries row " + std::to_string(id) + ": the line is higher than 400 px");
        for (const auto& [id, r] : Dialogues::responses())
            if (measure(r.text, gender).second > 3)
                problems.insert("responses row " + std::to_string(id) + ": the answer is longer than 3 lines");
    }
    return problems;
}

void printCounts(const char* what) {
    std::size_t conditions = 0, actions = 0;
    for (const auto& [id, r] : Dialogues::responses()) conditions += bool(r.conditions), actions += bool(r.actions);
    std::printf("%s: %zu names, %zu entries, %zu responses, %zu conditions, %zu actions\n", what,
                Dialogues::characterNames().size(), Dialogues::entries().size(), Dialogues::responses().size(),
                conditions, actions);
}

TEST(DialogueContent, TheShippedGraphKeepsItsRules) {
    ASSERT_EQ(Dialogues::loadAll(Dialogues::defaultDirectory()), std::vector<std::string>{});
    EXPECT_EQ(Dialogues::check(), std::vector<std::string>{});
    EXPECT_EQ(layoutProblems(), std::set<std::string>{});
    printCounts("shipped");
    // The start entries not written yet are the chapters still to come.
    std::size_t waiting = 0;
    for (const auto& [character, entry] : Qavrelin2MainStory::defaultDefaults) waiting += !Dialogues::entry(entry);
    std::printf("shipped: %zu of %zu first start entries not written yet\n", waiting,
                Qavrelin2MainStory::defaultDefaults.size());
    std::size_t unwritten = 0;
    for (int entry : DialogueScreen::entriesNamedByCode()) unwritten += !Dialogues::entry(entry);
    std::printf("shipped: %zu of the %zu entries the screen's own rules name not written yet\n", unwritten,
                DialogueScreen::entriesNamedByCode().size());
}

class DialogueWalk : public Conversation {
protected:
    // What the conditions read, drawn anew before each answer.
    void shuffleWhatConditionsRead(std::mt19937& random) {
        auto& s = *game->Story;
        for (const auto& member : readMembers) {
            const rt::Value v = s.get(member);
            if (v.isBool()) s.set(member, rt::Value(random() % 2 == 0));
            else if (v.isNumber()) s.set(member, rt::Value(double(int(random() % 7) - 3)));
        }
        player->money = double(random() % 3) * 1000;
    }
    // An answer moves on when it leads somewhere or its action moves or ends the talk.
    static bool movesOn(int response) {
        if (response == DialogueScreen::standInResponse) return true;
        const DialogueResponse& r = Dialogues::responses().at(response);
        if (r.goTo || !r.actions) return r.goTo != 0;
        const auto uses = DialogueVocabulary::scan(r.actions.source);
        for (const auto& name : DialogueVocabulary::movingNames())
            if (uses.screen.count(name)) return true;
        return uses.screen.count("leave") || uses.screen.count("currentEntry") ||
               r.actions.source.find("GD.setMode") != std::string::npos;
    }
    // Random answers from each start, a few walks each; the steps taken.
    int walk(const std::vector<std::pair<int, int>>& starts, int walks = 8) {
        for (const auto& [id, r] : Dialogues::responses())
            if (r.conditions)
                for (const auto& m : DialogueVocabulary::scan(r.conditions.source).storyMembers) readMembers.insert(m);
        std::mt19937 random(20261228);
        int steps = 0;
        for (const auto& [character, first] : starts) {
            for (int n = 0; n < walks; ++n) {
                game->setMode(1);
                shuffleWhatConditionsRead(random);
                game->Story->dialogueDefaults[character] = first;
                driver->open(character);
                for (int step = 0; step < 25 && !driver->ended(); ++step, ++steps) {
                    const std::vector<int> offered = driver->offered();
                    const int at = driver->entry();
                    EXPECT_FALSE(offered.empty()) << "entry " << at;
                    if (offered.empty()) break;
                    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), movesOn)) << "entry " << at;
                    EXPECT_TRUE(driver->choose(offered[random() % offered.size()]));
                    driver->frames(41); // past any fade
                    closePanels();
                    shuffleWhatConditionsRead(random);
                    if (!driver->ended()) talk().refresh();
                }
            }
        }
        EXPECT_EQ(logged, std::vector<std::string>{});
        return steps;
    }
    // A shop or a healer opened over the talk is closed at once, as a player who buys nothing.
    void closePanels() {
        if (!driver->screen()) return;
        if (talk().tradeWindowView().visible) talk().tradeWindowView().exit();
        if (talk().healingFacilityView().visible) talk().healingFacilityView().exit();
    }
    std::set<std::string> readMembers;
};

TEST_F(DialogueWalk, EveryEntryDrawnOffersAWayOnAndNoMendFires) {
    EXPECT_EQ(Dialogues::check(), std::vector<std::string>{});
    // The fixture's one long line is there to show the scrolling question.
    EXPECT_EQ(layoutProblems(), std::set<std::string>{"entries row 2: the line is higher than 400 px"});
    printCounts("fixture");
    for (int entry : DialogueScreen::entriesNamedByCode()) EXPECT_TRUE(Dialogues::entry(entry)) << entry;
    std::vector<std::pair<int, int>> starts;
    for (const auto& [character, first] : Qavrelin2MainStory::defaultDefaults)
        if (Dialogues::entry(first)) starts.emplace_back(character, first);
    EXPECT_GT(walk(starts), 50);
}

// The shipped chapters walked at random from every start entry and topic menu they have.
class ShippedWalk : public DialogueWalk {
protected:
    void SetUp() override {
        DialogueWalk::SetUp();
        unloadFixtureChapter(); // the shipped graph and texts back in place
    }
};

TEST_F(ShippedWalk, EveryStartAndMenuOffersAWayOnAndNoMendFires) {
    const std::vector<std::pair<int, int>> starts{
        {1, 1},     {1, 164},   {2, 173},   {3, 184},   {3, 221},  {7, 256},  {7, 284},  {8, 285},   {8, 355},
        {9, 308},   {10, 372},  {11, 402},  {1, 471},   {2, 482},  {7, 533},  {7, 534},  {7, 726},   {8, 498},
        {8, 502},   {8, 516},   {8, 517},   {9, 327},   {9, 500},  {9, 692},  {10, 460}, {10, 507},  {10, 527},
        {10, 705},  {10, 710},  {12, 486},  {12, 560},  {14, 561}, {14, 565}, {14, 646}, {14, 652},  {15, 580},
        {15, 604},  {15, 641},  {15, 653},  {15, 658},  {15, 659}, {15, 714}, {15, 715}, {15, 716},  {16, 605},
        {16, 647},  {16, 667},  {16, 698},  {16, 701},  {16, 718}, {16, 719}, {20, 898}, {20, 955},  {20, 963},
        {20, 978},  {20, 989},  {21, 905},  {21, 912},  {21, 936}, {21, 951}, {21, 986}, {21, 990},  {21, 996},
        {22, 997},  {22, 1019}, {22, 1030}, {22, 1037}, {7, 1048}, {7, 1169}, {7, 1171}, {10, 1070}, {10, 1177},
        {18, 1093}, {13, 523},  {13, 752},  {13, 753},  {13, 814}, {13, 826}, {13, 828}, {13, 829},  {13, 851},
        {13, 863},  {17, 754},  {17, 773},  {17, 789},  {17, 792}, {18, 799}, {18, 833}, {20, 850}};
    // The captive's chapter.
    const std::vector<std::pair<int, int>> captive{
        {17, 966},  {17, 869},  {13, 1044}, {13, 1090}, {23, 1094}, {24, 1095}, {24, 1260}, {26, 1109}, {26, 1138},
        {27, 1281}, {11, 1220}, {9, 1147},  {9, 1148},  {9, 1119},  {9, 1120},  {1, 1110},  {2, 615},   {2, 623}};
    std::vector<std::pair<int, int>> all = starts;
    all.insert(all.end(), captive.begin(), captive.end());
    for (const auto& [character, entry] : all) ASSERT_TRUE(Dialogues::entry(entry)) << entry;
    EXPECT_GT(walk(all, 12), 500);
}

// The merchants' head, their agent's desk and reports, and the people their missions lead to.
TEST_F(ShippedWalk, TheMerchantsFromEveryStartAndMenu) {
    const std::vector<std::pair<int, int>> starts{{27, 1292}, {27, 1436}, {24, 1302}, {24, 1317}, {24, 1421},
                                                  {24, 1431}, {24, 1432}, {28, 1321}, {28, 1338}, {28, 1342},
                                                  {28, 1343}, {29, 1378}, {13, 1090}, {21, 993},  {18, 833}};
    for (const auto& [character, entry] : starts) ASSERT_TRUE(Dialogues::entry(entry)) << entry;
    EXPECT_GT(walk(starts, 16), 300);
}

// The Free Column's commander, his man in Qadaloun, Nora after Belarir and Sapoboi's shut gate.
TEST_F(ShippedWalk, TheColumnsStartsAndMenusOfferAWayOn) {
    const std::vector<std::pair<int, int>> starts{{25, 1096}, {25, 1516}, {25, 1517}, {25, 1622},
                                                  {25, 1623}, {25, 1624}, {30, 1533}, {30, 1548},
                                                  {29, 1606}, {29, 1609}, {29, 1610}, {22, 1508}};
    for (const auto& [character, entry] : starts) ASSERT_TRUE(Dialogues::entry(entry)) << entry;
    EXPECT_GT(walk(starts, 12), 100);
}

// After the war: Nikuban, Hovald and his menu, Brass at Gavrelov and back in the vault, and Fiston.
TEST_F(ShippedWalk, TheEndingsStartsAndMenusOfferAWayOn) {
    const std::vector<std::pair<int, int>> starts{{25, 2062}, {32, 1985}, {32, 2019}, {32, 1988}, {32, 1996},
                                                  {32, 2043}, {32, 2045}, {32, 2060}, {32, 2061}, {37, 1989},
                                                  {37, 1993}, {37, 2005}, {37, 2007}, {1, 2023},  {1, 2025},
                                                  {1, 2027},  {1, 2029},  {31, 1695}, {31, 2080}, {31, 2082}};
    for (const auto& [character, entry] : starts) ASSERT_TRUE(Dialogues::entry(entry)) << entry;
    EXPECT_GT(walk(starts, 12), 150);
}

// The war on the Federation: Pim, Lipas, Cogwend and Horvos, and the merchants' head's news.
TEST_F(ShippedWalk, TheFederationsStartsAndMenusOfferAWayOn) {
    const std::vector<std::pair<int, int>> starts{{19, 800},  {32, 1701}, {32, 1746}, {32, 1788}, {32, 1796},
                                                  {33, 1755}, {33, 1771}, {36, 1774}, {36, 1779}, {36, 1787},
                                                  {28, 1671}, {28, 1685}, {25, 1691}, {25, 1692}, {27, 1308}};
    for (const auto& [character, entry] : starts) ASSERT_TRUE(Dialogues::entry(entry)) << entry;
    EXPECT_GT(walk(starts, 12), 100);
}

// Sigurd, Apis and Lois on Regin and the gold, Fafnir and Apis on the warehouse.
TEST_F(ShippedWalk, ReginsChapterFromEveryStartAndMenu) {
    const std::vector<std::pair<int, int>> starts{
        {34, 1758}, {34, 1861}, {34, 1863}, {34, 1910}, {35, 1759}, {35, 1931}, {35, 1932}, {35, 1956}, {35, 1958},
        {35, 1960}, {8, 1872},  {8, 1874},  {8, 1876},  {8, 1946},  {8, 516},   {8, 517},   {10, 1882}, {10, 1080}};
    for (const auto& [character, entry] : starts) ASSERT_TRUE(Dialogues::entry(entry)) << entry;
    EXPECT_GT(walk(starts, 16), 300);
}
} // namespace
} // namespace q2::testing
