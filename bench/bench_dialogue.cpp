// The dialogue graph at the size of the whole story (1919 entries, 3014 responses, 544
// conditions and 1442 actions, generated where the chapters are not written yet) loaded and
// compiled from its files; the 23-answer topic menu drawn; and a still conversation frame at
// 1920x1080.
#include "BenchTiming.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "Data/Dialogues.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/story/DialogueScreen.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Stage.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// The generator stops at these totals, not at whatever its loops would give. Two answers for each
// of the first 1095 entries, with 23 for the menu, and one for each of the other 824 would make
// 3035, so the cap of 3014 leaves entries 1899 to 1919 with none.
constexpr int entries = 1919, responses = 3014, conditions = 544, actions = 1442;
constexpr int menu = 284; // the topic menu of 23 answers

// The first three forms are bare expressions and the last is a block of statements with its own
// return, so both shapes get compiled.
const char* const conditionForms[] = {
    "Story.metLois and not Story.freedOlaf",
    "GD.Caravans[0].money >= 500",
    "Story.characterRelations[9] > 5 or Story.kukulIsDead",
    ("local found = false\nfor i = 0, #GD.Caravans[0].People - 1 do\n"
     "  if GD.Caravans[0].People[i].specialPurpose == 2 then found = true end\nend\nreturn found"),
};
// Only the second form has a %d. The last one calls leave(), and its place at index 3 is what the
// "ends" test in generatedChapter relies on.
const char* const actionForms[] = {
    "Story.talkedToKevin = true\naffectCurrentRelationship(5)",
    "affectSpecificReputation(2, -1)\nsetCurrentDefault(%d)",
    "GD.Caravans[0].money = GD.Caravans[0].money - 100\nStory.wfmReward = 250\nacceptQuest(12)",
    "Story.heardAboutLois = true\nGD.cameFromMode = 4\nleave()",
};

// Entries in a chain, answers spread over them; the menu first, with all but one conditioned.
json generatedChapter() {
    json e = json::array(), r = json::array();
    int response = 1, withIf = 0, withDo = 0;
    // Builds one answer row and files it twice: its id in the entry's own list, the full row in
    // the shared responses. The counters are captured by reference, so the quotas of conditions
    // and actions run across the whole graph.
    auto addResponse = [&](json& list, int goTo, bool condition) {
        json row{{"id", response}, {"text", 200000 + response}, {"goTo", goTo}};
        if (condition && withIf < conditions) row["if"] = conditionForms[withIf++ % 4];
        // Taken before withDo is stepped on below; read afterwards it would mark the wrong form.
        const bool ends = withDo % 4 == 3;
        // Every second answer gets an action until the quota is used up: 1442 actions end at
        // response 2884, inside the 3014 there are.
        if (withDo < actions && response % 2 == 0) {
            char text[256];
            // Forms without a %d ignore the extra argument. The one that has it gets an entry id
            // from 1 to 1919.
            std::snprintf(text, sizeof text, actionForms[withDo++ % 4], 1 + response % entries);
            row["do"] = text;
            if (ends) row["goTo"] = 0;
        }
        list.push_back(response);
        r.push_back(std::move(row));
        ++response;
    };
    for (int id = 1; id <= entries; ++id) {
        json list = json::array();
        const int count = id == menu ? 23 : id <= 1095 ? 2 : 1;
        for (int i = 0; i < count && response <= responses; ++i)
            addResponse(list, id % entries + 1, id == menu ? i > 0 : i == 1);
        e.push_back({{"id", id}, {"text", 100000 + id}, {"responses", list}});
    }
    return {{"entries", e}, {"responses", r}};
}

// Puts the generated chapter beside a copy of the real characters file in a temporary directory
// and returns its path. Overwriting lets a run succeed where an earlier one left its files behind.
std::string writeGraph() {
    const fs::path dir = fs::temp_directory_path() / "bench_dialogue";
    fs::create_directories(dir);
    fs::copy_file(q2::Dialogues::defaultFile(), dir / "characters.json", fs::copy_options::overwrite_existing);
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // anything loads it.
    std::ofstream(dir / "generated.json") << generatedChapter().dump();
    return dir.string();
}

// A one-person game held in conversation with character 7 at the topic menu. The graph has to be
// loaded before one is built.
struct Talk {
    rt::Stage stage;
    std::shared_ptr<rt::Container> node = std::make_shared<rt::Container>();
    std::unique_ptr<q2::GameData> game = std::make_unique<q2::GameData>();

    Talk() {
        stage.addChild(node);
        game->screenNode = node;
        game->Story = std::make_shared<q2::Qavrelin2MainStory>();
        auto player = std::make_shared<q2::Caravan>(0, nullptr, game.get());
        player->addPerson(std::make_shared<q2::Character>(q2::CharacterSettings{}));
        player->money = 1000;
        game->Caravans.push_back(player);
        game->finishInitialization();
        game->setMode(q2::GameData::travelMode);
        game->Story->metLois = true;
        // Set before the conversation mode is entered, so that the talk can start at the topic
        // menu.
        game->Story->dialogueDefaults[7] = menu;
        game->setMode(q2::GameData::conversationMode, 7);
    }
    ~Talk() { game->remove(); }
    // The reference cast throws std::bad_cast if some other screen is showing, so a failed setup
    // cannot be timed by mistake.
    q2::DialogueScreen& screen() { return dynamic_cast<q2::DialogueScreen&>(*game->currentScreenContainer); }
};

} // namespace

int main() {
    const std::string dir = writeGraph();
    std::printf("dialogue_load_all: %.2f ms\n", bench::medianMs(9, [&] { q2::Dialogues::loadAll(dir); }));
    // The ids follow generatedChapter's numbering, 200000 plus the response and 100000 plus the
    // entry. Only the menu's rows are given words.
    for (int id : q2::Dialogues::entry(menu)->responses)
        q2::Texts::setRow(200000 + id,
                          {{q2::Texts::english, {"Ask about the caravans on the southern road.", "", "", "bench", 1}}});
    q2::Texts::setRow(100000 + menu, {{q2::Texts::english, {"What do you want to know?", "", "", "bench", 1}}});

    std::size_t ifs = 0, dos = 0;
    for (const auto& [id, r] : q2::Dialogues::responses()) ifs += bool(r.conditions), dos += bool(r.actions);
    std::fprintf(stderr, "graph: %zu entries, %zu responses, %zu conditions, %zu actions\n",
                 q2::Dialogues::entries().size(), q2::Dialogues::responses().size(), ifs, dos);

    Talk talk;
    rt::BitmapData stageSize(880, 495, true, 0xFF000000u);
    // Each round refreshes the screen before drawing, unlike the still frame below, which only
    // dispatches and draws.
    std::printf("conversation_draw: %.3f ms\n", bench::medianMs(51, [&] {
                    talk.screen().refresh();
                    talk.stage.renderTo(stageSize);
                }));
    rt::BitmapData target(1920, 1080, true, 0xFF000000u);
    // One untimed draw at the larger size, so the timed rounds repeat a frame already shown.
    talk.stage.renderTo(target);
    std::printf("conversation_frame_1080: %.3f ms\n", bench::medianMs(51, [&] {
                    talk.stage.dispatchFrame();
                    talk.stage.renderTo(target);
                }));
    fs::remove_all(dir);
    return 0;
}
