/*
 * Runs small Lua scripts through the extension host and checks what they change in the game's
 * tables and how the game calls back into them. A test usually loads a package with a script,
 * calls its functions or runs loose lines on its script state, and then reads the q2 tables
 * directly. Several tests dump the tables before loading and expect the same dump after removeDLC,
 * whatever the script did in between. The tables are shared by the whole process, so the fixture
 * reloads the catalogue before each of its tests.
 */
#include <cmath>

#include "extension_fixture.h"

#include "Data/AnimationData.h"
#include "Data/Dialogues.h"
#include "Data/Presets.h"
#include "Data/Texts.h"
#include "IsoEngine/entities/Character.h"
#include "platform/core/SeededRandom.h"

namespace {

using extfx::json;
using extfx::package;

class ExtensionApi : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(q2::CatalogueLoader::reload().empty()); }

    // Loaders stand in load order, so the newest module is the last one. The reference points into
    // the host's loader and is good only until that module is removed.
    rt::ScriptState& loadScript(int id, const std::string& script) {
        EXPECT_EQ(extfx::load(host, package(id, json::object(), script)), "");
        return *host.DLCLoaders().back()->script;
    }
    // Gives an empty value after a script error or when the script returned fewer values, so the
    // caller's check fails instead of reading past the end.
    static rt::Value value(const rt::ScriptResult& r, std::size_t i = 0) {
        EXPECT_TRUE(r.ok()) << r.error;
        return r.ok() && i < r.values.size() ? r.values[i].value() : rt::Value();
    }

    // One host for each test, told that the game's build is 205, which scripts read as game.build.
    q2::ExtensionHost host{205};
};

// The second setText adds language 2 to the row that language 1 made and leaves the first text
// alone; removeTextEntry takes the id away with all its languages.
TEST_F(ExtensionApi, TextRowsTakeOneLanguageAtATimeAndGoAsAWhole) {
    auto& s = loadScript(1, R"(
function twice() game.setText(30601, 1, "Salt") game.setText(30601, 2, "Sel") end
function drop() game.removeTextEntry(30601) end)");
    ASSERT_TRUE(s.call("twice"));
    const q2::Texts::Row row = q2::Texts::row(30601);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row.at(1).text, "Salt");
    EXPECT_EQ(row.at(2).text, "Sel");
    ASSERT_TRUE(s.call("drop"));
    EXPECT_TRUE(q2::Texts::row(30601).empty());
}

TEST_F(ExtensionApi, ABadRowIsAScriptErrorNamingTableKeyAndReason) {
    // Each faulty call is one branch of a single function, chosen by number, so the script loads
    // without trouble and fails only when called.
    auto& s = loadScript(1, R"(
function bad(which)
  if which == 1 then game.setGood(200, {name = 1145, unit = "stone", weight = 1, divisible = true, price = 1}) end
  if which == 2 then game.setItem(70000, 1, 1) end
  if which == 3 then game.addDialogueResponse(4, {}) end
  if which == 4 then game.addRecipe(8, {outcome = 94, perDay = -1}) end
  if which == 5 then game.addTownLocation(0, 99, {category = 1, name = 30300}) end
  if which == 6 then game.removeTownLocation(0, 0) end
  if which == 7 then game.addTownLocation(500, 0, {category = 1, name = 30300}) end
  if which == 8 then game.addTownLocation(0, 0, {category = 9, name = 1}) end
end)");
    // The town cases keep place numbers free of gaps: a number to add at has an upper limit, and
    // only the last place may be removed. Town 0 ends at place 5, so adding at 99 and removing at
    // 0 are both refused.
    const std::pair<int, const char*> cases[] = {
        {1, "game.setGood: Goods row 200: bad value for \"unit\": \"stone\""},
        {2, "game.setItem: Items: argument 1 is no row number from 0 to 65535"},
        {3, "game.addDialogueResponse: responses row 4: the row is not an object"},
        {4, "game.addRecipe: workshopRecipes row 8: bad value for \"perDay\""},
        {5, "townPresets row 0: argument 2 is no place number from 0 to"},
        {6, "townPresets row 0: argument 2 is no place number 5 (the last)"},
        {7, "townPresets row 500: there is no such town"},
        {8, "townPresets row 0: place 0: bad value for \"category\""},
    };
    for (const auto& [which, message] : cases) {
        // The same script state takes all the calls one after another, so an error must leave it
        // able to run the next.
        const rt::ScriptResult r = s.call("bad", {which});
        EXPECT_EQ(r.failure, rt::ScriptFailure::Runtime);
        EXPECT_NE(r.error.find(message), std::string::npos) << r.error;
    }
}

TEST_F(ExtensionApi, RecipesAndTownPlacesGoThroughTheModulesLayer) {
    const std::string shipped = host.tables().dump();
    // This refers to the live tables and is read after each change without being fetched again.
    const auto& towns = q2::Presets::tables().Towns();
    const std::size_t places = towns.at(0).locations.size();
    auto& s = loadScript(1, R"(
local market = {category = 1, subCategory = 1, name = 30300}
function recipe() game.addRecipe(7, {outcome = 94, requiredMaterials = {{type = 109, amount = 1}}, perDay = 3}) end
function unrecipe() game.removeRecipe(7) end
function append(n) game.addTownLocation(0, n, market) end
function replace() game.addTownLocation(0, 0, {category = 2, name = 30300}) end
function unplace(n) game.removeTownLocation(0, n) end)");
    ASSERT_TRUE(s.call("recipe"));
    EXPECT_EQ(q2::GameData::workshopRecipes.at(7).requiredMaterials[0].type, 109);
    ASSERT_TRUE(s.call("unrecipe"));
    EXPECT_FALSE(q2::GameData::workshopRecipes.count(7));

    // The number of places is also the first free place number, so this appends. The same function
    // used on number 0 replaces what stands there, and the count grows by one, not two.
    ASSERT_TRUE(s.call("append", {int(places)}));
    ASSERT_TRUE(s.call("replace"));
    EXPECT_EQ(towns.at(0).locations.size(), places + 1);
    EXPECT_EQ(towns.at(0).locations[0].category, 2);
    EXPECT_EQ(towns.at(0).locations.back().category, 1);
    // The appended place is now the last and so the one that may go.
    ASSERT_TRUE(s.call("unplace", {int(places)}));
    EXPECT_EQ(towns.at(0).locations.size(), places);
    ASSERT_EQ(host.removeDLC(1), "");
    // The script never put place 0 back after replacing it, so an equal dump shows that removing
    // the module brings the shipped place back.
    EXPECT_EQ(host.tables().dump(), shipped);
}

// Answers added to an entry keep their repeats and a removed id goes everywhere it stands.
// After loading, each change is checked alone: one that would break the graph or another
// table is taken back.
TEST_F(ExtensionApi, DialogueRowsAndLaterChangesKeepTheTablesWhole) {
    const std::string shipped = host.tables().dump();
    // Entry 2100 names response 3401 a line before that row is made. This has to pass, because the
    // tables are judged once initialize is done and not after each of its lines.
    auto& s = loadScript(1, R"(
function initialize(game)
  game.setText(30601, 1, "Water?") game.setText(30602, 1, "Yes") game.setText(30603, 1, "No")
  game.setDialogueEntry(2100, {text = 30601, responses = {3401}})
  game.addDialogueResponse(3401, {text = 30602, goTo = 0})
  game.addDialogueResponse(3402, {text = 30603, goTo = 0})
end)");
    ASSERT_TRUE(s.run("game.addResponsesToDialogueEntry(2100, {3402, 3401, 3402})", "add"));
    // The new ids go behind the one already there, exactly as given: {3401} followed by {3402,
    // 3401, 3402}.
    EXPECT_EQ(q2::Dialogues::entry(2100)->responses, (std::vector<int>{3401, 3402, 3401, 3402}));
    ASSERT_TRUE(s.run("game.removeResponsesFromDialogueEntry(2100, {3401})", "remove"));
    // Both 3401s are gone, not just the first, and the remaining two keep their order.
    EXPECT_EQ(q2::Dialogues::entry(2100)->responses, (std::vector<int>{3402, 3402}));
    ASSERT_TRUE(s.run("game.addCharacterName(38, 30602)", "name"));
    // The script passes the text's id as a number; the table holds it as a string.
    EXPECT_EQ(q2::Dialogues::characterName(38), "30602");

    // The state after the good changes. Each refused call must leave exactly this, so a change
    // that is not fully taken back fails in its own case and not in a later one.
    const std::string held = host.tables().dump();
    // Most of these would leave one row pointing at nothing. Entry 2100 now lists only 3402,
    // twice, so taking that id out would leave it without any response, and its text 30601 cannot
    // go while the entry uses it.
    const std::pair<const char*, const char*> refused[] = {
        {"game.addDialogueResponse(3403, {text = 30603, goTo = 99999})", "responses row 3403: goTo 99999 is no entry"},
        {"game.addDialogueResponse(3403, {text = 30603, goTo = 0, ['if'] = 'Story.noSuchFlag'})",
         "responses row 3403: extension response (if): Story has no member 'noSuchFlag'"},
        {"game.addDialogueResponse(3403, {text = 30603, goTo = 0, ['do'] = 'leave('})",
         "responses row 3403: extension response (do):1: unexpected symbol near <eof>"},
        {"game.addDialogueResponse(3403, {text = 30603, goTo = 2100, ['do'] = 'leave()'})",
         "responses row 3403: its action ends the conversation, so goTo must be 0"},
        {"game.removeDialogueResponse(3402)", "entries row 2100: response 3402 does not exist"},
        {"game.addResponsesToDialogueEntry(2100, {3999})", "response 3999 does not exist"},
        {"game.removeResponsesFromDialogueEntry(2100, {3402})", "entries row 2100: lists no response"},
        {"game.addResponsesToDialogueEntry(2101, {3401})", "entries row 2101: there is no such entry"},
        {"game.removeTextEntry(30601)", "entries row 2100: text 30601 has no English text"},
        {"game.addCharacterName(38, '30999')", "characterNames row 38: text 30999 has no English text"},
        {"game.removeCharacterName(0)", "characterNames: argument 1 is no row number from 1 to 999999"},
        {"game.setItem(300, 1, 900)", "items.json row 300: points at a row that does not exist"},
    };
    for (const auto& [code, message] : refused) {
        const rt::ScriptResult r = s.run(code, "case");
        EXPECT_NE(r.error.find(message), std::string::npos) << code << ": " << r.error;
        EXPECT_EQ(host.tables().dump(), held) << code;
    }
    ASSERT_EQ(host.removeDLC(1), "");
    EXPECT_EQ(host.tables().dump(), shipped);
}

// Boundaries go in frame by frame, making what is missing: a new atlas holds exactly the one
// frame; a shipped type keeps its box for the other frames until the type is removed whole.
TEST_F(ExtensionApi, SpriteBoundariesMakeTheLevelsTheyNeed) {
    using q2::AnimationData;
    const std::string shipped = host.tables().dump();
    auto& s = loadScript(1, "-- sprites");
    ASSERT_TRUE(s.run("game.setSpriteBoundaries('Tail', 2, 1, 5, {x = 1, y = 2, width = 30, height = 40})", "new"));
    ASSERT_NE(AnimationData::spriteBoundaries("Tail", 2, 1, 5), nullptr);
    EXPECT_EQ(AnimationData::spriteBoundaries("Tail", 2, 1, 5)->height, 40);
    // These are the neighbours of the new frame by frame, direction and type. They must still
    // answer null, as making the missing levels must not fill in anything else.
    for (auto [type, direction, frame] : {std::tuple{2, 1, 4}, {2, 1, 6}, {2, 0, 5}, {1, 1, 5}, {3, 1, 5}})
        EXPECT_EQ(AnimationData::spriteBoundaries("Tail", type, direction, frame), nullptr);

    // A plain list is read as x, y, width, height, so {1, 2, 3, 4} gives width 3. Frame 11 beside
    // it still answers with the shipped box, 100 wide.
    ASSERT_TRUE(s.run("game.setSpriteBoundaries('Head', 3, 1, 12, {1, 2, 3, 4})", "shipped"));
    EXPECT_EQ(AnimationData::spriteBoundaries("Head", 3, 1, 12)->width, 3);
    EXPECT_EQ(AnimationData::spriteBoundaries("Head", 3, 1, 11)->width, 100);
    // Type 3 goes as a whole, in every direction, with the shipped box as well as the frame set
    // above; type 4 of the same atlas stays.
    ASSERT_TRUE(s.run("game.removeSpriteBoundaries('Head', 3)", "remove"));
    EXPECT_EQ(AnimationData::spriteBoundaries("Head", 3, 1, 12), nullptr);
    EXPECT_EQ(AnimationData::spriteBoundaries("Head", 3, 0, 1), nullptr);
    EXPECT_NE(AnimationData::spriteBoundaries("Head", 4, 0, 1), nullptr);

    ASSERT_TRUE(s.run("game.setSpriteDimensions('Tail', 2, {width = 40, height = 30})", "dimensions"));
    ASSERT_NE(AnimationData::spriteDimensions("Tail", 2), nullptr);
    EXPECT_EQ(AnimationData::spriteDimensions("Tail", 2)->width, 40);
    ASSERT_TRUE(s.run("game.removeSpriteDimensions('Tail', 2)", "no dimensions"));
    EXPECT_EQ(AnimationData::spriteDimensions("Tail", 2), nullptr);

    // Atlas and type are judged together, which is why type 0 and a name with a slash give the
    // same message. A box that has only x and y is refused, not filled up with defaults.
    const std::pair<const char*, const char*> refused[] = {
        {"game.setSpriteBoundaries('Tail', 0, 1, 5, {1, 2, 3, 4})", "arguments 1 and 2 are no atlas and sprite type"},
        {"game.setSpriteBoundaries('T/1', 1, 1, 5, {1, 2, 3, 4})", "arguments 1 and 2 are no atlas and sprite type"},
        {"game.setSpriteBoundaries('Tail', 1, 4, 5, {1, 2, 3, 4})", "arguments 3 and 4 are no direction"},
        {"game.setSpriteBoundaries('Tail', 1, 1, 5, {x = 1, y = 2})", "argument 5 is no {x, y, width, height}"},
        {"game.setSpriteDimensions('Tail', 1, {width = 0, height = 3})", "bad value for \"width\""},
    };
    for (const auto& [code, message] : refused)
        EXPECT_NE(s.run(code, "case").error.find(message), std::string::npos) << code;
    ASSERT_EQ(host.removeDLC(1), "");
    EXPECT_EQ(host.tables().dump(), shipped);
    EXPECT_EQ(AnimationData::spriteBoundaries("Tail", 2, 1, 5), nullptr);
    // The script had removed this type altogether; with the module gone, frame 12 has its shipped
    // width again and not the 3 set in between.
    EXPECT_EQ(AnimationData::spriteBoundaries("Head", 3, 1, 12)->width, 100);
}

TEST_F(ExtensionApi, TheGameTableIsReadOnlyAndTellsBuildIdsAndGame) {
    loadScript(7, "-- no hooks");
    // Module 7 was loaded first and Lua counts from 1, so game.loadedDLC[1] is 7. The calling
    // module 8 is in the list too, which makes its length 2.
    auto& s = loadScript(8, R"(
function facts() return game.build, #game.loadedDLC, game.loadedDLC[1], game.inGame end
function write() game.build = 1 end
function replace() game.setGood = nil end)");
    const rt::ScriptResult facts = s.call("facts");
    EXPECT_EQ(value(facts, 0).asInt(), 205);
    EXPECT_EQ(value(facts, 1).asInt(), 2);
    EXPECT_EQ(value(facts, 2).asInt(), 7);
    EXPECT_FALSE(value(facts, 3).asBool());
    // Changing a value and taking away a function must fail alike, since either would alter what
    // the script sees of the game.
    for (const char* f : {"write", "replace"}) EXPECT_NE(s.call(f).error.find("is read-only"), std::string::npos);
    q2::GameData game;
    // inGame follows this function: false while none is set, true once it returns a game.
    host.runningGame = [&] { return &game; };
    EXPECT_TRUE(value(s.call("facts"), 3).asBool());
    // The function refers to the local game, which is destroyed before the host, a member of the
    // fixture, so it is taken out first.
    host.runningGame = nullptr;
}

// The game marks each id in initiatedDLC once its start has been dealt with. A marked id is passed
// over, whether the mark comes from a save, from an earlier call or from another module with the
// same id.
TEST_F(ExtensionApi, GameStartHooksRunOncePerGameAndId) {
    loadScript(1, "runs = 0 function onGameInit() runs = runs + 1 end");
    loadScript(2, "-- no hooks");
    loadScript(1, "runs = 0 function onGameInit() runs = runs + 1 end");
    loadScript(3, "runs = 0 function onGameInit() runs = runs + 1 end");
    q2::GameData game;
    game.initiatedDLC[3] = true; // a save made while extension 3 was already there
    game.executeDLCOnInit();
    // The second call finds all ids marked and must run nothing again.
    game.executeDLCOnInit();
    // The argument is the place in load order, not the id: 2 is the second package with id 1, and
    // 3 is the package with id 3.
    auto runs = [&](std::size_t module) {
        return value(host.DLCLoaders()[module]->script->run("return runs", "t")).asInt();
    };
    EXPECT_EQ(runs(0), 1);
    EXPECT_EQ(runs(2), 0); // the same id loaded second
    EXPECT_EQ(runs(3), 0);
    EXPECT_TRUE(game.initiatedDLC.at(2)); // marked without a hook
    // Ids 1, 2 and 3; the two modules with id 1 share one mark.
    EXPECT_EQ(game.initiatedDLC.size(), 3u);
}

TEST_F(ExtensionApi, NamedFunctionsGetNoArgumentWhenThereIsNone) {
    // Appends the number of arguments to a string. The two calls must give "01", none and then
    // one; an empty value passed in place of nothing would give "11".
    auto& s = loadScript(5, "function count(...) counts = (counts or '') .. select('#', ...) end");
    loadScript(6, "function count(...) error('not me') end");
    q2::GameData::executeDLCFunction(5, "count");
    q2::GameData::executeDLCFunction(5, "count", rt::Value(4));
    // A name the module does not define is passed over, and the module's state stays usable, as
    // the next line relies on it.
    q2::GameData::executeDLCFunction(5, "missing");
    EXPECT_EQ(value(s.run("return counts", "t")).asString(), "01");
    // Module 6 has a function of the same name that raises an error. It is still enabled, so the
    // call went by id and did not reach it.
    EXPECT_FALSE(host.DLCLoaders()[1]->disabled);
}

// The first module answers with a real boolean and the second with text or an error, so these
// calls show that only the value true denies a town.
TEST_F(ExtensionApi, OneTrueDeniesATownAndAFailedAnswerIsFalse) {
    loadScript(1, "function onOverTown(town) return town == 12 end");
    loadScript(2, "function onOverTown(town) if town == 3 then error('oops') end return 'yes' end");
    EXPECT_TRUE(q2::GameData::dlcDeniesTown(12));
    EXPECT_FALSE(q2::GameData::dlcDeniesTown(4)); // 'yes' is no true
    // For town 3 the first module says false and the second raises an error. That counts as no
    // denial and disables the second module, as the next line checks.
    EXPECT_FALSE(q2::GameData::dlcDeniesTown(3));
    EXPECT_TRUE(host.DLCLoaders()[1]->disabled);
}

TEST_F(ExtensionApi, ANewPersonTakesWhatTheRecordGivesAndDrawsTheRest) {
    // What the record leaves out is drawn at random; a fixed seed gives the same draws on each
    // run.
    rt::SeededRandom::setSeed(12);
    auto& s = loadScript(3, R"(
function make(which)
  if which == 1 then
    return game.createCharacter({name = "Ossra Venn", gender = 2, age = 41, physical = 3, agility = 9,
      accuracy = 7, intelligence = 2, portraitHair = 4, skinColor = {r = 190, g = 150, b = 120},
      hasLeftBracelet = true, swordsExperience = 1200})
  end
  if which == 2 then return game.createCharacter({gender = "woman", age = -1 / 0}) end
  return game.createCharacter(5)
end)");
    const rt::ScriptResult made = s.call("make", {1});
    ASSERT_TRUE(made.ok()) << made.error;
    ASSERT_TRUE(made.values.at(0).isHandle());
    // The script gets only a handle to the person. The host turns it back into the character, and
    // has to be told which loader the handle belongs to.
    const auto person = host.person(*host.DLCLoaders().back(), *made.values[0].handle());
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->name, "Ossra Venn");
    EXPECT_EQ(person->gender, 2);
    EXPECT_EQ(person->age, 41);
    EXPECT_EQ(person->basePhysical, 3);
    EXPECT_EQ(person->baseAgility, 9);
    EXPECT_EQ(person->baseAccuracy, 7);
    EXPECT_EQ(person->baseIntelligence, 2);
    EXPECT_EQ(person->portraitHair, 4);
    EXPECT_EQ(person->skinColor.r, 190);
    EXPECT_TRUE(person->hasLeftBracelet);
    EXPECT_EQ(person->swordsExperience, 1200);

    // A key of the wrong kind is drawn instead: a gender of 1 or 2, an age that can be lived.
    const rt::ScriptResult drawn = s.call("make", {2});
    ASSERT_TRUE(drawn.ok()) << drawn.error;
    const auto other = host.person(*host.DLCLoaders().back(), *drawn.values.at(0).handle());
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->gender == 1 || other->gender == 2);
    // The script gave -1 / 0, which is minus infinity. That is a number by type, so a check of the
    // type alone would let it through as an age.
    EXPECT_TRUE(std::isfinite(other->age) && other->age > 0);
    EXPECT_FALSE(other->name.empty());

    // A wrong key inside the record is drawn over, but an argument that is no table at all is an
    // error.
    const rt::ScriptResult refused = s.call("make", {3});
    EXPECT_NE(refused.error.find("argument 1 is no settings table"), std::string::npos) << refused.error;
}

TEST_F(ExtensionApi, RemovalCallsRemoveOfEveryModuleOfTheIdAndKeepsTheListsMatched) {
    loadScript(4, "function remove() game.setText(30610, 1, 'bye') end");
    loadScript(4, "function remove() game.setText(30611, 1, 'bye') end");
    loadScript(9, "-- no hooks");
    // One call takes away both modules with id 4 and runs the remove function of each, which still
    // writes to the tables at that moment.
    ASSERT_EQ(host.removeDLC(4), "");
    // The host's loaders and the game's loadedDLC are separate lists that have to shrink together;
    // only module 9 may be left in both.
    ASSERT_EQ(host.DLCLoaders().size(), 1u);
    ASSERT_EQ(q2::GameData::loadedDLC.size(), 1u);
    EXPECT_EQ(q2::GameData::loadedDLC[0].id, 9);
    EXPECT_FALSE(q2::GameData::loadedExtensions[4]);
    // What remove put went with its layers.
    EXPECT_FALSE(q2::Texts::has(30610));
    EXPECT_FALSE(q2::Texts::has(30611));
}

} // namespace

namespace {

TEST(ExtensionHandles, AModuleReachesOnlyWhatItMadeOrWasGiven) {
    // This test stands outside the fixture and so brings its own host.
    q2::ExtensionHost host(205);
    ASSERT_EQ(extfx::load(host, package(1, json::object(), "function make() return game.createButton(5) end")), "");
    // pcall turns the refusal into return values: first false, then the message. That is why the
    // script call itself succeeds and the checks look at values 0 and 1.
    ASSERT_EQ(extfx::load(host, package(2, json::object(), "function use(h) return pcall(game.place, h, 1, 1) end")),
              "");
    const rt::ScriptResult made = host.DLCLoaders()[0]->script->call("make");
    ASSERT_TRUE(made.ok() && made.values[0].isHandle()) << made.error;
    // The handle made by module 1 is passed straight to module 2. Holding it is not enough: the
    // host still finds no such object among those of module 2.
    const rt::ScriptResult used = host.DLCLoaders()[1]->script->call("use", {made.values[0]});
    EXPECT_FALSE(used.values[0].value().asBool());
    EXPECT_NE(used.values[1].value().asString().find("no object made by this extension"), std::string::npos);
}

} // namespace
