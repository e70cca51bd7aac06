/*
 * Shows a question or notice over a dimmed stage and runs the caller's callback for the button
 * chosen. The caller sets the message and callbacks and makes the box visible; a press on the box
 * arms pressedInside_, and the button's action then runs the callback, normally hides the box,
 * drops the callbacks and disarms. The same box can thus be used again with new callbacks. After
 * remove() it has no panel, text or buttons left.
 */
#include "Interface/YesNoDialogue.h"

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {
constexpr double panelWidth = 500, panelHeight = 200;
constexpr double fieldHeight = 140;
constexpr double buttonY = 160;
} // namespace

YesNoDialogue::YesNoDialogue(bool informOnly, double x, double y) : constructedY_(y) {
    pressListener_ = addEventListener(rt::events::MOUSE_DOWN, [this](rt::Event&) { pressedInside_ = true; });

    BG = std::make_shared<rt::Shape>();
    BG->graphics.beginFill(0x000000, 0.5);
    // Drawn from the box's own origin, so it covers the stage only while the box sits at the
    // stage's corner.
    BG->graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    BG->graphics.endFill();
    addChild(BG);

    D = std::make_shared<Dialogue>(panelWidth, panelHeight);
    D->x = x;
    D->y = y;
    if (!informOnly) {
        cancelButton = std::make_shared<Button>(
            2, [this] { cancelFunction(); }, rt::toUpper(Texts::fetch(919)));
        cancelButton->x = 270;
        cancelButton->y = buttonY;
        D->addChild(cancelButton);
        approveButton = std::make_shared<Button>(
            2, [this] { approveFunction(); }, rt::toUpper(Texts::fetch(918)));
        approveButton->x = 30;
    } else {
        // The single button also goes through approveFunction(), so a notice reports its closing
        // by onApprove.
        approveButton = std::make_shared<Button>(
            2, [this] { approveFunction(); }, rt::toUpper(Texts::fetch(1181)));
        approveButton->x = 147;
    }
    approveButton->y = buttonY;
    D->addChild(approveButton);
    addChild(D);

    text = std::make_shared<EngineText>("", 0xFFFFFF, 14, "center", 10, 10, 480, fieldHeight, true, true);
    D->addToMask(text);
}

YesNoDialogue::~YesNoDialogue() {
    // Someone may still hold a button; it must not call back into a dead box.
    if (approveButton) approveButton->clickFunction = {};
    if (cancelButton) cancelButton->clickFunction = {};
}

std::shared_ptr<YesNoDialogue> YesNoDialogue::addHidden(rt::Container& parent, bool informOnly) {
    auto box = std::make_shared<YesNoDialogue>(informOnly);
    box->visible = false;
    parent.addChild(box);
    return box;
}

void YesNoDialogue::setText(const std::string& message) {
    if (!text) return;
    text->setText(message);
    const double th = text->textHeight();
    // Centres the text on 80, the middle of the field built at 10 with height 140; the 2 is the
    // field's inner margin. A text 40 high gets y 58.
    text->y = 80 - th / 2 - 2;
    if (th <= text->height() - 4) return;

    // Too tall for the field: grow the field, move the buttons under it, and swap in a
    // taller panel whose middle stays put (4 pixels below the middle of the one built).
    text->y = 20;
    // For a text 200 high the field becomes 204, the buttons go to 232, the panel is 272 high and,
    // built at 148, moves up to 148 - 64 / 2 = 116.
    text->setHeight(th + 4);
    approveButton->y = 20 + th + 12;
    if (cancelButton) cancelButton->y = approveButton->y;
    auto grown = std::make_shared<Dialogue>(panelWidth, th + 72);
    grown->x = D->x;
    grown->y = constructedY_ - (text->height() - fieldHeight) / 2;
    grown->addToMask(text);
    grown->addChild(approveButton);
    if (cancelButton) grown->addChild(cancelButton);
    // Read before the removal, so the new panel takes the old one's depth above the dimming layer.
    int at = getChildIndex(D.get());
    removeChild(D);
    D->remove();
    D = grown;
    addChildAt(D, at < 0 ? numChildren() : at);
}

void YesNoDialogue::clearFunctions() {
    onApprove = [] {};
    onCancel = [] {};
}

void YesNoDialogue::cancelFunction() {
    if (!pressedInside_) return;
    // Runs a copy, because the callback may replace onCancel or call remove() while it is still
    // executing.
    if (auto f = onCancel) f();
    visible = false;
    if (!dontRemoveFunctions) clearFunctions();
    pressedInside_ = false;
}

void YesNoDialogue::approveFunction() {
    if (!pressedInside_) return;
    // The flags are read after the callback: it may set them to ask a follow-up question.
    if (auto f = onApprove) f();
    if (!dontClose) visible = false;
    dontClose = false;
    // Callbacks set for a follow-up question are wiped here too unless dontRemoveFunctions is set.
    // Unlike dontClose, that flag stays set until the caller resets it.
    if (!dontRemoveFunctions) clearFunctions();
    pressedInside_ = false;
}

void YesNoDialogue::remove() {
    removeEventListener(pressListener_);
    removeChildren();
    if (D) D->remove();
    D.reset();
    BG.reset();
    if (approveButton) approveButton->remove();
    if (cancelButton) cancelButton->remove();
    approveButton.reset();
    cancelButton.reset();
    // Frees whatever the callbacks captured now, not when the last holder lets go of the box.
    onApprove = nullptr;
    onCancel = nullptr;
    text.reset();
    altVar.reset();
}

} // namespace q2
