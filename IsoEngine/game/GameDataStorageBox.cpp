/*
 * Shows a box with the amount of stored data when the local store reports a failure.
 * netStatusError measures the store, formats the size, builds the box, records it in
 * localStorageError and puts it on the parent's top layer. The close button takes the box out of
 * whatever container holds it.
 */
#include <cmath>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/GameHost.h"
#include "platform/display/Stage.h"
#include "platform/serial/Amf3.h"
#include "platform/store/LocalStore.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double panelWidth = 400;
constexpr double textWidth = 360;
constexpr double margin = 20;
constexpr double buttonWidth = 150, buttonHeight = 20;
// The narrow push button (146 wide with its bevel) stretched to the box's wider button.
constexpr double buttonPictureWidth = 146;
constexpr double buttonBevel = 6;

// The box holds this button through its panel, so capturing a shared pointer here would form a
// cycle and the box would never be freed.
std::shared_ptr<Button> closeButton(const std::weak_ptr<rt::Container>& box) {
    auto button = std::make_shared<Button>(
        6,
        [box] {
            // The locked pointer keeps the box alive until its removal has finished.
            auto shown = box.lock();
            if (!shown) return;
            if (auto* holder = shown->parent()) holder->removeChild(shown.get());
        },
        rt::toUpper(Texts::fetch(1181)));
    // Gives (150 + 6) / 146, about 1.07; the bevel is added because the picture's width includes
    // it.
    const double stretch = (buttonWidth + buttonBevel) / buttonPictureWidth;
    button->pressedImage->scaleX = button->releasedImage->scaleX = stretch;
    if (button->buttonText) button->buttonText->setWidth(buttonWidth);
    return button;
}

std::shared_ptr<rt::Container> storageFullBox(const std::string& size) {
    auto box = std::make_shared<rt::Container>();
    auto cover = box->make<rt::Shape>();
    cover->graphics.beginFill(0x000000, 0.5);
    cover->graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    cover->graphics.endFill();

    auto text = std::make_shared<EngineText>(Texts::replace(Texts::fetch(6894), "@amount@", size), 0xFFFFFF, 14,
                                             "center", (panelWidth - textWidth) / 2, margin, textWidth,
                                             std::numeric_limits<double>::quiet_NaN(), true, true);
    // The layout follows the height of the text: at 50 the button sits at 20 + 50 + 12 = 82 and
    // the panel is 82 + 20 + 20 = 122 high.
    const double buttonY = margin + text->height() + 12;
    const double panelHeight = buttonY + buttonHeight + margin;
    auto panel = std::make_shared<Dialogue>(panelWidth, panelHeight);
    panel->x = (rt::stageWidth - panelWidth) / 2;
    panel->y = std::round((rt::stageHeight - panelHeight) / 2);
    panel->addToMask(text);
    auto button = closeButton(box);
    button->x = (panelWidth - buttonWidth) / 2 - buttonBevel / 2;
    button->y = buttonY;
    panel->addChild(button);
    box->addChild(panel);
    return box;
}

} // namespace

// Both units round up: 1 byte gives 1 KB, and 1600000 bytes are 15.26 tenths of a megabyte, shown
// as 1.6 MB.
std::string GameData::formatStorageSize(double bytes) {
    constexpr double megabyte = 1048576;
    if (bytes < megabyte) return rt::numberToString(std::ceil(bytes / 1024)) + " KB";
    // Tenths of a megabyte, rounded up; a power of two keeps the division exact.
    return rt::numberToString(std::ceil(bytes * 10 / megabyte) / 10) + " MB";
}

// The slots' bytes sit in files of their own beside the store; they count too.
double GameData::storedBytes(const rt::LocalStore& store) {
    // If encoding fails, only the block bytes are counted.
    const auto encoded = rt::encodeAmf3(store.data());
    return (encoded ? double(encoded.value.size()) : 0) + double(store.blockBytes());
}

void GameData::netStatusError(const rt::StoreStatus& status) {
    if (status.ok) return;
    GameData* game = currentGame;
    // Without a current game and its parent there is no layer to show the box on, so the failure
    // passes silently.
    if (!game || !game->parent) return;
    auto box = storageFullBox(formatStorageSize(storedBytes(game->parent->savedData())));
    localStorageError = box;
    game->parent->topLayer().addChild(box);
}

} // namespace q2
