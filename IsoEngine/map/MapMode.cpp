/*
 * Ties the travel map to its event sources and takes it apart again. The constructor listens on
 * the map itself, while setFocus adds the key and mouse-leave listeners to the stage once there is
 * one, and removedFromStage forgets them. The game data is borrowed, so remove() detaches what the
 * caravans share with the map before it lets go of that pointer and empties the display.
 */
#include "IsoEngine/map/MapMode.h"

#include "Interface/Counter.h"
#include "Interface/EngineText.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/Flipper.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/media/Sound.h"
#include "shell/OptionsMenu.h"

namespace q2 {

MapMode::MapMode(GameData* game) : GD(game) {
    playSound = [](const std::string& name) { rt::Sound::play(name); };
    frameListener_ = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event&) { frameHandler(); });
    moveListener_ = addEventListener(rt::events::MOUSE_MOVE, [this](rt::Event& e) { mMove(&e); });
    downListener_ = addEventListener(rt::events::MOUSE_DOWN, [this](rt::Event& e) { click(&e); });
    upListener_ = addEventListener(rt::events::MOUSE_UP, [this](rt::Event& e) { mUp(&e); });
    init();
    addedListener_ = addEventListener(rt::events::ADDED_TO_STAGE, [this](rt::Event& e) { setFocus(&e); });
    removedListener_ = addEventListener(rt::events::REMOVED_FROM_STAGE, [this](rt::Event& e) { removedFromStage(&e); });
}

MapMode::~MapMode() = default;

// The player's caravan is the one at index 0; null without a game or without caravans.
Caravan* MapMode::player() const {
    if (!GD || GD->Caravans.empty()) return nullptr;
    return GD->Caravans[0].get();
}

void MapMode::playSFX(const std::string& name) {
    if (GameData::soundFXOn && playSound) playSound(name);
}

void MapMode::setMusicFadeIn(bool on) {
    musicFadeIn_ = on;
    if (on) musicFadeOut_ = false;
}

void MapMode::setMusicFadeOut(bool on) {
    musicFadeOut_ = on;
    if (on) musicFadeIn_ = false;
}

// --- stage listeners -------------------------------------------------------------------------

void MapMode::setFocus(rt::Event*) {
    rt::Stage* s = stage();
    if (!s) return;
    // A repeated call on the same stage adds no second pair of listeners, so one key press is
    // handled once.
    if (s != listeningStage_) {
        removedFromStage();
        listeningStage_ = s;
        // The listeners live on the stage: they must not keep the map alive.
        std::weak_ptr<rt::DisplayObject> self = weak_from_this();
        // The locked pointer also keeps the map alive until the handler returns, even if the key
        // makes its owner drop it.
        stageKeyListener_ = s->addEventListener(rt::events::KEY_DOWN, [this, self](rt::Event& e) {
            const auto* key = dynamic_cast<rt::KeyboardEvent*>(&e);
            if (auto keep = self.lock(); keep && key) keyPressed(*key);
        });
        stageLeaveListener_ = s->addEventListener(rt::events::MOUSE_LEAVE, [this, self](rt::Event& e) {
            if (auto keep = self.lock()) mOut(&e);
        });
    }
    s->setFocus(nullptr);
}

void MapMode::removedFromStage(rt::Event*) {
    // A stage that went away took its listeners with it.
    if (listeningStage_ && stage() == listeningStage_) {
        listeningStage_->removeEventListener(stageKeyListener_);
        listeningStage_->removeEventListener(stageLeaveListener_);
    }
    // Forgetting the stage makes a second call harmless and lets the next setFocus register again.
    listeningStage_ = nullptr;
    stageKeyListener_ = stageLeaveListener_ = 0;
}

void MapMode::mMove(rt::Event*) {
    // While the map is stopped the flag keeps its last value.
    if (!stopped) mouseInside = true;
}

void MapMode::mOut(rt::Event*) {
    if (!stopped) mouseInside = false;
}

// --- the frame ---------------------------------------------------------------------------------

void MapMode::reopenKeptDialogues() {
    if (!GD->keepDialogues) return;
    // The list is taken and cleared before the first box opens, so the same records are not opened
    // twice. They open in stored order, which leaves the last one on top.
    const std::vector<OpenDialogueRecord> kept = std::move(*GD->keepDialogues);
    GD->keepDialogues.reset();
    for (const OpenDialogueRecord& record : kept) openDialogue(record.num, record.altVar, record.args);
}

// --- tear-down ---------------------------------------------------------------------------------

void MapMode::remove() {
    // Listeners go first, so no frame or input handler meets a half-dismantled map.
    for (rt::ListenerId* id :
         {&frameListener_, &addedListener_, &moveListener_, &downListener_, &upListener_, &removedListener_}) {
        removeEventListener(*id);
        *id = 0;
    }
    removedFromStage();

    for (auto& clip : flippers) {
        if (clip) clip->empty();
        clip.reset();
    }
    if (GD)
        for (const auto& caravan : GD->Caravans) {
            if (!caravan || !caravan->mapSymbol) continue;
            // A symbol that is not on the map at the moment is not removed, but its caravan still
            // forgets the parent.
            if (mapSymbols->getChildIndex(caravan->mapSymbol.get()) >= 0) mapSymbols->removeChild(caravan->mapSymbol);
            caravan->mapSymbolParent.reset();
        }
    for (auto& counter : counters) {
        if (counter) counter->remove();
        counter.reset();
    }
    // Boxes still open hold handlers into the map; they go with it.
    for (const auto& dialogue : dialoguesOpen)
        if (dialogue != optionsMenu) releaseDialogue(dialogue);
    dialoguesOpen.clear();
    openDialoguesData.clear();
    // The loop above passes over the options menu because it is torn down here, whether or not it
    // was among the open dialogues.
    if (optionsMenu) optionsMenu->remove();
    optionsMenu.reset();

    if (screen) screen->buttonMode = false;
    // Cleared only after the caravan loop, which still needs it; from here on player() returns
    // null.
    GD = nullptr;
    removeChildren();
    if (screen) screen->removeChildren();
    screen.reset();
    mapSymbols->removeChildren();
    // With no function set, playSFX stays silent.
    playSound = nullptr;
}

} // namespace q2
