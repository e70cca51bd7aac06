#pragma once

#include "platform/display/Container.h"

namespace q2 {

class GameData;

// The travel map. For now it holds only what the game object sets on it; the screen itself
// is built with the travel map.
class MapMode : public rt::Container {
public:
    explicit MapMode(GameData* game) : GD(game) {}

    GameData* GD; // never owns
    bool forceTownUpdate = false; // the next frame refreshes every town's symbol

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

private:
    bool musicFadeIn_ = false;
    bool musicFadeOut_ = false;
};

} // namespace q2
