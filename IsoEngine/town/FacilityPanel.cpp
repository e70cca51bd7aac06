/*
 * Builds the frame that facility screens share and gives them helpers for labels, the sign, the
 * target strip and the two pop-up boxes. A derived panel first puts its widgets on D and then
 * calls addBoxes. Each box is reused, so a new ask or tell replaces the previous text. After
 * removePanel the game pointer is null, and player and updateBottomLine simply do nothing useful.
 */
#include "IsoEngine/town/FacilityPanel.h"

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/StatusLine.h"
#include "platform/display/Stage.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {
constexpr int exitText = 1344;
constexpr double stripHeight = 120, stripMargin = 10;
} // namespace

FacilityPanel::FacilityPanel(GameData* game) : GD(game) {
    // Must exist before the rest of the constructor, which hangs its widgets on it.
    D = std::make_shared<Dialogue>(rt::stageWidth, rt::stageHeight);
    addChild(D);
    D->drawHorizontalLine(bottomLineY);
    signHolder = D->make<rt::Container>();
    exitButton = std::make_shared<Button>(
        2, [this] { exit(); }, screenParts::upper(exitText));
    D->addChild(exitButton);
    bottomLineCapacity = text(12, "left", bottomLineX, bottomLineY + 7);
    bottomLineMoney = text(12, "left", 0, bottomLineY + 7);
    // Right-aligned in a field 300 wide, so its x is the right margin less that width.
    bottomLineDate = text(12, "right", rt::stageWidth - bottomLineX - 300, bottomLineY + 7, 300);
}

FacilityPanel::~FacilityPanel() = default;

void FacilityPanel::addBoxes() {
    ConfirmDialogue = YesNoDialogue::addHidden(*this);
    MessageDialogue = YesNoDialogue::addHidden(*this, true);
}

// The player's caravan is the first in the list, so that order must be kept. The pointer does not
// own the caravan, and it is null without a game or caravans.
Caravan* FacilityPanel::player() const {
    if (!GD || GD->Caravans.empty()) return nullptr;
    return GD->Caravans[0].get();
}

std::shared_ptr<EngineText> FacilityPanel::text(double size, const std::string& align, double x, double y, double width,
                                                bool bold) {
    auto t = std::make_shared<EngineText>("", textColour, size, align, x, y, width, NaN, false, false, "",
                                          bold ? "bold" : "regular");
    t->mouseEnabled = false; // labels never take a press meant for what lies beneath
    D->addChild(t);
    return t;
}

// A null sign just leaves the holder empty.
void FacilityPanel::setSign(rt::DisplayObjectPtr sign) {
    signHolder->removeChildren();
    if (sign) signHolder->addChild(std::move(sign));
}

std::shared_ptr<List> FacilityPanel::makeStrip(double y, List::Callback onSelect) {
    auto strip = std::make_shared<List>(List::Objects{}, rt::stageWidth - 2 * stripMargin, false, std::nullopt,
                                        std::vector<std::string>{}, std::move(onSelect), stripHeight, true, true, false,
                                        false, 0x585450, 0xFFFFFF, 5, 1.0);
    strip->x = stripMargin;
    strip->y = y;
    D->addChild(strip);
    return strip;
}

void FacilityPanel::ask(const std::string& question, std::function<void()> onApprove) {
    ConfirmDialogue->setText(question);
    ConfirmDialogue->onApprove = std::move(onApprove);
    // Replaced along with onApprove, so no handler from an earlier question stays behind.
    ConfirmDialogue->onCancel = [] {};
    ConfirmDialogue->visible = true;
}

void FacilityPanel::tell(const std::string& message) {
    MessageDialogue->setText(message);
    MessageDialogue->visible = true;
}

void FacilityPanel::updateBottomLine() {
    // The three labels are created together, so testing one covers them all.
    if (!GD || !bottomLineCapacity) return;
    StatusLine::write(*GD, *bottomLineCapacity, *bottomLineMoney, *bottomLineDate, bottomLineX,
                      rt::stageWidth - 2 * bottomLineX);
}

void FacilityPanel::exit() {
    // Hidden before the owner is told, because the panel may no longer exist once the handler has
    // run.
    visible = false;
    // The owner's handler may release the panel, and the handler with it: run a copy.
    if (auto f = onExit) f();
}

void FacilityPanel::removePanel() {
    if (exitButton) exitButton->remove();
    exitButton.reset();
    // The boxes were added to the panel itself and not to D, so they are removed separately.
    if (ConfirmDialogue) ConfirmDialogue->remove();
    if (MessageDialogue) MessageDialogue->remove();
    if (D) D->remove();
    removeChildren();
    // Dropping the handler also releases whatever it captured from the owner.
    onExit = nullptr;
    GD = nullptr;
}

} // namespace q2
