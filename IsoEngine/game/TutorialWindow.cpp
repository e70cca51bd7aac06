/*
 * Lays out a tutorial's text box from the top down: the wrapped text sets the window's height, and
 * the tick box, its label and the OK button are then placed up from the bottom edge.
 */
#include "IsoEngine/game/TutorialWindow.h"

#include <limits>

#include "Interface/EngineText.h"
#include "Interface/Switch.h"

namespace q2 {

namespace {

constexpr double margin = 20;
constexpr double footer = 80; // the tick box and the button below the text
constexpr double tickSize = 15;

} // namespace

TutorialWindow::TutorialWindow(const std::string& text, double width, bool tutorialsOn, std::function<void()> onToggle,
                               const std::string& tickLabel, rt::DisplayObjectPtr okButton) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    message =
        std::make_shared<EngineText>(text, 0x000000, 13, "left", margin, margin, width - 2 * margin, nan, true, true);
    // The field must be fitted to its text before the window's height is taken from it. A field
    // 100 high gives a window of 180 and a tick box at 142.5, below the text's end at 120.
    message->setHeight(message->textHeight() + 5);
    windowHeight = message->height() + footer;

    background = std::make_shared<rt::Shape>();
    background->graphics.beginFill(0xFFFFFF);
    background->graphics.drawRoundRect(0, 0, width, windowHeight, 20);
    background->graphics.endFill();

    // Ticking and unticking share one callback, so the receiver must work out the new state
    // itself.
    tickBox = std::make_shared<Switch>(5, tutorialsOn, onToggle, onToggle, nullptr, nullptr, tickSize, tickSize, false,
                                       nullptr, 0x000000);
    tickBox->x = margin;
    tickBox->y = windowHeight - 37.5;
    label = std::make_shared<EngineText>(tickLabel, 0x000000, 13, "left", 45, windowHeight - 39.5, 150);

    addChild(background);
    addChild(message);
    addChild(tickBox);
    addChild(label);
    // The button is optional; the footer keeps its height without it.
    if (okButton) {
        okButton->x = width - 160;
        okButton->y = windowHeight - 40;
        addChild(okButton);
    }
}

} // namespace q2
