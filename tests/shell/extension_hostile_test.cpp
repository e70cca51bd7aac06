/*
 * Gives the extension host packages it must refuse and modules whose scripts fail while running,
 * then checks both the message and what is left behind. Refusals at load come back as a string
 * from the load call, while failures in a hook arrive through the host's onError callback. The
 * usual proof that nothing changed is a dump of the tables taken before and compared after. The
 * loaded modules and the catalogue are static state shared by the tests, so several tests begin by
 * reloading the catalogue and build a host of their own.
 */
#include "extension_fixture.h"

#include "Data/Texts.h"
#include "platform/display/Container.h"
#include "platform/peak_memory.h"
#include "shell/ExtensionPackage.h"
#include "shell/ExtensionTables.h"

#include <ctime>

namespace {

using extfx::json;
using extfx::package;

// One refusal case: the package, and a fragment that its message must contain.
struct Hostile {
    const char* what;
    std::string bytes; // what the service hands over
    const char* reason; // the message names the package and this
    // When true the test passes 64 zeros instead of the real digest, which has the right form but
    // does not match.
    bool wrongDigest = false;
};

// Builds nested empty arrays, so 3 gives [[[]]]. The case below uses 40 inside an object, 41
// levels against a limit of 32.
std::string deep(int levels) {
    std::string open(levels, '['), close(levels, ']');
    return open + close;
}

// A PNG signature and header claiming 50000 x 50000 pixels, and nothing after.
const char* const hugePngHeader = "iVBORw0KGgoAAAANSUhEUgAAw1AAAMNQCAYAAAA=";
// A real PNG of 1025 x 1 pixels.
const char* const widePng = "iVBORw0KGgoAAAANSUhEUgAABAEAAAABCAYAAACvzLcLAAAAHUlEQVR4nO3DAQkAAAwEoetfeuvxKFh1qqqq6v4H4+"
                            "f9Lcln33cAAAAASUVORK5CYII=";

// The tables are empty and therefore left out of the package, so the script is the only thing that
// can be refused.
std::string withScript(const std::string& script) { return package(9, json::object(), script).dump(); }

// Builds the cases afresh on each call. Each one starts from a well-formed package with id 9 and
// breaks it in one place, so that the message can be tied to one rule.
std::vector<Hostile> hostilePackages() {
    // A valid package, used cut in half for the parse error and whole for the digest mismatch,
    // where nothing but the digest is at fault.
    const std::string good = package(9, {{"texts", {{"30601", {{"1", "Ok"}}}}}}).dump();
    json unknownKey = package(9);
    unknownKey["author"] = "someone";
    json laterBuild = package(9);
    // One above the 205 the host is created with, the smallest step that needs a later build.
    laterBuild["build"] = 206;
    // Starts as a complete town and loses one key, so the missing key is the only thing to report.
    json placeless = extfx::town(30601);
    placeless.erase("locations");
    json unknownWorks = extfx::town(30601);
    unknownWorks["industries"] = {{{"type", 9999}, {"volume", 1}}};
    // Rows that name text 30601 need it to exist, otherwise they would be refused for the missing
    // text before the fault under test is seen.
    const json okText = {{"30601", {{"1", "Ok"}}}};
    // One row of a dialogue table, beside a text it may name.
    auto dialogue = [&](const char* table, const char* key, json row) {
        return package(9, {{"texts", okText}, {table, {{key, std::move(row)}}}}).dump();
    };
    // The text and goTo are acceptable, which leaves the unknown function in "do" as the fault.
    const json withBadLogic = {{"text", 30601}, {"goTo", 0}, {"do", "nosuch()"}};
    std::string oversize = package(9).dump();
    // The spaces go in just after the opening brace, where JSON allows them, so the text would
    // still parse. They number 8388609, one more than the whole package may have.
    oversize.insert(1, std::string((8 << 20) + 1, ' '));
    // The fragments are matched anywhere in the message, so they need only be long enough to tell
    // one rule from another. For the script limits a rough sum shows the scale: the memory bomb
    // keeps 100 strings of 1 MiB, and appending i makes each one different, so they cannot share
    // storage.
    return {
        {"not JSON", "a package, honestly", "parse"},
        {"truncated", good.substr(0, good.size() / 2), "parse"},
        {"oversize", oversize, "larger than 8388608 bytes"},
        {"too deep", R"({"format": 1, "id": 9, "x": )" + deep(40) + "}", "nested deeper than 32 levels"},
        {"repeated key", R"({"format": 1, "id": 9, "id": 10})", "key \"id\" occurs twice"},
        {"unknown key", unknownKey.dump(), "unknown key \"author\""},
        {"unknown table", package(9, {{"Camels", json::object()}}).dump(), "unknown table \"Camels\""},
        {"response writing what it may only read", dialogue("responses", "1", withBadLogic), "unknown name 'nosuch'"},
        {"response to no entry", dialogue("responses", "1", {{"text", 30601}, {"goTo", 900}}),
         "responses row 1: goTo 900 is no entry"},
        // Rows far above the shipped chapters' ids, so the ones named are surely missing.
        {"entry listing no response", dialogue("entries", "1", {{"text", 30601}, {"responses", {99077}}}),
         "entries row 1: response 99077 does not exist"},
        {"entry without answers", dialogue("entries", "1", {{"text", 30601}, {"responses", json::array()}}),
         "entries row 1: lists no response"},
        {"entry without text", dialogue("entries", "1", {{"text", 30999}, {"responses", json::array()}}),
         "entries row 1: text 30999 has no English text"},
        {"entry 0", dialogue("entries", "0", {{"text", 30601}, {"responses", json::array()}}),
         "row key \"0\" is not a row number from 1 to 999999"},
        {"answers for no entry", dialogue("entries", "99005", {{"add", {1}}}),
         "entries row 99005: there is no such entry to change"},
        {"bad answer list", dialogue("entries", "99005", {{"remove", {1, -2}}}),
         "entries row 99005: bad value for \"remove\""},
        {"name without text", dialogue("characterNames", "40", "30999"),
         "characterNames row 40: text 30999 has no English text"},
        {"name that is no text id", dialogue("characterNames", "40", "Hesmer"),
         "characterNames row 40: bad name \"Hesmer\""},
        {"bad row value", package(9, {{"Goods", {{"200", {{"price", "cheap"}}}}}}).dump(), "Goods row 200"},
        {"bad row key", package(9, {{"Goods", {{"-4", extfx::good(1145)}}}}).dump(), "row key \"-4\""},
        {"cross-check", package(9, {{"Items", {{"300", {1, 777}}}}}).dump(), "points at a row that does not exist"},
        {"text missing", package(9, {{"Goods", {{"200", extfx::good(30999)}}}, {"Items", {{"300", {1, 200}}}}}).dump(),
         "text 30999 has no English text"},
        {"svg picture", package(9, {{"itemIcons", {{"300", "PHN2ZyB3aWR0aD0iNDAiIGhlaWdodD0iNDAiLz4="}}}}).dump(),
         "itemIcons row 300: not a PNG"},
        {"picture header past the limits", package(9, {{"itemIcons", {{"300", hugePngHeader}}}}).dump(),
         "not a PNG of at most"},
        {"picture too wide", package(9, {{"itemIcons", {{"300", widePng}}}}).dump(), "larger than 1024 pixels a side"},
        {"picture not base64", package(9, {{"itemIcons", {{"300", "iVBO!"}}}}).dump(), "PNG file in base64"},
        {"sprite frame key of numbers", package(9, {{"storedSprites", {{"1", widePng}}}}).dump(),
         "storedSprites: row key \"1\" is not \"<atlas>/<type>/<direction>/<frame>\""},
        {"sprite frame in a fifth direction", package(9, {{"storedSprites", {{"Head/1/4/1", widePng}}}}).dump(),
         "row key \"Head/1/4/1\" is not"},
        {"sprite frame key too long", package(9, {{"storedSprites", {{"Head/1/0/1/2", widePng}}}}).dump(),
         "row key \"Head/1/0/1/2\" is not"},
        {"sprite picture too wide", package(9, {{"storedSprites", {{"Head/1/0/1", widePng}}}}).dump(),
         "storedSprites row Head/1/0/1: the picture is larger than 1024 pixels a side"},
        {"sprite type 0", package(9, {{"spriteBoundaries", {{"Head/0", {{"0", {{0, 0, 1, 1}}}}}}}}).dump(),
         "spriteBoundaries: row key \"Head/0\" is not \"<atlas>/<type>\""},
        {"atlas of no letters", package(9, {{"spriteDimensions", {{"He4d/1", {{"width", 1}, {"height", 1}}}}}}).dump(),
         "row key \"He4d/1\" is not"},
        {"sprite bounds of negative size",
         package(9, {{"spriteBoundaries", {{"Head/1", {{"2", {nullptr, {0, 0, -1, 1}}}}}}}}).dump(),
         "spriteBoundaries row Head/1: bad bounds [0,0,-1,1] at direction 2 frame 2"},
        {"sprite dimensions of nothing",
         package(9, {{"spriteDimensions", {{"Head/1", {{"width", 0}, {"height", 1}}}}}}).dump(),
         "spriteDimensions row Head/1: bad value for \"width\""},
        {"bad recipe row",
         package(9, {{"texts", okText}, {"workshopRecipes", {{"6", extfx::recipe(61, 94, "juggling")}}}}).dump(),
         "workshopRecipes row 6: bad value for \"requiredSkills\""},
        {"recipe of no item", package(9, {{"workshopRecipes", {{"6", extfx::recipe(61, 9999)}}}}).dump(),
         "workshopRecipes row 6: material item type 9999 has no row"},
        {"recipe outcome of no item", package(9, {{"workshopRecipes", {{"3", extfx::recipe(300, 109)}}}}).dump(),
         "workshopRecipes row 3: outcome item type 300 has no row"},
        {"item a recipe uses deleted", package(9, {{"Items", {{"79", nullptr}}}, {"Goods", {{"24", nullptr}}}}).dump(),
         "item type 79 has no row"},
        {"town without places", package(9, {{"texts", okText}, {"townPresets", {{"90", placeless}}}}).dump(),
         "townPresets row 90: missing key \"locations\""},
        {"town of unknown works", package(9, {{"texts", okText}, {"townPresets", {{"90", unknownWorks}}}}).dump(),
         "type 9999 is no industry type"},
        {"town a route passes deleted", package(9, {{"townPresets", {{"5", nullptr}}}}).dump(),
         "\"town\" 5 is no town"},
        {"town name without text", package(9, {{"townPresets", {{"90", extfx::town(30999)}}}}).dump(),
         "townPresets row 90: text 30999 has no English text"},
        {"build 206", laterBuild.dump(), "needs build 206"},
        {"wrong digest", good, "digest does not match", true},
        {"syntax error", withScript("function ("), "syntax error"},
        {"bytecode", withScript("\x1bLuaT\x00 junk"), "bytecode refused"},
        {"io", withScript("io.write('x')"), "global 'io'"},
        {"os", withScript("os.exit(1)"), "global 'os'"},
        {"require", withScript("require('socket')"), "global 'require'"},
        {"string.dump", withScript("string.dump(print)"), "field 'dump'"},
        {"endless loop", withScript("while true do end"), "out of instruction budget"},
        {"memory bomb", withScript("local s, t = string.rep('x', 1 << 20), {} for i = 1, 100 do t[i] = s .. i end"),
         "out of memory"},
        {"runaway recursion", withScript("local function f() return 1 + f() end f()"), "out of"},
        {"initialize fails", withScript("function initialize(game) game.setGood(1, {price = -1}) end"), "Goods row 1"},
    };
}

// Every hostile package is refused with its reason, naming the package, and leaves every
// table as it was; a hook that fails later disables only its own module.
TEST(ExtensionHostile, EachPackageIsRefusedAndChangesNothing) {
    ASSERT_TRUE(q2::CatalogueLoader::reload().empty());
    q2::ExtensionHost host(205);
    // The reference for the whole loop: it is taken once, so a change left by an early case would
    // also fail the later ones.
    const std::string before = host.tables().dump();
    // One host serves all the cases, which also shows that a refusal does not hinder the next
    // load.
    for (const Hostile& h : hostilePackages()) {
        SCOPED_TRACE(h.what);
        const auto bytes = extfx::bytesOf(h.bytes);
        // The digest is worked out from the broken bytes themselves, so the digest check passes
        // and the check under test is reached. Only the wrongDigest case is meant to stop there.
        const std::string why = host.loadFromBytes(bytes, h.wrongDigest ? std::string(64, '0') : rt::sha256Hex(bytes));
        EXPECT_NE(why.find(h.reason), std::string::npos) << why;
        // rfind with position 0 tests for a prefix. A digest mismatch is reported against the
        // module file, while the other refusals start with the package.
        EXPECT_EQ(why.rfind(h.wrongDigest ? "module file" : "package", 0), 0u) << why;
        EXPECT_TRUE(host.DLCLoaders().empty());
        EXPECT_TRUE(q2::GameData::loadedDLC.empty());
        EXPECT_EQ(host.tables().dump(), before);
    }
    // Each refusal must be recorded once, so a load that logs two problems or none breaks the
    // count.
    EXPECT_EQ(host.problems().size(), hostilePackages().size());
}

// Checks the form of the digest apart from its value. The three bad ones are empty, too short, and
// 64 characters long with a G as the last, which is no hex digit.
TEST(ExtensionHostile, ADigestThatIsNoDigestIsRefused) {
    q2::ExtensionHost host(205);
    const auto bytes = extfx::bytesOf(package(9).dump());
    for (const std::string& digest : {std::string(), std::string("ABC"), rt::sha256Hex(bytes).substr(0, 63) + "G"})
        EXPECT_NE(host.loadFromBytes(bytes, digest).find("64 lower-case hex digits"), std::string::npos) << digest;
    // The right digest in capitals is still refused, so the comparison does not ignore case.
    // Digits pass through toupper unchanged.
    std::string upper = rt::sha256Hex(bytes);
    for (char& c : upper) c = char(std::toupper(c));
    EXPECT_FALSE(host.loadFromBytes(bytes, upper).empty());
}

// A module whose onSetMode fails, with a fragment of the message that the player is shown.
struct FailingHook {
    const char* what;
    const char* script;
    const char* reason;
};

TEST(ExtensionHostile, AFailingHookDisablesItsModuleAndIsShown) {
    // The hooks are only defined while loading, so these scripts load without error and fail at
    // the first call. The last one asks the game to run the same hook on package 3, which is
    // itself, and so recurses through the host instead of inside Lua.
    const FailingHook cases[] = {
        {"error", "function onSetMode(m) error('broken') end", "broken"},
        {"endless loop", "function onSetMode(m) while true do end end", "out of instruction budget"},
        {"memory bomb", "function onSetMode(m) local t = {} while true do t[#t + 1] = {} end end", "out of"},
        {"io", "function onSetMode(m) io.open('/etc/passwd') end", "global 'io'"},
        {"recursion through the game", "function onSetMode(m) game.executeDLCFunction(3, 'onSetMode', m) end",
         "stack overflow"},
    };
    for (const FailingHook& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host for each case, because the indexes 0 and 1 below count on these two packages
        // being its only modules.
        q2::ExtensionHost host(205);
        std::vector<std::string> shown;
        host.onError = [&](const std::string& m) { shown.push_back(m); };
        ASSERT_EQ(extfx::load(host, package(3, json::object(), c.script)), "");
        // The second module only counts its calls. It comes after the failing one in load order,
        // so its count also shows that a failure does not end the round.
        ASSERT_EQ(
            extfx::load(host, package(4, json::object(), "calls = 0 function onSetMode(m) calls = calls + 1 end")), "");
        // Two rounds are needed: the first makes package 3 fail, the second shows that a disabled
        // module is passed over without another message. That gives one message in total and a
        // count of 2 for package 4.
        for (int i = 0; i < 2; ++i)
            for (const q2::DLCContent& module : q2::GameData::loadedDLC) module.onSetMode(1);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("package \"Test 3\" (3): onSetMode failed"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find(c.reason), std::string::npos) << shown[0];
        EXPECT_TRUE(host.DLCLoaders()[0]->disabled);
        EXPECT_FALSE(host.DLCLoaders()[1]->disabled);
        // The counter is a global of the script, so a small chunk run in the same script can read
        // it.
        EXPECT_EQ(host.DLCLoaders()[1]->script->run("return calls", "t").values[0].value().asInt(), 2);
    }
}

} // namespace

namespace {

// Rows an initialize puts pass the same cross-table checks as the package's own, and a module
// refused after making things leaves none of them behind.
TEST(ExtensionHostile, AnInitializeThatBreaksTheTablesIsRefusedWhole) {
    ASSERT_TRUE(q2::CatalogueLoader::reload().empty());
    q2::ExtensionHost host(205);
    q2::GameData game;
    // The game needs a screen for the script to place its button on, and the child count of this
    // container later shows whether the button was taken off again.
    game.currentScreenContainer = std::make_shared<rt::Container>();
    host.runningGame = [&] { return &game; };
    const std::string before = host.tables().dump();
    // The order inside initialize matters: the button is made and placed first, and only then does
    // item 300 point at row 900, which does not exist. The refusal therefore has something to
    // undo.
    const std::string why = extfx::load(host, package(9, json::object(), R"(
function initialize(game)
  game.place(game.createButton(5), 10, 10)
  game.setItem(300, 1, 900)
end)"));
    // The fault is found by the cross-table check, so the message names the table's file and row
    // and not the line of the script.
    EXPECT_NE(why.find("items.json row 300: points at a row that does not exist"), std::string::npos) << why;
    EXPECT_EQ(game.currentScreenContainer->numChildren(), 0);
    EXPECT_EQ(host.tables().dump(), before);
}

} // namespace

namespace {

// A PNG of 1024 x 1024 one-bit pixels in 207 bytes: four megabytes once decoded.
const char* const fullSizePng =
    "iVBORw0KGgoAAAANSUhEUgAABAAAAAQAAQAAAABXZhYuAAAAlklEQVR42u3BAQEAAACCIP+"
    "vbkhAAQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADvBgQeAAEN3jhkAAAAAElFTkSuQmCC";

// Puts the same picture under row keys "1" to the given number. The picture is repeated in full
// for each row, so each counts towards the total.
json iconsOf(int pictures) {
    json icons = json::object();
    for (int i = 1; i <= pictures; ++i) icons[std::to_string(i)] = fullSizePng;
    return icons;
}

// A package's pictures are added up by their headers before any is decoded: 1,400 of them
// under the size limit would decode to 5.6 GB. Past the total it is refused naming the row
// that passes it, and nothing is decoded or changed.
TEST(ExtensionHostile, PicturesPastTheirDecodedTotalAreRefusedBeforeAnyIsDecoded) {
    ASSERT_TRUE(q2::CatalogueLoader::reload().empty());
    // Four bytes for each decoded pixel: 1024 * 1024 * 4 = 4194304, although the file stores one
    // bit per pixel.
    const std::size_t perPicture = 1024 * 1024 * 4;
    // The refusal message gives the total as 67108864 bytes, and 67108864 / 4194304 = 16 pictures,
    // which fill it exactly.
    const int fit = int(q2::ExtensionPackage::maxPictureBytes / perPicture);
    q2::ExtensionTables tables;
    // The exact fit must be accepted, so the limit is inclusive. The package is only read into
    // local tables here, with no host and no change to the game's data.
    EXPECT_TRUE(q2::ExtensionPackage::read(package(9, {{"itemIcons", iconsOf(fit)}}).dump(), tables, 205))
        << "as many as the total holds";

    q2::ExtensionHost host(205);
    const std::string before = host.tables().dump();
    // The first count is the smallest that goes over, 17 pictures; the second is far over but
    // still a small file.
    for (int pictures : {fit + 1, 1400}) {
        SCOPED_TRACE(pictures);
        const auto bytes = extfx::bytesOf(package(9, {{"itemIcons", iconsOf(pictures)}}).dump());
        // Keeps the case honest: were the file itself too large, the size check would refuse it
        // and the picture total would never be reached.
        ASSERT_LT(bytes.size(), q2::ExtensionPackage::maxBytes);
        // Created after the package has been built, so that the memory for building it is not
        // counted against the load.
        const peakmem::Peak peak;
        const std::string why = host.loadFromBytes(bytes, rt::sha256Hex(bytes));
        // The memory bound is checked only where the platform can measure it; the refusal itself
        // is checked everywhere.
        if (peak.measured()) {
            // 64 MiB is less than the 68 MiB that decoding 17 pictures would take, so even the
            // smaller case would show up here if its pictures were decoded and kept.
            EXPECT_LE(peak.usedKiB(), 64 * 1024) << "took " << peak.usedKiB() / 1024 << " MB";
        }
        // The row number is left open because the test does not fix which row passes the total,
        // only that the message names one.
        EXPECT_EQ(why.rfind("package \"Test 9\" (9): itemIcons row ", 0), 0u) << why;
        EXPECT_NE(why.find("the package's pictures take more than 67108864 bytes decoded"), std::string::npos) << why;
        EXPECT_TRUE(host.DLCLoaders().empty());
        EXPECT_EQ(host.tables().dump(), before);
    }

    // The same kept for the fuzz target, in a few kilobytes.
    std::ifstream kept(std::filesystem::path(Q2_ROOT_DIR) / "tests" / "fuzz" / "regressions" / "extension_package" /
                       "forty-pictures-of-four-megabytes-each.json");
    const std::string text{std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()};
    // A file that cannot be opened reads as empty text, so this catches a wrong path before the
    // package is judged.
    ASSERT_FALSE(text.empty());
    const auto read = q2::ExtensionPackage::read(text, tables, 205);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error.find("the package's pictures take more than"), std::string::npos) << read.error;
}

// A case for the test below, where the script may need several calls before its limit is reached.
struct LimitBreak {
    const char* what;
    const char* script; // a module whose onSetMode breaks a limit, at once or over calls
    const char* reason;
};

// Made by doubling, which costs few instructions.
const std::string twoMegabytes = "local s = 'x' for i = 1, 21 do s = s .. s end ";

// A module whose hook breaks a limit of its script is stopped within its time and memory,
// switched off with the reason shown, and its rows and objects are taken back; another
// module's stay.
TEST(ExtensionHostile, AModuleThatBreaksALimitIsOffAndItsChangesGone) {
    // The case list keeps only c_str() pointers, so these four strings must stay alive as locals
    // for as long as it is used. In this one the table holds 20000 references to a single 2 MiB
    // string (2^21 characters), so memory stays low and the work lies in comparing.
    const std::string sortOne =
        "function onSetMode() " + twoMegabytes + "local t = {} for i = 1, 20000 do t[i] = s end table.sort(t) end";
    // The script holds one string, but each call hands 2 MiB to the host, about 2 GB over the
    // loop. The cost of a host call must therefore count against the module too.
    const std::string copies =
        "function onSetMode() " + twoMegabytes + "for i = 1, 1000 do game.setText(30610, 1, s) end end";
    // The same load, but each call makes a new object instead of writing the same text row again.
    const std::string textCopies =
        "function onSetMode() " + twoMegabytes + "for i = 1, 1000 do game.createEngineText(s) end end";
    // A single call is modest, and the row stays the same, but the call number makes each text
    // different. A hundred calls would pass 40 million characters, so this limit has to add up
    // from one call to the next.
    const std::string growingTexts =
        "big = ('x'):rep(400000) function onSetMode(m) game.setText(30601, 1, big .. m) end";
    // Where the work takes time as well, whichever limit comes first: on a loaded machine the clock.
    const LimitBreak cases[] = {
        {"sorting references to one long string", sortOne.c_str(), "out of"},
        {"texts copied by the host", copies.c_str(), "out of"},
        {"engine texts copied by the host", textCopies.c_str(), "out of"},
        {"a dialogue more each call", "function onSetMode() game.createDialogue(1000, 1000) end", "out of"},
        {"a text edit more each call", growingTexts.c_str(), "out of"},
        {"printing without end", "function onSetMode() for i = 1, 1e9 do print(i) end end", "too much log output"},
    };
    ASSERT_TRUE(q2::CatalogueLoader::reload().empty());
    for (const LimitBreak& c : cases) {
        SCOPED_TRACE(c.what);
        q2::ExtensionHost host(205);
        std::vector<std::string> shown;
        host.onError = [&](const std::string& m) { shown.push_back(m); };
        // Loaded first, so its text is part of the dump taken next and the module under test gets
        // index 1.
        ASSERT_EQ(extfx::load(host, package(4, {{"texts", {{"30620", {{"1", "Other"}}}}}})), "");
        const std::string before = host.tables().dump();
        // Adds an initialize that leaves three kinds of change to undo: a new text row, an edit of
        // an existing row and a display object.
        const std::string script = std::string(c.script) + R"(
function initialize(game)
  game.setText(30602, 1, "Made")
  game.setText(1145, 2, "Changed")
  made = game.createButton(5)
end)";
        ASSERT_EQ(extfx::load(host, package(3, {{"texts", {{"30601", {{"1", "Ok"}}}}}}, script)), "");
        q2::ExtensionHost::Module& module = *host.DLCLoaders()[1];
        // Without this the comparison at the end would prove nothing, since it would also pass if
        // the module had never changed the tables.
        ASSERT_NE(host.tables().dump(), before);
        ASSERT_NE(host.displayObject(module, {"Button", 1}), nullptr);
        int calls = 0;
        // Runs until the module is switched off. The cap of 100 keeps the test from hanging if
        // that never happens, and the assertion after the loop then fails.
        while (!module.disabled && calls < 100) {
            const std::clock_t start = std::clock();
            // The counter is raised first, so the hook receives 1, 2, 3 and so on, which the
            // growing text appends.
            q2::GameData::loadedDLC[1].onSetMode(++calls);
            // std::clock counts processor time, so waiting behind other programs does not use up
            // the two seconds.
            EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 2.0) << "call " << calls;
            // Checked after each call, the failing one included: the script may hold at most 16
            // MiB, or 16777216 bytes.
            EXPECT_LE(module.script->memoryUsed(), std::size_t(16) << 20);
        }
        ASSERT_TRUE(module.disabled);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("package \"Test 3\" (3): onSetMode failed"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find(c.reason), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("its changes are taken back"), std::string::npos) << shown[0];
        // The dump includes the other module's text, so being equal shows both that this module's
        // rows are gone and that the other's are still there.
        EXPECT_EQ(host.tables().dump(), before);
        // The button made in initialize was found under this same handle before the loop.
        EXPECT_EQ(host.displayObject(module, {"Button", 1}), nullptr);
    }
}

// While a game runs, rows that would go stay until no game runs; edits of the game's own rows
// go at once.
TEST(ExtensionHostile, RowsAGameMayUseWaitForTheGameToEnd) {
    ASSERT_TRUE(q2::CatalogueLoader::reload().empty());
    q2::ExtensionHost host(205);
    q2::GameData game;
    // The flag lets the test end the game, as the host sees it, without destroying the object.
    bool running = false;
    host.runningGame = [&]() -> q2::GameData* { return running ? &game : nullptr; };
    const std::string before = host.tables().dump();
    // Fetched before the package edits the row, to have something to compare with once the edit is
    // undone.
    const std::string original = q2::Texts::fetch(1145, 1, 0);
    // Loaded while no game is reported. The package has one row of its own, 30601, and its script
    // edits 1145, a row the game already has, so the two kinds can be told apart.
    ASSERT_EQ(extfx::load(host, package(3, {{"texts", {{"30601", {{"1", "Ok"}}}}}}, R"(
function initialize(game) game.setText(1145, 1, "Changed") end
function onSetMode() while true do end end)")),
              "");
    running = true;
    // The endless loop uses up the script's budget, which disables the module while the game
    // counts as running.
    q2::GameData::loadedDLC[0].onSetMode(1);
    ASSERT_TRUE(host.DLCLoaders()[0]->disabled);
    // The edit is undone at once, since the row itself remains for the game to use.
    EXPECT_EQ(q2::Texts::fetch(1145, 1, 0), original);
    // This row would vanish altogether, and the running game may still refer to it, so it has to
    // wait.
    EXPECT_EQ(q2::Texts::fetch(30601, 1, 0), "Ok");
    running = false;
    // With no game reported any more, the next hook call lets the waiting row go, even though the
    // module called is already disabled.
    host.callHook(*host.DLCLoaders()[0], "onSetMode");
    EXPECT_EQ(host.tables().dump(), before);
}

} // namespace
