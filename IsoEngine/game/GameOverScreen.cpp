/*
 * Covers the stage with black and shows a title, the given text and an OK button, whose click
 * leaves the game through GameData. The game is held by a plain pointer that this screen does not
 * own. Calling remove detaches the listener, drops the parts and forgets the game.
 */
#include "IsoEngine/game/GameOverScreen.h"

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/KitSettings.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double margin = 60; // of the description from the stage's sides
constexpr double buttonBottom = 40; // gap below the button

} // namespace

GameOverScreen::GameOverScreen(GameData* game, const std::string& text) : GD(game) {
    graphics.beginFill(0x000000);
    graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    graphics.endFill();

    title = std::make_shared<EngineText>(rt::toUpper(Texts::fetch(titleText)), 0xFFFFFF, 56, "center", 0, 110,
                                         rt::stageWidth);
    addChild(title);
    // The text's height depends on how it wraps, so no number is passed here; the next line sets
    // the height from the measured text.
    description = std::make_shared<EngineText>(text, 0xFFFFFF, 16, "center", margin, 215, rt::stageWidth - 2 * margin,
                                               std::numeric_limits<double>::quiet_NaN(), true, true);
    description->setHeight(description->textHeight() + 4);
    addChild(description);

    okButton = std::make_shared<rt::Container>();
    okButton->x = (rt::stageWidth - buttonWidth) / 2;
    okButton->y = rt::stageHeight - buttonBottom - buttonHeight;
    okButton->graphics.beginFill(0xFFFFFF);
    okButton->graphics.drawRect(0, 0, buttonWidth, buttonHeight);
    okButton->graphics.endFill();
    auto caption = std::make_shared<EngineText>("OK", 0x000000, 14, "center", 0, 0, buttonWidth);
    caption->centreGlyphsOn(buttonHeight / 2);
    caption->mouseEnabled = false;
    okButton->addChild(caption);
    okButton->mouseChildren = false;
    okButton->buttonMode = true;
    // The handle is kept so that remove can detach the listener, which captures this screen.
    clickListener_ = okButton->addEventListener(rt::events::CLICK, [this](rt::Event&) {
        if (KitSettings::soundFXOn) rt::Sound::play("SFXClick");
        if (GD) GD->exitGame();
    });
    addChild(okButton);
}

// The listener must come off while okButton still exists. A second call finds no button and does
// no harm.
void GameOverScreen::remove() {
    if (okButton) okButton->removeEventListener(clickListener_);
    removeChildren();
    title.reset();
    description.reset();
    okButton.reset();
    GD = nullptr;
}

} // namespace q2
