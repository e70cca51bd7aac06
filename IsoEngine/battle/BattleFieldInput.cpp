#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"

namespace q2 {

namespace {

// The scroll flag a key holds: each arrow shares its flag with its letter.
bool* scrollFlag(BattleField& f, int code) {
    switch (code) {
    case 'A':
    case rt::keys::LEFT: return &f.leftPressed;
    case 'D':
    case rt::keys::RIGHT: return &f.rightPressed;
    case 'W':
    case rt::keys::UP: return &f.upPressed;
    case 'S':
    case rt::keys::DOWN: return &f.downPressed;
    default: return nullptr;
    }
}

// The order a key gives, as the HUD's buttons give it; null for a key with none.
const char* keyCommand(int code) {
    switch (code) {
    case rt::keys::ENTER:
    case rt::keys::TAB:
    case 'N': return "next turn";
    case 'R': return "reload";
    case 'T': return "prev ammo type";
    case 'Y': return "next ammo type";
    case 'F': return "switch weapon";
    case 'G': return "prev weapon mode";
    case 'H': return "next weapon mode";
    case 'C': return "switch healing mode";
    case 'V': return "prev first aid";
    case 'B': return "next first aid";
    case 'I': return "drop weapon";
    case 'U': return "unload weapon";
    case 'J': return "pick up weapon";
    case 'K': return "next pick up pos";
    case 'L': return "prev pick up pos";
    case 'E': return "center on enemy";
    default: return nullptr;
    }
}

} // namespace

void BattleField::keyPressed(const rt::KeyboardEvent& event) {
    const int code = event.keyCode;
    // Held keys are followed even while paused, so none is stuck when the battle goes on.
    if (code == rt::keys::SHIFT) shiftPressed = true;
    if (code == rt::keys::CONTROL || code == 'Z') ctrlPressed = true;
    if (paused || preRendering) return;
    if (bool* flag = scrollFlag(*this, code)) {
        *flag = true;
        return;
    }
    if (code == 'M' || code == rt::keys::SPACE) {
        // Not an order: looking at the actor works in the computer's turns too.
        if (const Character* a = actor()) centerViewOn(a->x, a->y);
        return;
    }
    if (const char* command = keyCommand(code)) pressButton(command);
}

void BattleField::keyReleased(const rt::KeyboardEvent& event) {
    const int code = event.keyCode;
    if (code == rt::keys::SHIFT) shiftPressed = false;
    if (code == rt::keys::CONTROL || code == 'Z') ctrlPressed = false;
    if (bool* flag = scrollFlag(*this, code)) *flag = false;
}

void BattleField::mDown(rt::Event*) { mousePressed = true; }

void BattleField::mUp(rt::Event*) { mousePressed = false; }

void BattleField::mMove(rt::Event*) {
    const rt::Stage* s = stage();
    if (!s || !s->pointerInside()) {
        mouseOnScreen = false;
        return;
    }
    const double x = mouseX(), y = mouseY();
    mouseOnScreen = x >= 0 && x < screenWidth && y >= 0 && y < screenHeight;
}

void BattleField::mLeave(rt::Event*) { mouseOnScreen = shiftPressed = ctrlPressed = false; }

void BattleField::createStageEvents() {
    rt::Stage* s = stage();
    if (!s) return;
    if (s != listeningStage) {
        removeStageEvents();
        listeningStage = s;
        // The listeners live on the stage: they must not keep the field alive, and a handler
        // that ends the battle must not pull the field away under itself.
        const std::weak_ptr<rt::DisplayObject> self = weak_from_this();
        const auto listen = [&](const char* type, std::function<void(rt::Event&)> handler) {
            stageInputListeners.push_back(s->addEventListener(type, [self, handler](rt::Event& e) {
                if (const auto keep = self.lock()) handler(e);
            }));
        };
        listen(rt::events::KEY_DOWN, [this](rt::Event& e) {
            if (const auto* key = dynamic_cast<rt::KeyboardEvent*>(&e)) keyPressed(*key);
        });
        listen(rt::events::KEY_UP, [this](rt::Event& e) {
            if (const auto* key = dynamic_cast<rt::KeyboardEvent*>(&e)) keyReleased(*key);
        });
        listen(rt::events::MOUSE_DOWN, [this](rt::Event& e) { mDown(&e); });
        listen(rt::events::MOUSE_UP, [this](rt::Event& e) { mUp(&e); });
        listen(rt::events::MOUSE_MOVE, [this](rt::Event& e) { mMove(&e); });
        listen(rt::events::MOUSE_LEAVE, [this](rt::Event& e) { mLeave(&e); });
        listen(rt::events::DEACTIVATE, [this](rt::Event& e) { mLeave(&e); });
    }
    if (!leftStageListener)
        leftStageListener =
            addEventListener(rt::events::REMOVED_FROM_STAGE, [this](rt::Event&) { removeStageEvents(); });
    // The keys go to the stage, with no focus rectangle.
    s->setFocus(nullptr);
    mMove();
}

void BattleField::removeStageEvents() {
    // A stage the field has left may be gone already, and its listeners with it.
    if (listeningStage && stage() == listeningStage)
        for (const rt::ListenerId id : stageInputListeners) listeningStage->removeEventListener(id);
    stageInputListeners.clear();
    listeningStage = nullptr;
    mouseOnScreen = false;
}

void BattleField::scrollView() {
    if (phase == 0 || !MobilePart) return;
    if (leftPressed) moveScreen(-keyScrollStep, 0);
    if (rightPressed) moveScreen(keyScrollStep, 0);
    if (upPressed) moveScreen(0, -keyScrollStep);
    if (downPressed) moveScreen(0, keyScrollStep);

    const double mx = mouseX(), my = mouseY(), margin = screenMoveMargin;
    const bool inBand =
        mouseOnScreen && (mx < margin || mx > screenWidth - margin || my < margin || my > screenHeight - margin);
    if (inBand) {
        if (timeSpentOnMargin == 0) {
            beforeMoveScreenX = MobilePart->x;
            beforeMoveScreenY = MobilePart->y;
        }
        timeSpentOnMargin = std::min(timeSpentOnMargin + 1, double(maxTimeOnMargin));
        // Towards the pointer from the middle of the view, faster the longer it rests there.
        const double a = std::atan2(mx - screenWidth / 2, my - screenHeight / 2);
        moveScreen(std::sin(a) * timeSpentOnMargin, std::cos(a) * timeSpentOnMargin);
    } else if (timeSpentOnMargin > 0) {
        // A pointer only passing through the band leaves the view where it was.
        if (timeSpentOnMargin < marginReturnFrames) {
            viewTargetX = beforeMoveScreenX;
            viewTargetY = beforeMoveScreenY;
        }
        timeSpentOnMargin = 0;
    }
}

} // namespace q2
