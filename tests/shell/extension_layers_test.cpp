/*
 * Loads small packages, some of JSON rows and some with a script, into an extension host, checks
 * that their rows are in force, then removes them and compares a text dump of all tables with one
 * taken before. The catalogue, texts, dialogues, presets and sprites are reached through static
 * calls, so they are shared state that outlives a single host. A test therefore has to take out
 * what it put in, by module id, before it ends. Loading and removing both answer with a string:
 * empty for success, otherwise the complaint, which several tests search for a row and a reason.
 */
#include "extension_fixture.h"

#include <set>
#include <sstream>

#include "Data/AnimationData.h"
#include "Data/Catalogue.h"
#include "Data/Dialogues.h"
#include "Data/Presets.h"
#include "Data/Texts.h"
#include "platform/media/Library.h"

namespace {

using extfx::good;
using extfx::json;
using extfx::package;
using q2::Catalogue;

// The host is a member, so each test gets a new one, built before SetUp reloads the catalogue.
class ExtensionLayers : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test starts on a catalogue that
    // loaded with complaints.
    void SetUp() override { ASSERT_TRUE(q2::CatalogueLoader::reload().empty()); }

    // Item 300 as goods row 200 at the package's own price, named by a text it brings.
    static json item300(int id, double price) {
        // Two modules built by this helper collide on all three rows: item 300, goods 200 and text
        // 30601. The price and the id in the text tell whose rows are in force.
        return package(id, {{"Items", {{"300", {1, 200}}}},
                            {"Goods", {{"200", good(30601, price)}}},
                            {"texts", {{"30601", {{"1", "Goods of " + std::to_string(id)}}}}}});
    }
    // Follows the item's subCategory to its goods row, as item 300 is {1, 200} and so leads to
    // goods 200. A missing item or goods row gives 0, which fails the comparison with 10 or 20
    // instead of dereferencing null.
    static double item300Price() {
        const q2::ItemTypeEntry* item = Catalogue::Items[300];
        return item && Catalogue::Goods[item->subCategory] ? Catalogue::Goods[item->subCategory]->price : 0;
    }

    q2::ExtensionHost host{205};
};

TEST_F(ExtensionLayers, TheLaterModuleIsInForceAndRemovalInEitherOrderRestores) {
    // The dump covers the tables as a whole, so comparing it later also finds changes in rows the
    // test never names.
    const std::string shipped = host.tables().dump();
    // Both passes use the same host and the same ids 1 and 2, so the second pass also needs the
    // first to have cleaned up completely.
    for (bool laterFirst : {false, true}) {
        SCOPED_TRACE(laterFirst ? "B removed first" : "A removed first");
        ASSERT_EQ(extfx::load(host, item300(1, 10)), "");
        ASSERT_EQ(extfx::load(host, item300(2, 20)), "");
        EXPECT_EQ(item300Price(), 20);
        EXPECT_EQ(q2::Texts::fetch(30601), "Goods of 2");
        // With laterFirst false, A goes from underneath and the price stays 20. With it true, B
        // goes from the top and A's 10 shows through again.
        ASSERT_EQ(host.removeDLC(laterFirst ? 2 : 1), "");
        EXPECT_EQ(item300Price(), laterFirst ? 10 : 20);
        // The text has to move together with the price; a mix of one module's goods and the
        // other's name would be caught here.
        EXPECT_EQ(q2::Texts::fetch(30601), laterFirst ? "Goods of 1" : "Goods of 2");
        ASSERT_EQ(host.removeDLC(laterFirst ? 1 : 2), "");
        // These rows were not shipped, so after the second removal they must be absent altogether,
        // not merely empty.
        EXPECT_FALSE(Catalogue::Items.has(300));
        EXPECT_FALSE(Catalogue::Goods.has(200));
        EXPECT_EQ(host.tables().dump(), shipped);
    }
}

TEST_F(ExtensionLayers, ReplacedAndDeletedShippedRowsComeBackExactly) {
    const std::string shipped = host.tables().dump();
    // The text and the price are copied before loading, because the rows they come from are about
    // to be deleted and replaced.
    const std::string done = q2::Texts::fetch(1229);
    const double price = Catalogue::Goods[5]->price;
    const json changedFive = json::parse(R"({"name": 1145, "unit": "Kg", "weight": 1, "price": 999, "divisible": true,
        "food": true, "taste": 2, "calories": 810, "waterPercentage": 0.8})");
    // A row given as null deletes the row of that key, while an object under an existing key
    // replaces it. The package does one of each, in two different tables.
    ASSERT_EQ(extfx::load(host, package(1, {{"Goods", {{"5", changedFive}}}, {"texts", {{"1229", nullptr}}}})), "");
    EXPECT_EQ(Catalogue::Goods[5]->price, 999);
    EXPECT_FALSE(q2::Texts::has(1229));
    ASSERT_EQ(host.removeDLC(1), "");
    EXPECT_EQ(Catalogue::Goods[5]->price, price);
    EXPECT_EQ(q2::Texts::fetch(1229), done);
    EXPECT_EQ(host.tables().dump(), shipped);
}

// One package's tables together with a check that is run while that package is loaded.
struct TableEdit {
    const char* what;
    json tables;
    std::function<bool()> applied;
};

// Each table's put of a new row, replacement and deletion is in force while the package is
// loaded, and its removal gives back every table as it was.
TEST_F(ExtensionLayers, RowsArePutReplacedAndDeletedAndComeBack) {
    // Looks the row up with find, so that asking for a missing recipe gives null and does not
    // insert an empty one, which would spoil the dump. It searches anew on each call, since
    // loading and removing change the table between checks.
    const auto recipe = [](int n) {
        const auto it = q2::GameData::workshopRecipes.find(n);
        return it == q2::GameData::workshopRecipes.end() ? nullptr : &it->second;
    };
    // The same lookup for the live town presets. The towns a new game would get are asked for
    // separately through forNewGame.
    const auto town = [](int n) {
        const auto& towns = q2::Presets::tables().Towns();
        const auto it = towns.find(n);
        return it == towns.end() ? nullptr : &it->second;
    };
    const json name = {{"30601", {{"1", "Palm Well"}}}};
    using Sprites = q2::AnimationData;
    // A 40 by 40 picture.
    const std::string icon = "iVBORw0KGgoAAAANSUhEUgAAACgAAAAoCAYAAACM/rhtAAAARUlEQVR4nO3OMREAIAAAIXPbyy620RTeOzCwM/"
                             "aa52ejDggK1gFBwTogKFgHBAXrgKBgHRAUrAOCgnVAULAOCArWAcHXLv/d5o9BjX7hAAAAAElFTkSuQmCC";
    // Each case is loaded and removed by itself before the next one, so it has to bring everything
    // its rows refer to. That is why several cases carry the same text 30601.
    const TableEdit edits[] = {
        {"new recipe of a new item",
         {{"Items", {{"300", {1, 200}}}},
          {"Goods", {{"200", good(30601)}}},
          {"texts", name},
          {"workshopRecipes", {{"6", extfx::recipe(300, 94)}}}},
         [&] { return recipe(6) && recipe(6)->outcome == 300 && recipe(6)->requiredMaterials[0].amount == 0.5; }},
        {"replaced recipe",
         {{"workshopRecipes", {{"0", extfx::recipe(61, 65, "doctor")}}}},
         [&] { return recipe(0)->perDay == 4 && recipe(0)->requiredSkills[0].skill == "doctor"; }},
        {"deleted recipe", {{"workshopRecipes", {{"3", nullptr}}}}, [&] { return !recipe(3) && recipe(4); }},
        {"new town",
         {{"texts", name}, {"townPresets", {{"83", extfx::town(30601)}}}},
         [&] { return town(83) && town(83)->locations.size() == 1; }},
        {"replaced town",
         {{"texts", name}, {"townPresets", {{"0", extfx::town(30601, 0.3)}}}},
         [&] { return town(0)->tax == 0.3 && q2::Presets::forNewGame().Towns().at(0).tax == 0.3; }},
        {"deleted town", {{"townPresets", {{"15", nullptr}}}}, [&] { return !town(15) && town(16); }},
        {"sprite type of a new atlas with its picture and size",
         {{"spriteBoundaries", {{"Tail/1", {{"0", {nullptr, {1, 2, 3, 4}}}}}}},
          {"storedSprites", {{"Tail/1/0/2", icon}}},
          {"spriteDimensions", {{"Tail/1", {{"width", 3}, {"height", 4}}}}}},
         [&] {
             // The frame list holds null and then a box, and frames are asked for counting from 1:
             // frame 1 has no boundaries, while frame 2 has {1, 2, 3, 4} and so y 2. The picture
             // key Tail/1/0/2 turns up in the library as SpriteTail1_0_2.png.
             return !Sprites::spriteBoundaries("Tail", 1, 0, 1) && Sprites::spriteBoundaries("Tail", 1, 0, 2)->y == 2 &&
                    rt::Library::shared().addedPicture("SpriteTail1_0_2.png") &&
                    Sprites::spriteDimensions("Tail", 1)->height == 4;
         }},
        {"replaced and deleted shipped sprite types",
         {{"spriteBoundaries", {{"Head/3", {{"1", {{5, 5, 5, 5}}}}}, {"Beard/2", nullptr}}}},
         [&] {
             // The new list for Head/3 has a single frame, so frame 2 must be gone: a put replaces
             // the whole list and does not merge into it. Deleting Beard/2 must leave its
             // neighbour Beard/3 alone.
             return Sprites::spriteBoundaries("Head", 3, 1, 1)->x == 5 && !Sprites::spriteBoundaries("Head", 3, 1, 2) &&
                    !Sprites::spriteBoundaries("Beard", 2, 0, 1) && Sprites::spriteBoundaries("Beard", 3, 0, 1);
         }},
    };
    const std::string shipped = host.tables().dump();
    for (const TableEdit& e : edits) {
        SCOPED_TRACE(e.what);
        // A failed load or removal ends the test, as later cases would otherwise run over unknown
        // tables. The check between them only records its failure, so the package is still
        // removed.
        ASSERT_EQ(extfx::load(host, package(1, e.tables)), "");
        EXPECT_TRUE(e.applied());
        ASSERT_EQ(host.removeDLC(1), "");
        EXPECT_EQ(host.tables().dump(), shipped);
    }
}

// A talks with its own character; B adds an answer to A's entry and renames a shipped
// character. B may not take away what A's entry lists, and the graph comes back as it was.
TEST_F(ExtensionLayers, DialogueRowsLayerOverEachOther) {
    const std::string shipped = host.tables().dump();
    const std::string name = q2::Dialogues::characterName(3);
    // A's rows refer to each other: entry 2100 lists response 3400, and both take their wording
    // from texts in the same package.
    const json a =
        package(1, {{"texts", {{"30601", {{"1", "Salt?"}}}, {"30602", {{"1", "No"}}}, {"30603", {{"1", "Aru"}}}}},
                    {"entries", {{"2100", {{"text", 30601}, {"responses", {3400}}}}}},
                    {"responses", {{"3400", {{"text", 30602}, {"goTo", 0}}}}},
                    {"characterNames", {{"38", "30603"}}}});
    // B builds on A: its answer 3401 leads to A's entry 2100, and its edit adds to that entry's
    // list without giving the entry anew. It therefore loads after A and is removed before it.
    const json b = package(2, {{"texts", {{"30604", {{"1", "Yes"}}}}},
                               {"responses", {{"3401", {{"text", 30604}, {"goTo", 2100}}}}},
                               {"entries", {{"2100", {{"add", {3401, 3400}}}}}},
                               {"characterNames", {{"3", "30604"}}}});
    ASSERT_EQ(extfx::load(host, a), "");
    // Module 3 is refused because A's entry still lists response 3400. A refused package leaves
    // nothing loaded, so there is no removal for id 3.
    EXPECT_NE(extfx::load(host, package(3, {{"responses", {{"3400", nullptr}}}}))
                  .find("entries row 2100: response 3400 does not exist"),
              std::string::npos);
    ASSERT_EQ(extfx::load(host, b), "");
    // Additions are appended in the order given and duplicates are kept: {3400} with {3401, 3400}
    // added becomes {3400, 3401, 3400}.
    EXPECT_EQ(q2::Dialogues::entry(2100)->responses, (std::vector<int>{3400, 3401, 3400}));
    EXPECT_EQ(q2::Dialogues::response(3401)->goTo, 2100);
    // The name comes back as the text's number in a string, not as the text "Yes" that it refers
    // to.
    EXPECT_EQ(q2::Dialogues::characterName(3), "30604");
    ASSERT_EQ(host.removeDLC(2), "");
    // B also added 3400, yet undoing its edit must leave the 3400 that A listed itself.
    EXPECT_EQ(q2::Dialogues::entry(2100)->responses, std::vector<int>{3400});
    EXPECT_EQ(q2::Dialogues::characterName(3), name);
    ASSERT_EQ(host.removeDLC(1), "");
    EXPECT_EQ(host.tables().dump(), shipped);
}

// The lines of one dump the other lacks, each marked with the dump it is in: a failure
// names the rows at fault rather than printing both dumps whole.
std::string differences(const std::string& got, const std::string& wanted) {
    // A multiset keeps repeated lines, so a row that occurs twice in one dump and once in the
    // other still counts as a difference. Line order is lost, so dumps that differ only in order
    // compare as equal.
    const auto lines = [](const std::string& text) {
        std::multiset<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.insert(line);
        return out;
    };
    const auto g = lines(got), w = lines(wanted);
    std::string out;
    // A line found twice in got and once in wanted is printed as two "+" lines and one "-" line.
    // Equal counts print nothing, so an empty result means the same lines on both sides.
    for (const std::string& line : g)
        if (g.count(line) != w.count(line)) out += "+ " + line + "\n";
    for (const std::string& line : w)
        if (g.count(line) != w.count(line)) out += "- " + line + "\n";
    return out;
}

// A case is two packages and what should remain once A is removed first. The check is set just
// where B cannot be loaded without A, because then there is no dump of B alone to compare with.
struct TwoModules {
    const char* what;
    json a, b; // loaded as modules 1 and 2
    // With A gone: nothing means the tables are as with B alone.
    std::function<bool()> withoutA;
};

// B changes part of a row A also touches. Dropping either leaves the tables as if only the
// other had loaded; B's edit lands on whatever lies below once A is gone.
TEST_F(ExtensionLayers, PartialEditsReapplyOverWhatIsLeftInEitherRemovalOrder) {
    // Wraps the body in initialize(game), whose edits are in force once the load returns.
    const auto script = [](int id, const std::string& body, json tables = json::object()) {
        return package(id, std::move(tables), "function initialize(game)\n" + body + "\nend");
    };
    // An entry and answer that come with the content.
    q2::Dialogues::entries()[2100] = {1229, {3400}};
    // These two rows are written straight into the tables, so no module owns them and no removal
    // takes them out. They must be in place before the shipped dump is taken, and the end of the
    // test erases them by hand.
    q2::Dialogues::responses()[3400] = {1229, 0, {}, {}};
    const q2::TownPreset& town = q2::Presets::tables().Towns().at(0);
    // Positions count from 0, so the number of places is the first free position: a town with 2
    // places uses 0 and 1, and a place put at 2 extends it. The number is fixed here, before a
    // module changes the town.
    const std::string places = std::to_string(town.locations.size());
    // The new place copies the category and subCategory of the town's first place and differs by
    // its name, text 1229.
    const std::string place = "{category = " + std::to_string(town.locations[0].category) +
                              ", subCategory = " + std::to_string(town.locations[0].subCategory) + ", name = 1229}";
    // Text 30604 and answer 3401 belong together. The cases differ in which entry, if any, the
    // answer is added to.
    const json answer = {{"texts", {{"30604", {{"1", "Yes"}}}}},
                         {"responses", {{"3401", {{"text", 30604}, {"goTo", 0}}}}}};
    auto addAnswer = answer;
    addAnswer["entries"] = {{"2100", {{"add", {3401}}}}};
    const std::string shipped = host.tables().dump();
    const TwoModules cases[] = {
        {"an answer added to a shipped entry that A replaces",
         package(1, {{"texts", {{"30601", {{"1", "Salt?"}}}}},
                     {"entries", {{"2100", {{"text", 30601}, {"responses", {3400}}}}}}}),
         package(2, addAnswer), nullptr},
        {"an answer taken from a shipped entry after A added it", package(1, addAnswer),
         package(2, {{"entries", {{"2100", {{"remove", {3401}}}}}}}), nullptr},
        {"an answer added to an entry A brings",
         package(1, {{"entries", {{"2200", {{"text", 1229}, {"responses", {3400}}}}}}}),
         package(2,
                 [&] {
                     // Takes the same answer but adds it to entry 2200, which only A brings. B
                     // alone is thus refused, and once A is removed the entry is gone while B's
                     // own answer 3401 stays.
                     json tables = answer;
                     tables["entries"] = {{"2200", {{"add", {3401}}}}};
                     return tables;
                 }()),
         [] { return !q2::Dialogues::entry(2200) && q2::Dialogues::response(3401); }},
        {"two languages of a shipped text", script(1, R"(game.setText(1229, 2, "Fertig"))"),
         script(2, R"(game.setText(1229, 1, "All done"))"), nullptr},
        {"two languages of a new text", script(1, R"(game.setText(30601, 1, "Salt"))"),
         script(2, R"(game.setText(30601, 2, "Sel"))"), nullptr},
        {"a place added to a town whose first place B replaces",
         script(1, "game.addTownLocation(0, " + places + ", " + place + ")"),
         script(2, "game.addTownLocation(0, 0, " + place + ")"), nullptr},
        {"the place A added taken away by B", script(1, "game.addTownLocation(0, " + places + ", " + place + ")"),
         script(2, "game.removeTownLocation(0, " + places + ")"), [&] { return host.tables().dump() == shipped; }},
        {"two frames of a shipped sprite type",
         script(1, "game.setSpriteBoundaries('Head', 3, 0, 50, {x = 1, y = 2, width = 3, height = 4})"),
         script(2, "game.setSpriteBoundaries('Head', 3, 1, 51, {x = 5, y = 6, width = 7, height = 8})"), nullptr},
    };
    // Gives the dump with a single package loaded, or nothing if the package is refused, in which
    // case there is nothing to remove. A fatal assertion is not possible in a lambda that returns
    // a value, hence the EXPECT.
    const auto alone = [&](const json& p) -> std::optional<std::string> {
        if (!extfx::load(host, p).empty()) return std::nullopt;
        std::string dump = host.tables().dump();
        EXPECT_EQ(host.removeDLC(p["id"].get<int>()), "");
        return dump;
    };
    for (const TwoModules& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> onlyA = alone(c.a), onlyB = alone(c.b);
        ASSERT_TRUE(onlyA);
        // Checks the case itself: B must load alone exactly when no withoutA is given.
        ASSERT_EQ(onlyB.has_value(), !c.withoutA);
        for (bool aFirst : {true, false}) {
            SCOPED_TRACE(aFirst ? "A removed first" : "B removed first");
            ASSERT_EQ(extfx::load(host, c.a), "");
            ASSERT_EQ(extfx::load(host, c.b), "");
            // This must succeed without complaint even where B edits a row that only A brought;
            // the edit then has nothing to act on.
            ASSERT_EQ(host.removeDLC(aFirst ? 1 : 2), "");
            // After B's removal the tables must match A alone. After A's removal they must match B
            // alone, or pass the case's own check if B has no dump.
            if (!aFirst) EXPECT_EQ(differences(host.tables().dump(), *onlyA), "");
            else if (onlyB) EXPECT_EQ(differences(host.tables().dump(), *onlyB), "");
            else EXPECT_TRUE(c.withoutA());
            ASSERT_EQ(host.removeDLC(aFirst ? 2 : 1), "");
            EXPECT_EQ(differences(host.tables().dump(), shipped), "");
        }
    }
    // Removes the two rows that were put in by hand, so that they do not stay in the shared tables
    // for later tests.
    q2::Dialogues::entries().erase(2100);
    q2::Dialogues::responses().erase(3400);
}

// B's answer leads into A's entry: removing A first leaves the answer leading nowhere,
// which the removal reports.
TEST_F(ExtensionLayers, ARemovalThatLeavesALinkDanglingSaysSo) {
    const std::string shipped = host.tables().dump();
    // The entry and the response it lists come in the same package, so A is complete in itself.
    ASSERT_EQ(extfx::load(host, package(1, {{"entries", {{"2200", {{"text", 1229}, {"responses", {3400}}}}}},
                                            {"responses", {{"3400", {{"text", 1229}, {"goTo", 0}}}}}})),
              "");
    ASSERT_EQ(extfx::load(host, package(2, {{"responses", {{"3401", {{"text", 1229}, {"goTo", 2200}}}}}})), "");
    // The returned text is a report and not a refusal: entry 2200 is gone afterwards although the
    // string is not empty.
    const std::string why = host.removeDLC(1);
    EXPECT_NE(why.find("responses row 3401: goTo 2200 is no entry"), std::string::npos) << why;
    EXPECT_FALSE(q2::Dialogues::entry(2200));
    // The dangling answer leaves together with B, so this removal has nothing left to report.
    EXPECT_EQ(host.removeDLC(2), "");
    EXPECT_EQ(host.tables().dump(), shipped);
}

TEST_F(ExtensionLayers, PutsFromInitializeLandInTheModulesLayer) {
    const std::string shipped = host.tables().dump();
    // The script puts a text, a goods row named by it and an item pointing at that goods row, with
    // no tables in the package. Removing the module must take these rows out just like rows from
    // JSON.
    ASSERT_EQ(extfx::load(host, package(1, json::object(), R"(
function initialize(game)
  game.setText(30603, 1, "Dates")
  game.setGood(202, {name = 30603, unit = "Kg", weight = 1, divisible = true, price = 8})
  game.setItem(302, 1, 202)
end)")),
              "");
    // Module 2 is loaded on top, so that module 1 is later taken out from underneath and module
    // 2's own rows can be seen to stay.
    ASSERT_EQ(extfx::load(host, item300(2, 20)), "");
    EXPECT_EQ(Catalogue::Items[302]->subCategory, 202);
    EXPECT_EQ(q2::Texts::fetch(30603), "Dates");
    ASSERT_EQ(host.removeDLC(1), "");
    EXPECT_FALSE(Catalogue::Items.has(302));
    EXPECT_FALSE(Catalogue::Goods.has(202));
    EXPECT_EQ(item300Price(), 20);
    ASSERT_EQ(host.removeDLC(2), "");
    EXPECT_EQ(host.tables().dump(), shipped);
}

TEST_F(ExtensionLayers, APackageAppliesWholeOrNotAtAll) {
    const std::string shipped = host.tables().dump();
    // Good rows first in the file; the item after them points nowhere.
    const json p = package(1, {{"Goods", {{"200", good(1145)}, {"201", good(1145)}}}, {"Items", {{"300", {1, 250}}}}});
    // Item 300 points at goods 250, but the package brings only 200 and 201. The message has to
    // name the file and the row.
    const std::string why = extfx::load(host, p);
    EXPECT_NE(why.find("items.json row 300: points at a row that does not exist"), std::string::npos) << why;
    // Goods 200 and 201 were valid, so finding them in the dump would mean that the package had
    // been applied in part.
    EXPECT_EQ(host.tables().dump(), shipped);
}

TEST_F(ExtensionLayers, DeletingWhileAGameRunsIsRefusedPutsAreNot) {
    q2::GameData game;
    // The host asks this function for the running game. It refers to a local variable while the
    // host outlives the test body, so it is reset to null before the end.
    host.runningGame = [&] { return &game; };
    const std::string shipped = host.tables().dump();
    // The package mixes a permitted put with a forbidden deletion. It is refused as a whole, so
    // text 30601 must not appear either.
    const std::string why = extfx::load(host, package(1, {{"texts", {{"30601", {{"1", "x"}}}, {"1229", nullptr}}}}));
    EXPECT_NE(why.find("deleting texts row 1229 is refused while a game runs"), std::string::npos) << why;
    EXPECT_EQ(host.tables().dump(), shipped);

    // Neither function is initialize, so they run when the test calls them. Here pcall turns a
    // refusal into false and a message, where a plain call would raise a script error.
    ASSERT_EQ(extfx::load(host, package(2, json::object(), R"(
function tryRemove() return pcall(game.removeGood, 5) end
function tryPut() return pcall(game.setText, 30601, 1, "Figs") end)")),
              "");
    // Module 1 was refused, so the first loader is that of module 2.
    auto& script = *host.DLCLoaders()[0]->script;
    const rt::ScriptResult removed = script.call("tryRemove");
    // The first value is pcall's success flag and the second is the error message.
    EXPECT_FALSE(removed.values[0].value().asBool());
    EXPECT_NE(removed.values[1].value().asString().find("refused while a game runs"), std::string::npos);
    EXPECT_TRUE(Catalogue::Goods.has(5));
    EXPECT_TRUE(script.call("tryPut").values[0].value().asBool());
    EXPECT_EQ(q2::Texts::fetch(30601), "Figs");
    // Removing a module is refused during a game too. Module 2 stays loaded and is removed further
    // down, once no game runs.
    EXPECT_NE(host.removeDLC(2), "");

    // A running game keeps the towns it built: a town row put now reaches the next game.
    for (const json& tables : {json{{"townPresets", {{"15", nullptr}}}}, json{{"workshopRecipes", {{"0", nullptr}}}},
                               json{{"characterNames", {{"1", nullptr}}}}})
        EXPECT_NE(extfx::load(host, package(3, tables)).find("is refused while a game runs"), std::string::npos);
    // Module 3 was refused three times and leaves nothing behind, while this put is accepted
    // during the game and needs its own removal.
    EXPECT_EQ(extfx::load(host, package(4, {{"townPresets", {{"83", extfx::town(1145)}}}})), "");
    EXPECT_TRUE(q2::Presets::forNewGame().Towns().count(83));
    EXPECT_NE(host.removeDLC(4), "");
    host.runningGame = nullptr;
    // The same removals that were refused above now succeed, with the later module taken first.
    EXPECT_EQ(host.removeDLC(4), "");
    EXPECT_EQ(host.removeDLC(2), "");
    EXPECT_EQ(host.tables().dump(), shipped);
}

} // namespace
