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

    // --- upkeep cycles: the caravan pass with its supply, people, animal and vehicle cycles
    //     (MapModeSupply.cpp, MapModePeople.cpp, MapModeAnimals.cpp) -----------------------------
    // The mercenary box 5 asks about; approvePay or declinePay answers it.
    std::shared_ptr<Character> mercenaryToPayTo;
    // One running frame of a caravan (route caravans and inactive ones are skipped): its clock,
    // the supply cycle, people and transport, the cache, a quest caravan's dumping. False when
    // the leader died: the game is over and nothing later in the frame may run.
    bool caravanPass(Caravan& caravan);
    // One six-hour cycle of equipment, gathering and the zone, opening a history point.
    void supplyCycle(Caravan& caravan);
    // A quest caravan above its load throws the least needed cargo away.
    void overweightDumping(Caravan& caravan);
    // Every person's cycles, then deaths and morale; false when the leader died.
    bool peoplePass(Caravan& caravan);
    // One person's cycle; false when the person left the caravan during it.
    bool personCycle(Caravan& caravan, Character& person);
    void approvePay();
    void declinePay();
    // The player's carts and cars wear with the distance of this frame (before the passes).
    void vehicleWear(Caravan& caravan);
    // Every unit's cycles, passengers, experience and losses.
    void transportPass(Caravan& caravan);
    // One unit's six-hour cycle; true when the vets treated or the mechanics repaired it.
    bool animalCycle(Caravan& caravan, class TransportUnit& unit);
    bool vehicleCycle(Caravan& caravan, TransportUnit& unit);
    // The young of a pregnancy come due, with the box that reports them.
    void giveBirth(Caravan& caravan, TransportUnit& mother);
    // Cargo taken or given with its record in the caravan's newest history point; both
    // return the amount that really moved.
    static double takeCargo(Caravan& caravan, int itemType, double amount);
    static double giveCargo(Caravan& caravan, int itemType, double amount);
    static double cargoStock(const Caravan& caravan, int itemType);
    // A saved clock that is not finite restarts; one past two cycles keeps only its remainder.
    static double soundClock(double minutes);
    bool isPlayersCaravan(const Caravan& caravan) const;

private:
    bool musicFadeIn_ = false;
    bool musicFadeOut_ = false;
};

} // namespace q2
