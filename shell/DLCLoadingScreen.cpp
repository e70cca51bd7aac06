/*
 * Builds the overlay once, hidden, and afterwards only changes its texts and visibility. Progress
 * calls pass through a test of showingError_, which showError() sets and close() clears, so
 * progress can neither replace nor hide an error. The button is given only the onClose callback;
 * the overlay goes away when the owner calls close().
 */
#include "shell/DLCLoadingScreen.h"

#include <cmath>

#include "Interface/EngineText.h"
#include "platform/display/Event.h"
#include "shell/CutOut.h"

namespace q2 {

namespace {
constexpr double stageWidth = 880, stageHeight = 495, textWidth = 640, buttonWidth = 140, buttonHeight = 30;
}

DLCLoadingScreen::DLCLoadingScreen(std::function<void()> onClose) {
    disp = std::make_shared<rt::Container>();
    disp->visible = false;
    // The cover takes the pointer, so nothing beneath is clicked while the overlay shows.
    disp->graphics.beginFill(0x000000, 0.5);
    disp->graphics.drawRect(0, 0, stageWidth, stageHeight);
    disp->graphics.endFill();
    textLine1 = std::make_shared<EngineText>("", 0xFFFFFF, 16, "center", 0, stageHeight / 2 - 30, stageWidth, NAN,
                                             false, false, "", "bold");
    // The second text is centred as a block: its left edge is (880 - 640) / 2 = 120.
    textLine2 = std::make_shared<EngineText>("", 0xFFFFFF, 13, "center", (stageWidth - textWidth) / 2,
                                             stageHeight / 2 - 2, textWidth, NAN, true, true, "", "regular");
    textLine2->setAutoSize(rt::TextFieldAutoSize::Left);
    disp->addChild(textLine1);
    disp->addChild(textLine2);

    closeButton = CutOut::hitArea((stageWidth - buttonWidth) / 2, 0, buttonWidth, buttonHeight, std::move(onClose));
    // The hit area's own drawing is replaced by a white rounded shape of the same size, so what is
    // seen matches what can be clicked.
    closeButton->graphics.clear();
    closeButton->graphics.beginFill(0xFFFFFF);
    closeButton->graphics.drawRoundRect(0, 0, buttonWidth, buttonHeight, 8, 8);
    closeButton->graphics.endFill();
    closeButtonText =
        std::make_shared<EngineText>("", 0x000000, 13, "center", 0, 0, buttonWidth, NAN, false, false, "", "bold");
    closeButtonText->centreGlyphsOn(buttonHeight / 2);
    closeButton->addChild(closeButtonText);
    // The caption must not take the pointer itself, so that clicks on it reach the button.
    closeButton->mouseChildren = false;
    closeButton->visible = false;
    disp->addChild(closeButton);
}

void DLCLoadingScreen::setCloseCaption(const std::string& caption) {
    closeButtonText->setText(caption);
    // Centring works on the glyphs of the current text, so it is repeated when the caption
    // changes.
    closeButtonText->centreGlyphsOn(buttonHeight / 2);
}

void DLCLoadingScreen::show(const std::string& line1, const std::string& line2) {
    textLine1->setText(line1);
    textLine2->setText(line2);
    disp->visible = true;
}

void DLCLoadingScreen::showProgress(const std::string& line1, const std::string& line2) {
    if (!showingError_) show(line1, line2);
}

void DLCLoadingScreen::setLine2(const std::string& line2) {
    if (!showingError_) textLine2->setText(line2);
}

void DLCLoadingScreen::hideProgress() {
    if (!showingError_) disp->visible = false;
}

void DLCLoadingScreen::showError(const std::string& line1, const std::string& text) {
    // show() is called directly and not through showProgress(), so a later error replaces the one
    // on screen.
    show(line1, text);
    showingError_ = true;
    closeButton->y = std::round(textLine2->y + textLine2->textHeight() + 16);
    closeButton->visible = true;
}

void DLCLoadingScreen::close() {
    showingError_ = false;
    closeButton->visible = false;
    disp->visible = false;
}

} // namespace q2
