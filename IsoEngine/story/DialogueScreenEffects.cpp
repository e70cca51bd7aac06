/*
 * Carries out what a conversation does to the game. Pressing an answer runs its script in an
 * environment entered for this screen, then moves to the entry the answer names, unless the screen
 * has been left in the meantime. Relations are written straight to the Story record, while quests
 * and major events go through GD; the effects test whichever they need for null first. The frame
 * handler EF plays the fade that waitEffect starts and carries out an ending put off to the next
 * frame.
 */
#include "IsoEngine/story/DialogueScreen.h"

#include <cmath>

#include "Data/Dialogues.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/KitSettings.h"
#include "Interface/List.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/story/DialogueEnvironment.h"
#include "IsoEngine/town/HealingFacility.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/media/Sound.h"
#include "platform/script/ScriptState.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

// Lua's truth is not the story's: 0 hides an answer, and so does a missing stack (nil).
bool truthOf(const rt::ScriptValues& values) {
    if (values.empty()) return false;
    // Only the first returned value decides; further ones are ignored.
    const rt::ScriptValue& v = values.front();
    if (v.isHandle()) return true;
    const rt::Value& value = v.value();
    if (value.isNullish()) return false;
    if (value.isBool()) return value.asBool();
    // NaN needs its own test: it compares unequal to 0 and would otherwise count as true.
    if (value.isNumber()) return value.asNumber() != 0 && !std::isnan(value.asNumber());
    return true;
}

} // namespace

// The return says whether the chunk ran, not what it answered; the answer goes to `value`, judged
// by truthOf. After a script error `value` is left untouched, so a caller that reads it must check
// the return or set a default first.
bool DialogueScreen::runLogic(const DialogueLogic& logic, bool* value) {
    const rt::ScriptHandle environment = DialogueEnvironment::enter(this);
    const rt::ScriptResult result = Dialogues::script().runCompiled(logic.chunk, environment);
    if (!result) {
        // An error that already starts with the chunk's name is noted as it is, so the name does
        // not appear twice.
        note(result.error.rfind(logic.name, 0) == 0 ? result.error : logic.name + ": " + result.error);
        return false;
    }
    if (value) *value = truthOf(result.values);
    return true;
}

void DialogueScreen::clickResponse(int response) {
    if (!GD) return;
    // An action may end the conversation: the switch then drops the screen, which must live
    // until this press is done.
    const auto keep = shared_from_this();
    if (KitSettings::soundFXOn) rt::Sound::play("SFXClick");
    if (response == standInResponse) {
        leave();
        return;
    }
    const DialogueResponse* r = Dialogues::response(response);
    if (!r) return;
    // Copied before the actions run, so nothing is read through `r` once a script has had its
    // turn.
    const int goTo = r->goTo;
    if (r->actions) runLogic(r->actions);
    // Tested again because the actions may have changed both GD and `left` since the press began.
    // A goTo of 0 or less names no next entry, so the current one stays.
    if (!GD || left || goTo <= 0) return;
    if (!Dialogues::entry(goTo)) {
        note("response " + std::to_string(response) + " leads to entry " + std::to_string(goTo) +
             ", which does not exist; the conversation stays where it is");
        return;
    }
    switchTo(goTo);
}

void DialogueScreen::switchTo(int entry) {
    currentEntry = entry;
    refresh();
}

void DialogueScreen::EF(rt::Event*) {
    if (endOnNextFrame) {
        // Cleared before leaving, and the return keeps the fade below from running on a screen
        // that has just been left.
        endOnNextFrame = false;
        leave();
        return;
    }
    if (!blackScreen) return;
    blackScreen->visible = waitInProgress;
    if (!waitInProgress) return;
    ++waitCounter;
    // The counter has already gone up, so a fade starts at 0.05 on frame 1, reaches 0.95 on frame
    // 19 and exactly 1 on frame 20, then falls through 0.5 on frame 30 to 0 on frame 40. The frame
    // after that hides the black screen.
    blackScreen->alpha = waitCounter < 20 ? waitCounter / 20.0 : (40 - waitCounter) / 20.0;
    // The entry changes on the one frame where the black is fully opaque, so the switch itself is
    // not seen.
    if (waitCounter == 20) switchTo(blackScreenChange);
    if (waitCounter >= 40) waitInProgress = false;
}

void DialogueScreen::leave() {
    if (!GD || left) return;
    // Set before the mode changes, so a second call does nothing, even one made from within
    // setMode.
    left = true;
    int back = GD->cameFromMode.value_or(GameData::travelMode);
    // A talk opened from another talk that forgot to say where it ends would open a talk with
    // nobody, which ends by leaving to a talk again: it goes to the screen underneath instead.
    if (back == GameData::conversationMode) {
        back = GD->suspendedTownMode ? GameData::townMode : GameData::travelMode;
        note("character " + std::to_string(character) + ": leaving to a conversation; back to mode " +
             std::to_string(back) + " instead");
    }
    GD->setMode(back);
}

void DialogueScreen::setCurrentDefault(int entry) {
    if (Story) Story->dialogueDefaults[character] = entry;
}

void DialogueScreen::affectCurrentRelationship(double delta) {
    if (!Story) return;
    // The reference writes into the map itself, and a character without a relation gets a row
    // starting at 0. NaN also counts as 0, or it would swallow every later change: NaN with a
    // delta of 5 becomes 5.
    double& relation = Story->characterRelations[character];
    relation = (std::isnan(relation) ? 0 : relation) + delta;
}

double DialogueScreen::getCurrentRelationship() const {
    if (!Story) return 0;
    // Looked up with find rather than [], so asking about a character does not add a row to the
    // record.
    const auto it = Story->characterRelations.find(character);
    return it == Story->characterRelations.end() || std::isnan(it->second) ? 0 : it->second;
}

void DialogueScreen::affectSpecificReputation(int id, double delta) {
    if (GD) GD->affectSpecificReputation(id, delta);
}

double DialogueScreen::getSpecificReputation(int id) const {
    if (!Story) return 0;
    const auto it = Story->specificReputations.find(id);
    return it == Story->specificReputations.end() || std::isnan(it->second) ? 0 : it->second;
}

void DialogueScreen::acceptQuest(int quest) {
    if (GD) GD->storyInterface.acceptQuest(quest);
}

void DialogueScreen::completeQuest(int quest) {
    if (GD) GD->storyInterface.completeQuest(quest);
}

void DialogueScreen::failQuest(int quest) {
    if (GD) GD->storyInterface.failQuest(quest);
}

void DialogueScreen::executeMajorEvent(int event) {
    if (GD) GD->storyInterface.executeMajorEvent(event);
}

// The third wrong answer fails the test. Counting from 0 errors, the first two calls raise the
// count to 1 and 2 and show `entry`; the third finds 2, which is above 1, and goes to entry 551
// instead. The reputation deltas passed on by then add up to -13: three times -1, and -10 for
// failing.
void DialogueScreen::wrongAnswerToMarco(int entry) {
    if (!Story) return;
    affectSpecificReputation(2, -1);
    if (Story->marcosTestErrors > 1) {
        currentEntry = 551;
        affectSpecificReputation(2, -10);
        failQuest(9);
        Story->marcosTestFailed = true;
    } else {
        Story->marcosTestErrors += 1;
        currentEntry = entry;
    }
    refresh();
}

void DialogueScreen::waitEffect(std::optional<int> entry) {
    // Without an entry the fade returns to the one current at the time of this call, not the one
    // current when the screen turns black. A call during a running fade starts it over with the
    // new target.
    blackScreenChange = entry.value_or(currentEntry);
    waitInProgress = true;
    waitCounter = 0;
}

void DialogueScreen::openLocation(int town, int location, std::optional<int> entry) {
    const int target = entry.value_or(currentEntry);
    const auto& towns = Presets::tables().Towns();
    const auto preset = towns.find(town);
    const bool known = preset != towns.end() && location >= 0 && location < int(preset->second.locations.size());
    // The live town is looked up apart from its preset and may be null even when the preset is
    // known; the storage limit is then 0, and openTradeWindow opens nothing.
    const Town* inTown = GD && town >= 0 && town < int(GD->Towns.size()) ? GD->Towns[std::size_t(town)].get() : nullptr;
    if (!known) {
        note("openLocation: town " + std::to_string(town) + " has no location " + std::to_string(location) +
             "; only the conversation moves");
    } else {
        const TownLocationPreset& place = preset->second.locations[std::size_t(location)];
        if (place.category == 1) {
            if (GD && place.subCategory >= 1 && place.subCategory <= 3) GD->displayTutorial(25);
            TradeOpening trade;
            trade.town = town;
            trade.location = location;
            trade.subCategory = place.subCategory;
            // Subcategory 5 is the player's own storage in the town: goods move free of charge, up
            // to the storage space. Subcategory 6 is free too but deals with the town as shop type
            // 1. Other subcategories serve directly as the shop type.
            if (place.subCategory == 5) {
                trade.storage = trade.free = true;
                trade.blockedFilters = {"carts", "cars", "animals", "slaves"};
                trade.name = rt::toUpper(Texts::fetch(place.name));
                trade.limit = inTown ? inTown->playersStorageSpace : 0;
            } else if (place.subCategory == 6) {
                trade.shopType = 1;
                trade.free = true;
                if (place.hasFilters) trade.blockedFilters = place.filters;
            } else {
                trade.shopType = place.subCategory;
            }
            openTradeWindow(trade);
        } else if (place.category == 2) {
            openHealingFacility({town, location, place.subCategory});
        }
    }
    // The switch comes first, so the windows end up last in the child list whatever refresh does
    // to it. With both present, the healing window lies above the trade window.
    switchTo(target);
    if (tradeWindow) setChildIndex(tradeWindow, numChildren() - 1);
    if (healingFacility) setChildIndex(healingFacility, numChildren() - 1);
}

void DialogueScreen::openTradeWindow(const TradeOpening& opening) {
    // Recorded before the checks, so lastTrade holds the latest request even when no window opens.
    lastTrade = opening;
    Town* town = GD && opening.town >= 0 && opening.town < int(GD->Towns.size())
                     ? GD->Towns[std::size_t(opening.town)].get()
                     : nullptr;
    // The cast turns a negative location into a huge number, so this one comparison refuses both
    // ends of the range.
    if (!town || std::size_t(opening.location) >= town->locations.size()) return;
    const TradePartner partner =
        opening.storage ? TradePartner(&town->playersStorage) : TradePartner(GD->Towns[std::size_t(opening.town)]);
    TownLocation* shop = opening.storage ? nullptr : &town->locations[std::size_t(opening.location)];
    // Left empty unless the opening is free, just as the limit is left empty unless it is a
    // storage. An empty limit is not the same as 0, which is passed on as a real limit.
    std::optional<std::vector<std::string>> blocked;
    if (opening.free) blocked = opening.blockedFilters;
    std::optional<double> limit;
    if (opening.storage) limit = opening.limit;
    tradeWindow->setPartner(partner, List::librarySymbol("filtericonpeople"), shop, opening.shopType, opening.free,
                            blocked, opening.name, limit);
    tradeWindow->visible = true;
}

void DialogueScreen::openHealingFacility(const HealingOpening& opening) {
    lastHealing = opening;
    Town* town = GD && opening.town >= 0 && opening.town < int(GD->Towns.size())
                     ? GD->Towns[std::size_t(opening.town)].get()
                     : nullptr;
    // Same rule as for trade: the request is already recorded, and a missing town or a location
    // out of range opens nothing.
    if (!town || std::size_t(opening.location) >= town->locations.size()) return;
    healingFacility->setFacility(town, &town->locations[std::size_t(opening.location)],
                                 List::librarySymbol("filtericonpeople"), opening.category);
    healingFacility->visible = true;
}

} // namespace q2
