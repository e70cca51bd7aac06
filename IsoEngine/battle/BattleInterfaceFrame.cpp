/*
 * Runs the HUD from frame to frame and answers the pointer. The mouse handlers merely set or clear
 * draggingView; EF() reads it and moves the field's view, then refreshes the tooltip and the
 * cursor. tooltipAt() finds its text by fixed rectangles, which have to agree with the positions
 * used in build(). addMessage() appends log lines that stepLog() ages, slides and drops. remove()
 * detaches everything and leaves the HUD without a field.
 */
#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/BattleInterface.h"
#include "IsoEngine/battle/InterfaceButton.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

struct Zone {
    double x0, x1, y0, y1;
    // All four edges count as inside.
    bool holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

std::string rounded(double v) {
    // HP, morale and AP are NaN until the first fill(), and show as 0.
    if (!std::isfinite(v)) return "0";
    return std::to_string(static_cast<long long>(std::floor(v + 0.5)));
}

// "5 AP" for an action that costs something, else the "not available" text.
std::string costText(const std::optional<double>& ap) {
    // An empty cost and a cost of zero read the same.
    if (ap && *ap > 0) return rounded(*ap) + " " + Texts::fetch(1095);
    return Texts::fetch(193);
}

// The information lines of one unit of an item, each with a value.
void addInfoLines(std::string& text, int itemType) {
    if (itemType <= 0) return;
    for (const InfoPair& pair : Item(itemType, 1).getInfoPairs()) {
        if (pair.value.empty()) continue;
        // The text may already hold lines from the caller, so the break goes before a new line and
        // not after it.
        if (!text.empty()) text += "\n";
        text += rt::toLower(pair.name) + ": " + pair.value;
    }
}

} // namespace

void BattleInterface::EF(rt::Event*) {
    if (stopped) return;
    // The log goes on in others' turns, when the rest of the frame's work is skipped. Once stopped
    // is set, it halts too.
    stepLog();
    if (disabledScreen->visible) return;

    const double px = mouseX(), py = mouseY();
    if (draggingView && battleField) {
        const auto& map = battleField->interfaceData.miniMap;
        // The pointer in the minimap's own units, in which its view frame moves.
        const rt::Point local = map->globalToLocal(localToGlobal({px, py}));
        // Finds the offset that brings the chosen square to the middle of the view. With squares
        // 50 wide and a screen of 640, local.x = 10 gives -500 + 320 = -180, so field point 500
        // appears at 320.
        const double ox = -local.x * battleField->squareWidth + battleField->screenWidth / 2;
        const double oy = -local.y * battleField->squareHeight + battleField->screenHeight / 2;
        // Position and target get the same value, so no distance is left between them.
        battleField->MobilePart->x = battleField->viewTargetX = ox;
        battleField->MobilePart->y = battleField->viewTargetY = oy;
        battleField->moveScreen(0, 0);
    }

    const std::string text = tooltipAt(px, py);
    // The text must be set before placeTooltip(), which measures it.
    pointerInfoText->setText(text);
    pointerInfoText->visible = pointerInfoBG->visible = !text.empty();
    if (!text.empty()) placeTooltip(px, py);

    bool overMap = false;
    if (battleField && battleField->interfaceData.miniMap) {
        const rt::Rect b = battleField->interfaceData.miniMap->getBounds(this);
        overMap = px >= b.x && px <= b.x + b.width && py >= b.y && py <= b.y + b.height;
    }
    buttonMode = overMap;
}

void BattleInterface::stepLog() {
    bool removed = false;
    for (std::size_t i = 0; i < visibleMessages.size(); ++i) {
        LogLine& line = visibleMessages[i];
        ++line.counter;
        // With a TTL of 250 and a fade of 30, fading starts at count 221 with 29/30, is at one
        // half at 235 and reaches 0 at 250.
        if (line.counter > line.TTL - line.fade) line.TF->alpha = double(line.TTL - line.counter) / line.fade;
        const double slot = logLineHeight * double(i);
        const double left = slot - line.TF->y;
        // Covers a tenth of the remaining way each frame: 15 px off becomes 13.5, then 12.15. Such
        // steps never quite arrive, so below half a pixel the line snaps to its slot.
        line.TF->y = std::abs(left) < 0.5 ? slot : line.TF->y + left / 10;
        if (line.counter >= line.TTL) {
            line.TF->removeFromParent();
            removed = true;
        }
    }
    // Erased after the loop, as doing it inside would shift the indices. The lines behind then
    // have lower slots and slide up on the next frames.
    if (removed) std::erase_if(visibleMessages, [](const LogLine& l) { return l.counter >= l.TTL; });
}

void BattleInterface::addMessage(int kind, const std::string& text) {
    const unsigned colour = kind == 1 ? 0x4D3DFF : kind == 3 ? 0x440000 : 0xFFFFFF;
    // Placed under the last line where it is now, not at its final slot, so the two do not overlap
    // while the log is still sliding. With the last line at 37, the new one starts at 52.
    const double y = visibleMessages.empty() ? 0 : visibleMessages.back().TF->y + logLineHeight;
    EngineText field(text, colour, 11, "left", 0, 0, 640, 20);
    auto pixels = std::make_shared<rt::BitmapData>(640, 20, true, 0);
    pixels->draw(field);
    auto line = std::make_shared<rt::Bitmap>(pixels);
    line->x = 5;
    line->y = y;
    line->mouseEnabled = false;
    logLayer->addChild(line);
    // The values follow the member order of LogLine: TTL, fade, counter, TF.
    visibleMessages.push_back({logTTL, logFade, 0, line});
}

void BattleInterface::turnOnOff(bool on) {
    disabledScreen->visible = !on;
    // EF() returns early under the hatching and would not hide an open tooltip itself.
    if (!on) pointerInfoText->visible = pointerInfoBG->visible = false;
    for (const auto& b : buttons) b->mouseEnabled = on;
    portraitHolder->mouseEnabled = on;
}

void BattleInterface::mouseWheel(int delta) {
    if (stopped || !battleField) return;
    // Sends the same commands as the weapon mode arrows, one step per event however large delta
    // is.
    battleField->pressButton(delta < 0 ? "next weapon mode" : "prev weapon mode");
}

void BattleInterface::clickMouse(rt::Event*) {
    // The minimap's frame: 150 x 115 from 670, 350, as in placeMiniMap().
    if (Zone{670, 820, 350, 465}.holds(mouseX(), mouseY())) draggingView = true;
}

void BattleInterface::releaseMouse(rt::Event*) { draggingView = false; }

std::string BattleInterface::tooltipAt(double x, double y) const {
    // Built in two stages: the first zones add lines about the person and the ammunition, then the
    // later ones replace the whole text. Where zones overlap, the last match wins.
    std::string text;
    auto add = [&](const std::string& line) {
        if (line.empty()) return;
        if (!text.empty()) text += "\n";
        text += line;
    };
    Character* person = characterPointer;
    if (person && Zone{650, 720, 30, 110}.holds(x, y)) {
        const std::pair<int, double> lines[] = {{944, person->physical()},           {945, person->agility()},
                                                {946, person->accuracy()},           {947, person->intelligence()},
                                                {967, person->rangedWeaponsSkill()}, {968, person->meleeSkill()},
                                                {969, person->unarmedSkill()},       {970, person->throwSkill()}};
        for (const auto& [id, value] : lines) add(Texts::fetch(id) + ": " + rounded(value));
    }
    if (person && Zone{750, 825, 185, 200}.holds(x, y)) {
        // Read from the person at the time of asking, not from the last fill().
        const auto ammo = person->currentAmmo();
        if (ammo && ammo->amount() > 0) addInfoLines(text, ammo->type);
    }
    if (person && Zone{670, 750, 290, 305}.holds(x, y)) {
        // Any slot other than 1 counts as 0, which keeps the index within the two used here.
        const int slot = person->currSlot == 1 ? 1 : 0;
        addInfoLines(text, person->selectedAmmo[std::size_t(slot)]);
    }

    auto replace = [&](const Zone& z, const std::string& line) {
        // An empty line also replaces, so an empty weapon description leaves no tooltip.
        if (z.holds(x, y)) text = line;
    };
    if (battleField && battleField->interfaceData.miniMap) {
        const rt::Rect b = battleField->interfaceData.miniMap->getBounds(this);
        if (x >= b.x && x <= b.x + b.width && y >= b.y && y <= b.y + b.height) text.clear();
    }
    replace({725, 870, 35, 45}, Texts::fetch(1096) + ": " + rounded(HP));
    replace({725, 870, 55, 65}, Texts::fetch(200) + ": " + rounded(morale));
    replace({725, 870, 95, 105}, Texts::fetch(1095) + ": " + rounded(AP));
    const int signTexts[] = {201, 202, 27, 203, 204, 205, 206};
    // Sign 2 is tested from 770 to 785, round its centre at 777.5. The texts follow the order of
    // the signs in build().
    for (int i = 0; i < 7; ++i) replace({730.0 + 20 * i, 745.0 + 20 * i, 72.5, 87.5}, Texts::fetch(signTexts[i]));
    replace({650, 720, 155, 225}, weaponDescription);
    replace({730, 770, 210, 225}, Texts::fetch(207));
    replace({780, 820, 210, 225}, Texts::fetch(208));
    replace({830, 870, 210, 225}, Texts::fetch(209));
    replace({810, 870, 290, 305}, costText(reloadAP));
    replace({850, 865, 470, 480}, Texts::fetch(28));
    replace({595, 625, 455, 485}, Texts::fetch(210));
    replace({235, 295, 470, 485}, costText(healAP));
    replace({510, 570, 470, 485}, costText(pickUpAP));
    return text;
}

void BattleInterface::placeTooltip(double px, double py) {
    const double w = pointerInfoText->textWidth() + 14, h = pointerInfoText->textHeight() + 14;
    auto& g = pointerInfoBG->graphics;
    // The box is redrawn at each call, since its size follows the text.
    g.clear();
    g.lineStyle(1, pointerInfoFGColor);
    g.beginFill(pointerInfoBGColor);
    g.drawRect(-5, -5, w, h);
    g.endFill();
    // Goes to the left of the pointer when the right side lacks room. On a stage 880 wide with w =
    // 100 and px = 800, 915 is too far, so x becomes 690 and the box runs from 685 to 785.
    const double x = px + w + 15 < rt::stageWidth ? px + 20 : px - w - 10;
    // Near the bottom the box is not flipped but held at a fixed height, its lower edge 5 px above
    // the stage's.
    const double y = py + h + 20 < rt::stageHeight ? py + 20 : rt::stageHeight - h;
    pointerInfoBG->x = x;
    pointerInfoBG->y = y;
    pointerInfoText->x = x - 2;
    pointerInfoText->y = y - 2;
}

void BattleInterface::remove() {
    removeEventListener(downListener_);
    removeEventListener(upListener_);
    removeEventListener(frameListener_);
    removeEventListener(addedListener_);
    downListener_ = upListener_ = frameListener_ = addedListener_ = 0;
    // The stage can outlive the HUD, and its two listeners hold a pointer to this object, so they
    // must go before it does.
    if (listeningStage_) {
        listeningStage_->removeEventListener(leaveListener_);
        listeningStage_->removeEventListener(wheelListener_);
        listeningStage_ = nullptr;
    }
    leaveListener_ = wheelListener_ = 0;
    for (const auto& b : buttons) b->remove();
    buttons.clear();
    if (portraitHolder) portraitHolder->buttonMode = false;
    buttonMode = false;
    // From here on, button commands, the wheel and dragging find no field and do nothing.
    battleField = nullptr;
}

} // namespace q2
