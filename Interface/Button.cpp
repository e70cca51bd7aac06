/*
 * Shows one of two pictures and turns pointer events into callbacks. The constructor chooses the
 * pictures, puts the label over them and adds listeners that lead to pressed(), released() and
 * mOut(). Whether pressedImage is visible doubles as the held-down state: pressed() sets it,
 * mOut() clears it, and released() clicks only while it is set. A callback may call remove(), so
 * the code that runs after one must expect the pictures to be gone.
 */
#include "Interface/Button.h"

#include <array>

#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/KitSettings.h"
#include "platform/display/Event.h"
#include "platform/media/Sound.h"

namespace q2 {

namespace {

constexpr unsigned darkLabel = 0x443311;
constexpr unsigned lightLabel = 0xF0ECE8;

// The index is the style minus 2, so the entries must stay in style order. The fields are colour,
// font size, x, y, width and height.
const std::array<Button::LabelBox, 9> labelBoxes = {{
    {darkLabel, 13, 3, 3, 200, 20}, // 2
    {0x282420, 12, 1, 2, 34, 20}, // 3
    {lightLabel, 12, 1, 2, 34, 20}, // 4
    {lightLabel, 12, 1, 2, 142, 20}, // 5
    {darkLabel, 13, 3, 3, 140, 20}, // 6
    {darkLabel, 12, 0, 0, 15, 15}, // 7
    {darkLabel, 14, 0, 2.5, 23, 20}, // 8
    {darkLabel, 13, 3, 3, 120, 20}, // 9
    {darkLabel, 13, 3, 3, 100, 20}, // 10
}};

struct Pictures {
    // The released picture comes first, and the brace lists in stylePictures rely on that order.
    std::string released, pressed;
    double widthScale = 1;
};

Pictures stylePictures(int style) {
    switch (style) {
    case 7: return {"Button15x15Up.png", "Button15x15Down.png"};
    // Style 8 is drawn with the switch pictures, the other way round.
    case 8: return {"InterfaceSwitch2Down.png", "InterfaceSwitch2Up.png"};
    // Styles 9 and 10 squeeze the pictures of style 6. Their label boxes shrink to match: 140 *
    // 0.86 is about 120 and 140 * 0.71 about 100.
    case 9: return {"InterfaceButton6Up.png", "InterfaceButton6Down.png", 0.86};
    case 10: return {"InterfaceButton6Up.png", "InterfaceButton6Down.png", 0.71};
    default: {
        std::string base = "InterfaceButton" + std::to_string(style);
        return {base + "Up.png", base + "Down.png"};
    }
    }
}

} // namespace

const Button::LabelBox* Button::labelBox(int style) {
    // Guards the index below: style 2 reads entry 0 and style 10 reads entry 8, the last.
    if (style < 2 || style > 10) return nullptr;
    return &labelBoxes[static_cast<std::size_t>(style - 2)];
}

Button::Button(int style, Function clickFunction, ButtonLabel label, rt::DisplayObjectPtr pressed,
               rt::DisplayObjectPtr released, bool onClick)
    : onClick(onClick) {
    // Custom pictures count only as a pair; if just one is given, it is ignored and the style's
    // pictures are used.
    if (pressed && released) {
        pressedImage = std::move(pressed);
        releasedImage = std::move(released);
    } else {
        Pictures p = stylePictures(style);
        pressedImage = std::make_shared<ImportedBitmap>(p.pressed);
        releasedImage = std::make_shared<ImportedBitmap>(p.released);
        pressedImage->scaleX = releasedImage->scaleX = p.widthScale;
    }
    // The parameter hides the member of the same name, hence the explicit this->.
    this->clickFunction = std::move(clickFunction);
    addChild(pressedImage);
    addChild(releasedImage);
    pressedImage->visible = false;

    if (!label.empty()) {
        // A style without a label box has no place for a label; it goes to the corner.
        const LabelBox* box = labelBox(style);
        LabelBox none{darkLabel, 12, 0, 0, 0, 0};
        const LabelBox& b = box ? *box : none;
        labelHolder = std::make_shared<rt::Container>();
        labelHolder->mouseEnabled = false;
        labelHolder->mouseChildren = false;
        if (label.isText && box) {
            buttonText =
                std::make_shared<EngineText>(label.text, b.colour, b.size, "center", b.x, b.y, b.width, b.height);
            buttonText->centreGlyphsOn(b.y + b.height / 2);
            labelHolder->addChild(buttonText);
        } else if (label.isText) {
            buttonText = std::make_shared<EngineText>(label.text, b.colour, b.size, "left");
            labelHolder->addChild(buttonText);
        } else {
            // The object's own origin goes to the middle of the box, at (7.5, 7.5) for style 7, so
            // it looks centred only if it is drawn around its origin.
            label.object->x = b.x + b.width / 2;
            label.object->y = b.y + b.height / 2;
            labelHolder->addChild(label.object);
        }
        addChild(labelHolder);
    }

    buttonMode = true;
    downListener_ = addEventListener(rt::events::MOUSE_DOWN, [this](rt::Event& e) { this->pressed(&e); });
    upListener_ = addEventListener(rt::events::MOUSE_UP, [this](rt::Event& e) { this->released(&e); });
    outListener_ = addEventListener(rt::events::MOUSE_OUT, [this](rt::Event& e) { mOut(&e); });
}

Button::~Button() = default;

void Button::pressed(rt::Event*) {
    if (KitSettings::soundFXOn) rt::Sound::play("SFXClick");
    if (pressedImage) pressedImage->visible = true;
    if (releasedImage) releasedImage->visible = false;
    downFunction(*this);
    // onClick is read after downFunction has run. If that callback removed the button, onClick is
    // false by now and no click follows.
    if (onClick) clickFunction(*this);
}

void Button::released(rt::Event*) {
    // If the pointer left after the press, mOut() has hidden pressedImage, so letting go does not
    // click. Fire-on-press buttons have already clicked.
    if (!onClick && pressedImage && pressedImage->visible) clickFunction(*this);
    mOut();
}

void Button::mOut(rt::Event*) {
    // A click callback may have removed the button already.
    if (!releasedImage) return;
    releasedImage->visible = true;
    pressedImage->visible = false;
    outFunction(*this);
}

// This can run inside one of the button's own callbacks, since ControlFunction executes a copy
// that clearing the fields does not destroy.
void Button::remove() {
    buttonMode = false;
    removeEventListener(downListener_);
    removeEventListener(upListener_);
    removeEventListener(outListener_);
    removeChildren();
    pressedImage.reset();
    releasedImage.reset();
    clickFunction = {};
    downFunction = {};
    outFunction = {};
    buttonText.reset();
    labelHolder.reset();
    onClick = false;
}

} // namespace q2
