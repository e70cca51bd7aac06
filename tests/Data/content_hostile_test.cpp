/*
 * Feeds the same hostile values to six content loaders and checks that each reports them with
 * file, line and, for numbers, the key. Every loader has a table row with a template text, a
 * function that writes a set of files and loads it, and one that undoes the load. The test puts
 * each value into each template, so a new loader needs only a new row. The loaders fill data
 * shared by the program, which is why every row must be able to restore it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Data/AnimationData.h"
#include "Data/CatalogueLoader.h"
#include "Data/NamePhonetics.h"
#include "Data/Presets.h"
#include "Data/Texts.h"
#include "Data/TransportTypeTable.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& problems) {
    std::string out;
    for (const std::string& p : problems) out += p + "\n";
    return out;
}

// The text is taken by value, so the template stays usable for the next value. It must contain the
// three-character marker: without it find gives npos and replace throws.
std::string replaced(std::string text, const std::string& value) { return text.replace(text.find("@V@"), 3, value); }

// One content loader fed a set whose one file holds the hostile text; `restore` puts the
// shipped content back.
struct Loader {
    const char* target;
    const char* file; // as the problems name it
    const char* key; // the key the hostile value stands under, on line 2
    const char* text; // "@V@" is the hostile value
    // Must write everything the loader needs into dir, which does not exist yet when this is
    // called, and return the problems found.
    std::function<std::vector<std::string>(const fs::path& dir, const std::string& text)> load;
    std::function<void()> restore;
};

// Creates the parent folders first, so "en/a.json" can be written into a folder that was just
// deleted. The temporary stream closes with the statement, before a loader opens the file.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

const std::vector<Loader>& loaders() {
    static const std::vector<Loader> list{
        {"texts", "a.json", "2", "{\"1\": \"Water\",\n\"2\": @V@}",
         [](const fs::path& dir, const std::string& text) {
             write(dir / "languages.json", R"({"1": "en"})");
             write(dir / "en" / "a.json", text);
             return Texts::load(dir.string());
         },
         [] { Texts::unload(); }},
        {"catalogue", "calibers.json", "caseAndPropellantWeight",
         "{\"rows\": {\"1\": {\"name\": 292,\n\"caseAndPropellantWeight\": @V@}}}",
         [](const fs::path& dir, const std::string& text) {
             // The other catalogue files come from the shipped set, and only calibers.json is then
             // replaced. The copy has to come first and needs a dir without these files, since
             // fs::copy fails on a file that already exists.
             fs::copy(CatalogueLoader::defaultDirectory(), dir);
             write(dir / "calibers.json", text);
             return CatalogueLoader::load(dir.string());
         },
         [] { CatalogueLoader::reload(); }},
        {"names", "a.json", "familyEnds",
         "{\"starts\": [\"A\"], \"middles\": [\"b\"], \"maleEndings\": [\"c\"], \"femaleEndings\": [\"d\"],\n"
         "\"familyEnds\": @V@, \"familyStarts\": [\"E\"]}",
         [](const fs::path& dir, const std::string& text) {
             write(dir / "a.json", text);
             return NamePhonetics::load(dir.string());
         },
         [] { NamePhonetics::unload(); }},
        {"presets", "caravan_types.json", "faction",
         "{\"rows\": {\"0\": {\"name\": 20000, \"aggressive\": false, \"slavers\": false,\n\"faction\": @V@}}}",
         [](const fs::path& dir, const std::string& text) {
             write(dir / "caravan_types.json", text);
             return Presets::load(dir.string());
         },
         [] { Presets::load(Presets::defaultDirectory()); }},
        {"animation", "boundaries.json", "box",
         "{\"atlases\": {\"Head\": {\"types\": 1, \"frames\": 1,\n\"box\": @V@}}}",
         [](const fs::path& dir, const std::string& text) {
             // As with the catalogue, the shipped files are copied first, and then the boundaries
             // are overwritten.
             fs::copy(AnimationData::defaultDirectory(), dir);
             write(dir / "boundaries.json", text);
             return AnimationData::load(dir.string());
         },
         [] { AnimationData::Initiate(); }},
        {"transport types", "transport_types.json", "speed", "{\"rows\": {\"1\": {\"category\": 1,\n\"speed\": @V@}}}",
         [](const fs::path& dir, const std::string& text) {
             write(dir / "transport_types.json", text);
             return TransportTypeTable::load((dir / "transport_types.json").string());
         },
         [] { TransportTypeTable::load(TransportTypeTable::defaultFile()); }},
    };
    return list;
}

// A number past a double and nesting deep enough to overflow the stack once threw out of
// the loaders or crashed them; now each is a problem naming the file, line and key.
TEST(HostileContent, EveryLoaderReportsHugeNumbersAndDeepNesting) {
    struct Value {
        std::string text;
        std::string problem; // after "<file>: line 2: "
    };
    // 200000 opening and as many closing brackets: well-formed, but far deeper than the 64 levels
    // allowed.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    for (const Loader& loader : loaders()) {
        // Both numbers are valid JSON, but a double ends near 1.8e308. The second row gives only
        // the start of the message, which is enough because the check looks for a part of the
        // text.
        const Value values[] = {
            {"1e400", "\"" + std::string(loader.key) + "\": number overflow: 1e400 does not fit a number"},
            {"-1e400", "\"" + std::string(loader.key) + "\": number overflow"},
            {deep, "nested deeper than 64 levels"},
        };
        for (const Value& v : values) {
            const fs::path dir = fs::path(::testing::TempDir()) / "hostile_content";
            // Removed beforehand because a run that broke off may have left files, and after the
            // load because the next value uses the same folder.
            fs::remove_all(dir);
            const auto problems = loader.load(dir, replaced(loader.text, v.text));
            fs::remove_all(dir);
            const std::string expected = std::string(loader.file) + ": line 2: " + v.problem;
            EXPECT_NE(joined(problems).find(expected), std::string::npos) << loader.target << ": " << expected << "\n"
                                                                          << joined(problems);
        }
        // Runs once per loader, after its three values, so the next loader and later tests do not
        // meet what the hostile files left behind.
        loader.restore();
    }
}

} // namespace
} // namespace q2
