#include <cmath>
#include <memory>
#include <string>

#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/StoryTriggers.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/text/TextUtil.h"

namespace q2 {

using namespace storytriggers;

namespace {

constexpr int peacefulMeeting = 3, barter = 6, babyQuestion = 22, endOfTheGame = 48;
constexpr int kgText = 12, gramsText = 13;
// The portrait is 250 pixels square; the barter window shows it at a quarter of that.
constexpr double portraitOffset = -125, portraitScale = 0.24;
// Dialogues 32 and 47: what lies this near the town is lost with it.
constexpr int doomedTown = 5;
constexpr double doomRadius = 100;
constexpr int doomText = 6541;

// What the single button does once the box has closed.
enum class After {
    nothing,
    enterAndTalk, // enter `town`, then talk with `character`
    talk,
    enterOverTown, // enter the town the player's caravan stands over
    bunker, // dialogue 21
    doom, // dialogues 32 and 47
};

struct StoryBox {
    int num;
    int text;
    After after = After::nothing;
    int town = 0;
    int character = 0;
};

// The boxes whose single button closes, then does `after`: the text is the id's, with its
// first placeholder filled in 19, 33 and 34, and put together from two in 38 to 41.
constexpr StoryBox storyBoxes[] = {
    {8, 1609, After::enterAndTalk, 15, 1},
    {10, 2138, After::enterAndTalk, 22, 10},
    {11, 2219},
    {12, 2220},
    {13, 2227},
    {14, 2251},
    {15, 2301},
    {16, 3593},
    {19, 4290},
    {21, 4463, After::bunker},
    {23, 4925},
    {24, 4944},
    {25, 4945},
    {26, 5167},
    {27, 5565, After::enterAndTalk, 43, 28},
    {28, 6159},
    {29, 6244, After::talk, 0, 35},
    {30, 6538},
    {31, 6539},
    {32, 6540, After::doom},
    {33, 6643, After::enterOverTown},
    {34, 6644, After::enterOverTown},
    {35, 6655, After::enterOverTown},
    {36, 6661},
    {37, 6660, After::enterOverTown},
    {38, 6664, After::enterOverTown},
    {39, 6664, After::enterOverTown},
    {40, 6668, After::enterOverTown},
    {41, 6668, After::enterOverTown},
    {42, 6671, After::enterOverTown},
    {43, 6672, After::enterOverTown},
    {44, 6674, After::enterOverTown},
    {45, 6676},
    {46, 6677},
    {47, 6736, After::doom},
    {48, 6898},
    {49, 6913},
};

const StoryBox* findStoryBox(int num) {
    for (const StoryBox& box : storyBoxes)
        if (box.num == num) return &box;
    return nullptr;
}

double missionAmount(const GameData& game) { return game.Story ? game.Story->qgMissionAmount : MapMode::NaN; }

// A delivery report (38 to 41): what came, then what is still owed or the thanks.
std::string deliveryText(const GameData& game, int num, double delivered, int gender) {
    const bool grams = num == 38 || num == 39;
    const bool full = num == 38 || num == 40;
    const std::string placeholder = grams ? "@grams@" : "@kilograms@";
    const std::string unit = " " + Texts::fetch(grams ? gramsText : kgText, gender);
    const auto amount = [&](int text, double value) {
        return Texts::replace(Texts::fetch(text, gender), placeholder, rt::numberToString(value) + unit);
    };
    const std::string report = amount(grams ? 6664 : 6668, delivered);
    const std::string rest =
        full ? Texts::fetch(6666, gender) : amount(grams ? 6665 : 6669, missionAmount(game) - delivered);
    return report + " " + rest;
}

std::string storyBoxText(const GameData& game, const StoryBox& box, const std::string& altVar,
                         const MapMode::DialogueArgs& args, int gender) {
    const std::string text = Texts::fetch(box.text, gender);
    // Numbers are written plainly, as they convert to text: no grouping, no rounding.
    switch (box.num) {
    case 19: return Texts::replace(text, "@townname@", altVar);
    case 33: return Texts::replace(text, "@number@", rt::numberToString(missionAmount(game)));
    case 34: return Texts::replace(text, "@number@", rt::numberToString(args.number));
    case 38:
    case 39:
    case 40:
    case 41: return deliveryText(game, box.num, args.number, gender);
    default: return text;
    }
}

void switchMode(MapMode& map, int mode, int argument) {
    if (map.setModeCall) map.setModeCall(mode, argument);
    else if (map.GD) map.GD->setMode(mode, argument);
}

// The bunker's door (21): with the missing man along the story goes on with him, else both
// quests that were about him are lost; the next quest begins either way.
void enterTheBunker(MapMode& map, Caravan& you) {
    GameData& game = *map.GD;
    enter(map, 15);
    StoryInterface& story = game.storyInterface;
    if (hasPersonOfPurpose(you, 5)) {
        if (game.Story) game.Story->dialogueDefaults[11] = 1220;
        conversation(map, 11);
        story.completeQuest(1);
    } else {
        story.failQuest(1);
        story.failQuest(2);
    }
    story.acceptQuest(25);
}

// Dialogues 32 and 47: with the player's caravan near the town the game ends; else every
// group near it is gone.
void doom(MapMode& map, Caravan& you) {
    const auto& towns = Presets::tables().Towns();
    const auto preset = towns.find(doomedTown);
    if (preset == towns.end()) {
        ++map.storyRowsSkipped;
        return;
    }
    const auto near = [&](const Caravan& c) {
        return std::hypot(c.x - preset->second.x, c.y - preset->second.y) < doomRadius;
    };
    if (near(you)) {
        switchMode(map, GameData::gameOverMode, doomText);
        return;
    }
    for (const auto& caravan : map.GD->Caravans)
        if (caravan && near(*caravan)) caravan->active = false;
}

void afterStoryBox(MapMode& map, const StoryBox& box) {
    Caravan* you = map.GD && !map.GD->Caravans.empty() ? map.GD->Caravans[0].get() : nullptr;
    switch (box.after) {
    case After::nothing: return;
    case After::enterAndTalk:
        enter(map, box.town);
        conversation(map, box.character);
        return;
    case After::talk: conversation(map, box.character); return;
    case After::enterOverTown:
        // A caravan out in the sand has no town to go into.
        if (you && std::isfinite(you->overTown)) enter(map, int(you->overTown));
        return;
    case After::bunker:
        if (you) enterTheBunker(map, *you);
        return;
    case After::doom:
        if (you) doom(map, *you);
        return;
    }
}

std::shared_ptr<YesNoDialogue> messageBox(const std::string& text) {
    auto box = std::make_shared<YesNoDialogue>(true);
    box->setText(rt::toUpper(text));
    // Its approve releases the box; the box must not tidy its handlers after that.
    box->dontRemoveFunctions = true;
    return box;
}

void relabel(Button& button, int text, int gender) {
    if (button.buttonText) button.buttonText->setText(rt::toUpper(Texts::fetch(text, gender)));
}

} // namespace

rt::ContainerPtr MapMode::buildStoryBox(int num, const std::string& altVar, const DialogueArgs& args) {
    if (!GD) return nullptr;
    const int gender = leaderGender();
    if (num == barter) {
        Caravan* you = player();
        if (!you || !args.group) return nullptr;
        auto holder = std::make_shared<rt::Container>();
        holder->scaleX = holder->scaleY = portraitScale;
        if (!args.group->People.empty() && args.group->People[0]) {
            auto portrait = args.group->People[0]->getPortrait();
            portrait->x = portrait->y = portraitOffset;
            holder->addChild(portrait);
        }
        auto window = std::make_shared<TradeWindow>(GD);
        // Live figures while the goods move; closing puts both back on their caches.
        you->staticMode = false;
        args.group->staticMode = false;
        window->setPartner(TradePartner(args.group), holder);
        window->onExit = [this] { closeDialogue(); };
        return window;
    }
    if (num == babyQuestion) {
        auto box = std::make_shared<YesNoDialogue>(false);
        box->setText(rt::toUpper(Texts::fetch(4464, gender)));
        relabel(*box->approveButton, 4465, gender);
        if (box->cancelButton) relabel(*box->cancelButton, 4466, gender);
        box->dontRemoveFunctions = true;
        box->onApprove = [this] {
            GD->affectSpecificReputation(5, 5);
            if (GD->Story) GD->Story->buriedTheBaby = true;
            GD->storyInterface.failQuest(24);
            closeDialogue();
        };
        box->onCancel = [this] {
            if (Caravan* you = player()) you->addCargo(171, 1);
            closeDialogue();
        };
        return box;
    }
    const StoryBox* story = findStoryBox(num);
    if (!story) return nullptr;
    // The end is reached the moment the player reads of it, button or not.
    if (num == endOfTheGame && GD->Story) GD->Story->finishedTheGame = true;
    auto box = messageBox(storyBoxText(*GD, *story, altVar, args, gender));
    box->onApprove = [this, story] {
        closeDialogue();
        afterStoryBox(*this, *story);
    };
    return box;
}

void MapMode::refreshAfterClosing(const OpenDialogueRecord& record) {
    Caravan* you = player();
    Caravan* group = record.args.group.get();
    if (record.num == barter)
        for (Caravan* caravan : {you, group})
            if (caravan) caravan->staticMode = true;
    if (record.num == barter || record.num == peacefulMeeting)
        for (Caravan* caravan : {you, group})
            if (caravan) caravan->update();
}

} // namespace q2
