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

private:
    bool musicFadeIn_ = false;
    bool musicFadeOut_ = false;
};

} // namespace q2
