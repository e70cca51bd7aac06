#include "Interface/ImportedBitmap.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/media/Sound.h"
#include "shell/CutOut.h"
#include "shell/Qavrelin2.h"

namespace q2 {

namespace {

rt::ShapePtr cross(double size) {
    auto c = std::make_shared<rt::Shape>();
    c->graphics.lineStyle(2.5, 0xC0392B);
    c->graphics.moveTo(size * 0.6, size * 0.6);
    c->graphics.lineTo(size, size);
    c->graphics.moveTo(size, size * 0.6);
    c->graphics.lineTo(size * 0.6, size);
    return c;
}

} // namespace

void Qavrelin2::makeFullScreenIcons() {
    fullScreenOn = std::make_shared<ImportedBitmap>("FullScreenOn.png");
    fullScreenOff = std::make_shared<ImportedBitmap>("FullScreenOff.png");
    fullScreenOff->visible = false;
}

// Small and faint, clickable over a square larger than the icon, crossed while off.
rt::ContainerPtr Qavrelin2::titleIcon(const std::string& symbol, double x, double y, std::function<void()> click,
                                      rt::ShapePtr* crossOut) {
    auto hit = CutOut::hitArea(x, y, 30, 30, [click] { guarded("title switch", click); });
    auto icon = std::make_shared<ImportedBitmap>(symbol + ".png");
    icon->x = icon->y = 5;
    icon->alpha = 0.6;
    hit->addChild(icon);
    *crossOut = cross(25);
    hit->addChild(*crossOut);
    currentScreen->addChild(hit);
    return hit;
}

void Qavrelin2::clickSFXSwitch(rt::Event*) {
    GameData::soundFXOn = !GameData::soundFXOn;
    if (switchSFXCross) switchSFXCross->visible = !GameData::soundFXOn;
    clickSound();
}

void Qavrelin2::clickMusicSwitch(rt::Event*) {
    musicOn = !musicOn;
    if (switchMusicCross) switchMusicCross->visible = !musicOn;
    if (!musicOn) rt::Sound::stopMusic();
    clickSound();
}

// The runtime always scales the whole stage, letterboxed and centred, in a window and in
// full screen alike, so there is no source rectangle to set.
void Qavrelin2::setFullScreen() {
    if (stage_) stage_->setFullScreen(true);
}

void Qavrelin2::setWindowMode() {
    if (stage_) stage_->setFullScreen(false);
}

void Qavrelin2::switchFullScreen(rt::Event*) {
    if (!fullScreenAllowed || !stage_) return;
    if (stage_->fullScreen) setWindowMode();
    else setFullScreen();
    updateFullScreenSymbol();
}

void Qavrelin2::updateFullScreenSymbol(rt::Event*) {
    bool full = stage_ && stage_->fullScreen;
    fullScreenOn->visible = !full;
    fullScreenOff->visible = full;
}

// The one owner of F12; Escape is left to do nothing.
void Qavrelin2::stageKeyDown(rt::Event& event) {
    auto* key = dynamic_cast<rt::KeyboardEvent*>(&event);
    if (key && key->keyCode == rt::keys::F12 && fullScreenAllowed) switchFullScreen();
}

} // namespace q2
