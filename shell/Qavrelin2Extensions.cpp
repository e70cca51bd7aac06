#include "shell/Qavrelin2.h"

#include <cmath>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {
constexpr int errorTitleText = 6907, closeText = 1181;
} // namespace

using namespace screenParts;

void Qavrelin2::startExtensions() {
    extensions = std::make_unique<ExtensionHost>(build);
    extensions->runningGame = [this] { return GD ? GD->game() : nullptr; };
    extensions->onError = [this](const std::string& message) { displayDLCError(message); };
    extensions->setFullScreen = [this] { setFullScreen(); };
    extensions->setWindowMode = [this] { setWindowMode(); };
}

void Qavrelin2::displayDLCError(const std::string& text) {
    auto& overlay = *dlcLoadingScreen_;
    overlay.removeChildren();
    auto cover = overlay.make<rt::Shape>();
    cover->graphics.beginFill(0x000000, 0.5);
    cover->graphics.drawRect(0, 0, 880, 495);
    line(overlay, Texts::fetch(errorTitleText), 14, 0, 200, "center", 880);
    auto message = std::make_shared<EngineText>(text, 0xFFFFFF, 12, "center", 40, 224, 800, NAN, true, true);
    overlay.addChild(message);
    auto close = std::make_shared<Button>(
        5, [this] { closeDLCLoadingScreen(); }, upper(closeText));
    close->x = 440 - close->width() / 2;
    close->y = message->y + message->textHeight() + 12;
    overlay.addChild(close);
    overlay.visible = true;
}

void Qavrelin2::closeDLCLoadingScreen() {
    dlcLoadingScreen_->removeChildren();
    dlcLoadingScreen_->visible = false;
}

} // namespace q2
