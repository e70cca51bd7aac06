/*
 * Decides whether the player's caravan gets into a town, and builds the boxes for that and for
 * meetings with other groups. enterTown checks relations first and banned cargo second, and either
 * calls doEnter at once or opens a dialogue. openDialogue then reaches buildGateOrEncounter, which
 * gets the town and the banned weight through DialogueArgs. Approving the smuggling question runs
 * doSmuggle and doEnter, so a caravan found with banned goods enters only by way of that box.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/MathFunctions.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/CaravanEncounterMenu.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/System.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

// Dialogue numbers, as passed to openDialogue; so are the three that follow.
constexpr int hostileMeeting = 2, peacefulMeeting = 3, scriptedBattle = 9;
constexpr int gateMessage = 17, smugglingQuestion = 18, entranceRefused = 20;
constexpr int smugglingReputation = 8;
constexpr int kgText = 12;
// An entrance-controlled town lets in a faction the player stands at least this well with.
constexpr double lowestRelationLetIn = -10;
// Less than this much above the allowance can still be hidden.
constexpr double hideableExcess = 0.05;
// The story's meeting place: location 2 of town 18, open around the agreed time.
constexpr int meetingTown = 18;
constexpr std::size_t meetingPlace = 2;
// Game seconds: the place opens an hour before the agreed time and stays open until two hours
// after it, both ends included.
constexpr double meetingOpensBefore = 3600, meetingStaysAfter = 7200;

std::string kg(double weight) { return MathFunctions::NumberFormat(weight, 1, true) + " " + Texts::fetch(kgText); }

double specificReputation(const GameData& game, int reputation) {
    if (!game.Story) return 0;
    const auto it = game.Story->specificReputations.find(reputation);
    return it == game.Story->specificReputations.end() ? 0 : it->second;
}

// For any town but 18 the answer is false, which is how entering another town hides the place
// again.
bool meetingPlaceOpen(const GameData& game, int town) {
    if (!game.storyMode || town != meetingTown || !game.Story) return false;
    const Qavrelin2MainStory& story = *game.Story;
    return story.agreedToMeetLois && !story.metLois && game.Time >= story.meetLoisTime - meetingOpensBefore &&
           game.Time <= story.meetLoisTime + meetingStaysAfter;
}

// Puts the caravan into the town and leaves for the town screen.
void doEnter(MapMode& map, int town) {
    // GD, the first caravan and the town must exist; enterTown tests this before it calls here or
    // opens the smuggling question.
    GameData& game = *map.GD;
    Caravan& caravan = *game.Caravans[0];
    const Town& place = *game.Towns[std::size_t(town)];
    caravan.x = place.x();
    caravan.y = place.y();
    caravan.moving = false;
    // Whichever town is entered: the meeting place is hidden again once its time has passed.
    if (std::size_t(meetingTown) < game.Towns.size() && game.Towns[meetingTown] &&
        game.Towns[meetingTown]->locations.size() > meetingPlace)
        game.Towns[meetingTown]->locations[meetingPlace].visible = meetingPlaceOpen(game, town);
    game.setMode(GameData::townMode, town, 1);
    map.stopped = true;
}

// Records the smuggled load for the town's police, and the crew learns from it.
void doSmuggle(MapMode& map, int town, double weight) {
    GameData& game = *map.GD;
    Caravan& caravan = *game.Caravans[0];
    // The skill is noted before distributeExperience, so the record holds the skill used for this
    // load and not a newly gained one.
    game.Towns[std::size_t(town)]->illegalActions.push_back({1, weight, caravan.smugglingSkill()});
    caravan.distributeExperience("smugglingSkill", "smugglingExperience", weight);
}

} // namespace

int MapMode::leaderGender() const {
    const Caravan* caravan = player();
    // The first person counts as the leader; with no caravan or crew the result is 0.
    return !caravan || caravan->People.empty() ? 0 : caravan->People[0]->gender;
}

double MapMode::smugglingAllowance() const {
    const Caravan* caravan = player();
    if (!GD || !caravan) return 0;
    // A reputation of 50 gives a divisor of 2, so a maxSmuggle of 20 allows 10. The outer max
    // keeps the divisor at 1 or more, so a negative reputation does not raise the allowance.
    return caravan->maxSmuggle() / std::max(1.0, 1 + specificReputation(*GD, smugglingReputation) / 50);
}

void MapMode::enterTown(int town) {
    Caravan* caravan = player();
    if (!GD || !caravan || town < 0 || std::size_t(town) >= GD->Towns.size() || !GD->Towns[town]) return;
    const Town& place = *GD->Towns[town];
    const double faction = place.faction();
    const bool hasFaction = std::isfinite(faction);
    // Done before the entrance check, so even a refusal reveals the faction.
    if (hasFaction) GD->revealedFactions[int(faction)] = true;

    // A relation of exactly -10 is still let in. A town without a finite faction skips the check.
    if (hasFaction && place.entranceControl() && GD->getFactionRelations(faction, 0) < lowestRelationLetIn) {
        DialogueArgs args;
        args.number = faction;
        openDialogue(entranceRefused, place.name(), args);
        return;
    }

    double banned = 0;
    // Borrowed from Cargo and used only for the text below; several stacks of one type are listed
    // one by one.
    std::vector<const Item*> found;
    for (int type : place.bannedGoods()) {
        // A type the catalogue no longer has weighs nothing and has no name to show.
        if (!Item::getDataFromType(type)) continue;
        for (const auto& stack : caravan->Cargo) {
            if (!stack || stack->type != type) continue;
            banned += stack->amount() * stack->weightPerUnit();
            found.push_back(stack.get());
        }
    }
    if (found.empty()) {
        doEnter(*this, town);
        return;
    }

    const double allowance = smugglingAllowance();
    caravan->moving = false;
    const int gender = leaderGender();
    std::string text = Texts::fetch(4284, gender) + ":\n\n";
    for (const Item* stack : found) text += stack->name() + " (" + kg(stack->totalWeight()) + ")\n";
    text += "\n" + Texts::replace(Texts::fetch(4285, gender), "@weight@", kg(allowance)) + "\n\n";
    // With an allowance of 10, a load of 10.04 can still be hidden and one of 10.05 is turned
    // away.
    const double excess = banned - allowance;
    // The slack keeps a load that is 0.05 kg over on paper from slipping under by rounding.
    if (excess >= hideableExcess - 1e-9) {
        text += Texts::replace(Texts::fetch(4286, gender), "@weight@", kg(excess)) + "\n\n";
        openDialogue(gateMessage, rt::toUpper(text));
        return;
    }
    text += Texts::fetch(4287, gender) + "\n\n" + Texts::fetch(4288, gender);
    DialogueArgs args;
    // The approve handler runs later and gets the town and the total weight from here, so the load
    // is not counted again.
    args.number = town;
    args.number2 = banned;
    openDialogue(smugglingQuestion, rt::toUpper(text), args);
}

// Returns null for numbers it does not know, which makes openDialogue try the next builder.
rt::ContainerPtr MapMode::buildGateOrEncounter(int num, const std::string& altVar, const DialogueArgs& args) {
    switch (num) {
    case hostileMeeting:
    case scriptedBattle:
        rt::collectGarbage();
        return std::make_shared<CaravanEncounterMenu>(*this, CaravanEncounterMenu::hostileTitle,
                                                      CaravanEncounterMenu::hostileOptions(), args.group, args.settings,
                                                      args.obstacles);
    case peacefulMeeting:
        rt::collectGarbage();
        // Without a group there is nothing to derive options from, so the list stays empty.
        return std::make_shared<CaravanEncounterMenu>(
            *this, CaravanEncounterMenu::peacefulTitle,
            args.group ? CaravanEncounterMenu::peacefulOptions(*GD, *args.group) : std::vector<std::string>{},
            args.group);
    case gateMessage: {
        auto box = std::make_shared<YesNoDialogue>(true);
        box->setText(altVar);
        box->dontRemoveFunctions = true;
        box->onApprove = [this] {
            closeDialogue();
            // The panel's own pause, so Space brings back the speed the caravan had.
            if (GD->pauseOnExitTown) pause();
        };
        return box;
    }
    case smugglingQuestion: {
        auto box = std::make_shared<YesNoDialogue>(false);
        box->setText(altVar);
        box->dontRemoveFunctions = true;
        // The handler keeps copies, because args is only a reference and openDialogue moves its
        // contents away afterwards.
        const int town = int(args.number);
        const double weight = args.number2;
        // doEnter comes before closeDialogue, which tests for travelMode before it lets the music
        // back in.
        box->onApprove = [this, town, weight] {
            doSmuggle(*this, town, weight);
            doEnter(*this, town);
            closeDialogue();
        };
        box->onCancel = [this] { closeDialogue(); };
        return box;
    }
    case entranceRefused: {
        const int gender = leaderGender();
        const auto& names = Presets::tables().factionNames;
        const auto name = names.find(int(args.number));
        const double relation = GD->getFactionRelations(args.number, 0);
        // Adding 0.5 and taking the floor rounds to the nearest whole number, so a refused
        // relation of -10.4 is shown as -10. A faction missing from the table gets an empty name.
        std::string text = Texts::replace(Texts::fetch(4291, gender), "@townname@", altVar) + "\n\n" +
                           Texts::fetch(6796) + ": " + (name == names.end() ? "" : Texts::fetch(name->second)) + "\n" +
                           Texts::fetch(6797) + ": " +
                           std::to_string(static_cast<long long>(std::floor(relation + 0.5)));
        auto box = std::make_shared<YesNoDialogue>(true);
        box->setText(rt::toUpper(text));
        box->dontRemoveFunctions = true;
        box->onApprove = [this] { closeDialogue(); };
        return box;
    }
    default: return nullptr;
    }
}

} // namespace q2
