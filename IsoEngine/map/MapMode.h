#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Container.h"

namespace q2 {

class GameData;

// One modal dialogue open over the map: the number it was opened with, and the text it
// names where it takes one (a town, a person).
struct OpenDialogueRecord {
    int num = 0;
    std::string altVar;
    friend bool operator==(const OpenDialogueRecord&, const OpenDialogueRecord&) = default;
};

// The travel map. For now it holds only what the game object sets on it; the screen itself
// is built with the travel map.
class MapMode : public rt::Container {
public:
    explicit MapMode(GameData* game) : GD(game) {}

    GameData* GD; // never owns
    bool forceTownUpdate = false; // the next frame refreshes every town's symbol

    bool stopped = false; // hidden behind another screen: the frame work stays idle
    bool justInitiated = false; // the first frame after being shown is still to come
    bool mousePressed = false;
    bool saveNow = false; // the next full frame writes the autosave
    double prevSpeed = 0; // the speed a pause on leaving a town keeps
    int speedButtonsState = 0; // 1 to 3 the speed shown, 4 paused
    std::shared_ptr<rt::Container> mapSymbols = std::make_shared<rt::Container>(); // every caravan's symbol
    std::vector<OpenDialogueRecord> openDialoguesData; // the open dialogues, newest last

    void setSpeedButtons(int state) { speedButtonsState = state; }
    // Setting one fade clears the other; the frame handler carries it out.
    bool musicFadeIn() const { return musicFadeIn_; }
    bool musicFadeOut() const { return musicFadeOut_; }
    void setMusicFadeIn(bool on) {
        musicFadeIn_ = on;
        if (on) musicFadeOut_ = false;
    }
    void setMusicFadeOut(bool on) {
        musicFadeOut_ = on;
        if (on) musicFadeIn_ = false;
    }
    void openDialogue(int num, std::string altVar = {}) {
        setMusicFadeOut(true);
        openDialoguesData.push_back({num, std::move(altVar)});
    }
    // Closes the newest dialogue; an empty stack stays as it is.
    void closeDialogue() {
        if (!openDialoguesData.empty()) openDialoguesData.pop_back();
    }
    void remove() {
        removeChildren();
        mapSymbols->removeChildren();
        openDialoguesData.clear();
        GD = nullptr;
    }

    // --- other groups: meetings, off-screen battles, crew pay, removal and its story
    //     consequences (MapModeMeetings.cpp, MapModeCrew.cpp, MapModeStory.cpp) ----------------
    // Per caravan index, parallel to that caravan's nearbyCaravans: the distance to each one.
    // The world tick fills it every sub-step; destroyCaravan keeps it in line.
    std::vector<std::vector<double>> betweenCaravans;
    // Above 0 when a means to attack b (the larger, the keener; +inf for a fearless group),
    // below 0 when a means to flee from b, else 0; never NaN. Without a distance (or with NaN)
    // the straight one between the two is taken.
    double checkBehavior(const class Caravan& a, const Caravan& b);
    double checkBehavior(const Caravan& a, const Caravan& b, double distance);
    // Settles a fight of two computer groups at once, by strength and the unseeded source:
    // the loser is left inactive for the world tick to remove, the winner keeps its losses.
    void simulateBattle(Caravan& a, Caravan& b);
    // The head count n as the map's labels word it.
    static std::string manOrMen(double n);
    // One week's salary from the caravan's money, as far as it goes.
    void payMercenary(class Character& person, Caravan& caravan);
    // Over a town the person leaves (a mercenary joins the town's people for hire); in the
    // open the person travels on as one who leaves at the next town. Held by value: the
    // caravan's list may hold the last reference.
    void dismissPerson(std::shared_ptr<Character> person, Caravan& caravan);
    // Takes the group out of the world: off the map, out of Caravans, out of its grid cell,
    // and out of every other caravan's nearby and recent-contact lists and distance rows, so
    // no plain pointer to it is left once the last owner lets it go.
    void destroyCaravan(std::shared_ptr<Caravan> caravan);
    // The story's reactions to the loss of a group with a story role.
    void storyOnDestroyed(const Caravan& caravan);

    // --- story triggers: the player's arrival chain, story arrivals of groups, story timers,
    //     the attack phases and the scripted battles (MapModeArrivals.cpp,
    //     MapModeStoryTimers.cpp, MapModeScriptedBattles.cpp) ----------------------------------
    // What the tick does after the player's caravan reached a town: enter it and end the
    // frame, go on with the next nearby town, or end the frame at once.
    enum class ArrivalOutcome { enter, nextTown, end };
    // The player's caravan at the town, after the extensions answered (`denied`: one refused
    // entry). Outside story mode it only passes the extensions' answer on.
    ArrivalOutcome playerArrival(int town, bool denied);
    // Any caravan of special purpose 6 at the town, before people leave; true when it stops.
    bool purposeSixArrival(Caravan& caravan, int town);
    // A mission caravan (special purpose) arrived at the town.
    void missionArrival(Caravan& caravan, int town);
    // A group of category 2 or 3 or of type 41 dissolving at its destination.
    void storyOnDissolve(const Caravan& caravan);
    void storyTimers(); // every frame of phase 10
    void dailyStoryTimers(); // the daily tick's story step
    void storyCycleChecks(Caravan& caravan); // each six-hour cycle of any caravan
    void storyAttackPhases(); // every running frame of phase 23
    enum class ScriptedBattle { A, B, C, D };
    // Puts the battle's caravan on its town and offers it with dialogue 9; null when the
    // world lacks the town or the caravan type.
    std::shared_ptr<Caravan> stageScriptedBattle(ScriptedBattle battle);
    // Story rows that met a world without their town, type or member and did nothing.
    int storyRowsSkipped = 0;
    // Asks for the recently visited list to be emptied after the frame's sub-steps.
    bool resetRecentlyInteracted = false;
    // Seams the story rows go through; left empty, the town screen, the map's dialogue stack
    // and the game's mode switch serve.
    std::function<void(int town)> enterTownCall;
    std::function<void(int num, std::shared_ptr<Caravan> group, std::shared_ptr<const struct BattleSettings> settings,
                       std::shared_ptr<const std::vector<struct ObstaclePlacement>> obstacles)>
        openDialogueCall;
    std::function<void(int mode, int character)> setModeCall;

private:
    bool musicFadeIn_ = false;
    bool musicFadeOut_ = false;
};

} // namespace q2
