/*
 * Builds the opening screen of a story game as a stack of backdrop, dark foreground and click
 * area, and leads from it to the travel map. The text and the button's plate are never seen as
 * such: they form the mask that decides where the foreground shows. A click switches the game's
 * mode, and remove() detaches the listener and drops the screen's parts.
 */
#include "IsoEngine/game/StoryIntroScreen.h"

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/KitSettings.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double buttonBottom = 40; // gap below the button

// The gender picks the wording of the intro text. It is that of the first person in the player's
// caravan, or 1 when there is no game, caravan or person to ask.
int leaderGender(const GameData* game) {
    if (!game || game->Caravans.empty() || !game->Caravans[0] || game->Caravans[0]->People.empty()) return 1;
    return game->Caravans[0]->People[0]->gender;
}

} // namespace

StoryIntroScreen::StoryIntroScreen(GameData* game) : GD(game) {
    addChild(std::make_shared<ImportedBitmap>("StoryStartBG.jpg"));

    // The foreground, nearly black, shows only through the text and the button plate.
    auto foreground = std::make_shared<ImportedBitmap>("InterfaceForeground.png");
    // Multipliers darken each channel by its own factor: a white pixel of 255, 255, 255 ends near
    // 26, 19, 13, a dark brown.
    foreground->colorTransform.redMultiplier = 0.1;
    foreground->colorTransform.greenMultiplier = 0.075;
    foreground->colorTransform.blueMultiplier = 0.05;
    auto shapes = std::make_shared<rt::Container>();

    const double left = (rt::stageWidth - textWidth) / 2;
    intro = std::make_shared<EngineText>(Texts::fetch(introText, leaderGender(game)), 0xFFFFFF, 17, "center", left, 0,
                                         textWidth, std::numeric_limits<double>::quiet_NaN(), true, true);
    intro->setHeight(intro->textHeight() + 4);
    // The height is known only once the text has wrapped, so y is set afterwards: a text 100 high
    // starts at 220 - 50 = 170.
    intro->y = textCentreY - intro->textHeight() / 2;
    shapes->addChild(intro);

    button = std::make_shared<rt::Container>();
    button->x = (rt::stageWidth - buttonWidth) / 2;
    button->y = rt::stageHeight - buttonBottom - buttonHeight;
    // The layer composes plate and caption on their own first, so the caption's Erase cuts into
    // the plate alone. Without it there would be no separate plate image to cut from.
    button->blendMode = rt::BlendMode::Layer;
    button->graphics.beginFill(0xFFFFFF);
    button->graphics.drawRect(0, 0, buttonWidth, buttonHeight);
    button->graphics.endFill();
    auto caption =
        std::make_shared<EngineText>(rt::toUpper(Texts::fetch(buttonText)), 0xFFFFFF, 15, "center", 0, 0, buttonWidth,
                                     std::numeric_limits<double>::quiet_NaN(), false, false, "", "bold");
    caption->centreGlyphsOn(buttonHeight / 2);
    caption->blendMode = rt::BlendMode::Erase;
    button->addChild(caption);
    shapes->addChild(button);

    addChild(foreground);
    addChild(shapes);
    foreground->setMask(shapes);

    // The button is part of the mask, so a separate rectangle with alpha 0 over the same place
    // takes the clicks. It is added last to lie on top.
    hitArea = std::make_shared<rt::Container>();
    hitArea->graphics.beginFill(0xFFFFFF, 0);
    hitArea->graphics.drawRect(button->x, button->y, buttonWidth, buttonHeight);
    hitArea->graphics.endFill();
    hitArea->buttonMode = true;
    addChild(hitArea);
    clickListener_ = hitArea->addEventListener(rt::events::CLICK, [this](rt::Event&) {
        if (KitSettings::soundFXOn) rt::Sound::play("SFXClick");
        if (GD) GD->setMode(GameData::travelMode);
    });
}

// The listener captures this screen, so it is detached before the click area is let go.
void StoryIntroScreen::remove() {
    if (hitArea) hitArea->removeEventListener(clickListener_);
    removeChildren();
    intro.reset();
    button.reset();
    hitArea.reset();
    GD = nullptr;
}

} // namespace q2
