#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "Data/DialogueVocabulary.h"
#include "Data/Presets.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "IsoEngine/story/conversation_fixture.h"
#include "IsoEngine/town/HealingFacility.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/media/Library.h"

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

namespace fs = std::filesystem;

// What the game's C++ names in the graph, read from its sources so that a start set in code
// later is checked without anyone listing it here: the start entries written by character
// (plain numbers and both arms of a choice), and the characters whose talk the code opens.
struct NamedByCode {
    std::set<std::pair<int, int>> starts; // character, entry
    std::set<int> opened;
    std::set<int> compared; // a start read back, to see how far someone's story has come
    std::size_t files = 0;
};

NamedByCode readTheCode() {
    NamedByCode named;
    const std::regex start(R"((?:startPoint\(|dialogueDefaults\[)\s*(\w+)\s*(?:,|\]\s*=)\s*([^;]*);)");
    const std::regex opens(
        R"((?:conversation\((?:map|\*this), (\w+)\))|(?:After::(?:enterAndTalk|talk), \d+, (\d+)\})|(?:conversationMode, (\d+)\)))");
    const std::regex compare(R"((?:->second|dialogueDefault\(story, \d+\)|stored\(\d+\))\s*[!=]=\s*(\d+))");
    const std::regex constant(R"(constexpr int ([^;]*);)"), assignment(R"((\w+) = (\d+))"), word(R"(\b\w+\b)");
    for (const char* folder : {"IsoEngine", "shell"}) {
        for (const auto& file : fs::recursive_directory_iterator(fs::path(Q2_ROOT_DIR) / folder)) {
            const auto ext = file.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(file.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string source = text.str();
            ++named.files;
            // A file's own named numbers, such as the character a loss sends back to.
            std::map<std::string, int> constants;
            for (std::sregex_iterator c(source.begin(), source.end(), constant), end; c != end; ++c) {
                const std::string list = (*c)[1];
                for (std::sregex_iterator a(list.begin(), list.end(), assignment); a != end; ++a)
                    constants[(*a)[1]] = std::stoi((*a)[2]);
            }
            auto number = [&](const std::string& token) -> std::optional<int> {
                if (std::isdigit(static_cast<unsigned char>(token[0]))) return std::stoi(token);
                const auto it = constants.find(token);
                return it == constants.end() ? std::nullopt : std::optional<int>(it->second);
            };
            for (std::sregex_iterator m(source.begin(), source.end(), start), end; m != end; ++m) {
                const auto character = number((*m)[1]);
                if (!character) continue; // the screen's own write, for whoever it talks to
                const std::string value = (*m)[2];
                for (std::sregex_iterator w(value.begin(), value.end(), word); w != end; ++w)
                    if (const auto entry = number((*w)[0])) named.starts.emplace(*character, *entry);
            }
            for (std::sregex_iterator m(source.begin(), source.end(), opens), end; m != end; ++m)
                for (std::size_t g = 1; g <= 3; ++g)
                    if ((*m)[g].matched)
                        if (const auto character = number((*m)[g])) named.opened.insert(*character);
            for (std::sregex_iterator m(source.begin(), source.end(), compare), end; m != end; ++m)
                named.compared.insert(std::stoi((*m)[1]));
        }
    }
    // Written by a save's mend through an iterator, which the patterns above do not read.
    named.starts.emplace(15, 604);
    return named;
}

// The same from the chapters' actions: starts set for another character and talks opened.
NamedByCode readTheChapters() {
    NamedByCode named;
    const std::regex start(R"(Story\.dialogueDefaults\[(\d+)\]\s*=\s*(\d+))");
    const std::regex opens(R"(GD\.setMode\(\s*7\s*,\s*(\d+)\s*\))");
    for (const auto& [id, r] : Dialogues::responses()) {
        if (!r.actions) continue;
        const std::string& source = r.actions.source;
        for (std::sregex_iterator m(source.begin(), source.end(), start), end; m != end; ++m)
            named.starts.emplace(std::stoi((*m)[1]), std::stoi((*m)[2]));
        for (std::sregex_iterator m(source.begin(), source.end(), opens), end; m != end; ++m)
            named.opened.insert(std::stoi((*m)[1]));
    }
    return named;
}

// Every place in the town presets where a character is met.
std::set<int> charactersPlacedInTowns() {
    std::set<int> placed;
    for (const auto& [number, town] : Presets::tables().Towns())
        for (const auto& location : town.locations)
            if (location.category == 3 && !std::isnan(location.character)) placed.insert(int(location.character));
    return placed;
}

TEST(DialogueContent, TheWholeStoryIsWrittenWithAPictureForEveryone) {
    ASSERT_EQ(Dialogues::loadAll(Dialogues::defaultDirectory()), std::vector<std::string>{});
    EXPECT_GE(Dialogues::entries().size(), 1820u);
    EXPECT_GE(Dialogues::responses().size(), 2860u);

    // One picture for each row of the names table, and only those.
    std::set<int> characters, pictures;
    for (const auto& [number, name] : Dialogues::characterNames()) characters.insert(number);
    const std::regex pictureFile(R"(Dialogue(\d+)\.(svg|png))");
    for (const auto& file : fs::recursive_directory_iterator(fs::path(Q2_ROOT_DIR) / "assets" / "art")) {
        std::smatch m;
        const std::string name = file.path().filename().string();
        if (std::regex_match(name, m, pictureFile)) pictures.insert(std::stoi(m[1]));
    }
    EXPECT_EQ(pictures.size(), 34u);
    EXPECT_EQ(pictures, characters);
    // Drawn as the talk draws it, for everyone a talk can open with.
    for (const auto& [character, entry] : Qavrelin2MainStory::defaultDefaults) {
        EXPECT_TRUE(characters.count(character)) << "character " << character << " has no name";
        EXPECT_TRUE(rt::Library::shared().hasPicture("Dialogue" + std::to_string(character) + ".png")) << character;
    }
}

TEST(DialogueContent, EveryEntryTheGameNamesIsWritten) {
    ASSERT_EQ(Dialogues::loadAll(Dialogues::defaultDirectory()), std::vector<std::string>{});
    for (const auto& [character, entry] : Qavrelin2MainStory::defaultDefaults)
        EXPECT_TRUE(Dialogues::entry(entry)) << "character " << character << "'s first start " << entry;
    for (int entry : DialogueScreen::entriesNamedByCode()) EXPECT_TRUE(Dialogues::entry(entry)) << entry;
    const NamedByCode code = readTheCode();
    EXPECT_GT(code.files, 50u);
    EXPECT_GT(code.starts.size(), 50u); // the patterns still read the code
    for (const auto& [character, entry] : code.starts)
        EXPECT_TRUE(Dialogues::entry(entry)) << "the code starts character " << character << " at " << entry;
    EXPECT_GE(code.compared.size(), 5u);
    for (int entry : code.compared) EXPECT_TRUE(Dialogues::entry(entry)) << "the code compares a start with " << entry;
    for (const auto& [character, entry] : readTheChapters().starts)
        EXPECT_TRUE(Dialogues::entry(entry)) << "a chapter starts character " << character << " at " << entry;
    // Moves, fades and starts in the chapters' own actions.
    std::size_t named = 0;
    for (const auto& [id, r] : Dialogues::responses())
        for (const DialogueLogic* logic : {&r.conditions, &r.actions})
            if (*logic)
                for (const auto& [how, entry] : DialogueVocabulary::scan(logic->source).entryArguments) {
                    ++named;
                    EXPECT_TRUE(Dialogues::entry(entry)) << "response " << id << ": " << how << " " << entry;
                }
    EXPECT_GT(named, 300u);
}

TEST(DialogueContent, EveryoneATalkOpensWithHasAStart) {
    ASSERT_EQ(Dialogues::loadAll(Dialogues::defaultDirectory()), std::vector<std::string>{});
    std::map<std::string, std::set<int>> openers{{"a town place", charactersPlacedInTowns()},
                                                 {"the code", readTheCode().opened},
                                                 {"a chapter", readTheChapters().opened}};
    EXPECT_GT(openers["a town place"].size(), 25u);
    EXPECT_GE(openers["the code"].size(), 5u);
    for (const auto& [who, characters] : openers)
        for (int character : characters) {
            const auto start = Qavrelin2MainStory::defaultDefaults.find(character);
            ASSERT_NE(start, Qavrelin2MainStory::defaultDefaults.end())
                << who << " opens character " << character << ", who has no start entry";
            EXPECT_TRUE(Dialogues::entry(start->second)) << who << " opens character " << character;
            EXPECT_TRUE(Dialogues::characterNames().count(character)) << who << " opens character " << character;
        }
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

// Every start there is: each character's first, and every one the code and the chapters set.
TEST_F(ShippedWalk, EveryStartEntryOffersAWayOn) {
    std::set<std::pair<int, int>> starts(Qavrelin2MainStory::defaultDefaults.begin(),
                                         Qavrelin2MainStory::defaultDefaults.end());
    for (const NamedByCode& named : {readTheCode(), readTheChapters()})
        starts.insert(named.starts.begin(), named.starts.end());
    std::vector<std::pair<int, int>> all;
    for (const auto& start : starts)
        if (Dialogues::entry(start.second)) all.push_back(start); // the missing are the check above's
    EXPECT_GT(walk(all, 8), 500);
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
