/*
 * Lays out 384 squares over the hue, saturation and value range of one colour record, and writes a
 * clicked colour both into the character and back into that record. update() has to run first: it
 * binds the record, part name and character, then recolours the squares and marks the one nearest
 * the current colour. Positions and click listeners are set once, at construction. The record is
 * held by raw pointer, so it must stay alive until another update() or remove() replaces it.
 */
#include "shell/ColorPicker.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/ColorFunctions.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/Switch.h"
#include "IsoEngine/entities/Character.h"
#include "platform/display/Event.h"
#include "platform/text/TextUtil.h"
#include "shell/CharacterSetupScreen.h"
#include "shell/Qavrelin2.h"

namespace q2 {

namespace {

constexpr int naturalText = 7101, closeText = 1229;
// A cell is about 93.3 by 96.25, and a block is 4 * 20 - 5 = 75 each way; the gap after the last
// square is taken off so that the block centres in its cell.
constexpr double cellWidth = ColorPicker::gridWidth / ColorPicker::hueSteps;
constexpr double cellHeight = ColorPicker::gridHeight / ColorPicker::saturationSteps;
constexpr double pitch = ColorPicker::squareWidth + ColorPicker::squareGap;
constexpr double blockWidth = ColorPicker::valueWidth * pitch - ColorPicker::squareGap;
constexpr double blockHeight = ColorPicker::valueHeight * pitch - ColorPicker::squareGap;

// Where a square stands inside the panel.
void squarePosition(int index, double& x, double& y) {
    // Reverses squareIndex(): 100 is value index 4 in cell 6, hence column 1, row 2, placed at x
    // 112.5, y 271.125. The literal 16 and 4 have to match valueWidth and valueHeight.
    int valueIndex = index % 16, cell = index / 16;
    int column = cell / ColorPicker::saturationSteps, row = cell % ColorPicker::saturationSteps;
    x = ColorPicker::gridX + column * cellWidth + (cellWidth - blockWidth) / 2 + (valueIndex % 4) * pitch;
    y = ColorPicker::gridY + row * cellHeight + (cellHeight - blockHeight) / 2 + (valueIndex / 4) * pitch;
}

int roundedIndex(double q, int last) { return std::clamp(int(std::floor(q + 0.5)), 0, last); }

struct Range {
    double low, high;
};

} // namespace

// Returning a pointer to member lets one click handler write whichever colour the part names. A
// name outside the table makes at() throw std::out_of_range.
ColorRecord Character::*colourField(const std::string& part) {
    static const std::map<std::string, ColorRecord Character::*> fields = {{"skin", &Character::skinColor},
                                                                           {"hair", &Character::hairColor},
                                                                           {"lips", &Character::lipsColor},
                                                                           {"eyes", &Character::eyesColor},
                                                                           {"eyeSockets", &Character::eyeSocketsColor},
                                                                           {"eyebrows", &Character::eyebrowsColor},
                                                                           {"beard", &Character::beardColor}};
    return fields.at(part);
}

ColorPicker::ColorPicker() {
    x = panelX;
    auto panel = std::make_shared<Dialogue>(panelWidth, 495);
    addChild(panel);
    title_ = std::make_shared<EngineText>("", 0xFFFFFF, 16, "center", 0, 12, panelWidth, NAN, false, false, "", "bold");
    panel->addToMask(title_);
    auto shadow = make<rt::Shape>();
    // Drawn first and offset by 3, so that only its right and bottom edges stand clear of the
    // ground painted over it.
    shadow->graphics.beginFill(0x000000, 0.35);
    shadow->graphics.drawRect(gridX + 3, gridY + 3, gridWidth, gridHeight);
    shadow->graphics.endFill();
    shadow->graphics.beginFill(0x231710, 0.85);
    shadow->graphics.drawRect(gridX, gridY, gridWidth, gridHeight);
    shadow->graphics.endFill();

    // Sized once, before the listeners are made: each captures its own index, which stays valid
    // until remove() empties the vector.
    squares.resize(std::size_t(hueSteps * saturationSteps * valueWidth * valueHeight));
    for (int i = 0; i < int(squares.size()); ++i) {
        auto s = make<rt::Container>();
        squarePosition(i, s->x, s->y);
        s->buttonMode = true;
        s->addEventListener(rt::events::CLICK, [this, i](rt::Event&) {
            Qavrelin2::guarded("colour picker", [&] { clickedOnSquare(i); });
        });
        squares[std::size_t(i)].disp = s;
    }
    currentSquareMark = make<rt::Shape>();
    currentSquareMark->graphics.lineStyle(2, 0xFFFFFF);
    // The outline is 20 wide and starts 2.5 outside the square, so it runs along the middle of the
    // 5-pixel gaps.
    currentSquareMark->graphics.drawRect(-2.5, -2.5, squareWidth + 5, squareWidth + 5);
    currentSquareMark->mouseEnabled = false;

    // Both callbacks do the same because switchNatural() flips its own flag and then sets the box
    // to match it.
    naturalBox_ = std::make_shared<Switch>(
        5, false, [this] { Qavrelin2::guarded("colour picker", [&] { switchNatural(); }); },
        [this] { Qavrelin2::guarded("colour picker", [&] { switchNatural(); }); }, nullptr, nullptr, 18, 18);
    naturalBox_->x = gridX;
    naturalBox_->y = 452;
    addChild(naturalBox_);
    auto caption = std::make_shared<EngineText>(rt::toUpper(Texts::fetch(naturalText)), 0xF1E2C0, 12, "left",
                                                gridX + 26, 452, NAN, NAN, false, false, "", "bold");
    addChild(caption);
    closeButton_ = std::make_shared<Button>(
        6, [this] { close(); }, rt::toUpper(Texts::fetch(closeText)));
    closeButton_->x = panelWidth - 160;
    closeButton_->y = 448;
    addChild(closeButton_);
}

void ColorPicker::update(const std::string& title, ColorPartRecord& colourRecord, const std::string& partName,
                         std::shared_ptr<Character> who, CharacterSetupScreen* setupScreen) {
    title_->setText(title);
    currentColor = &colourRecord;
    part = partName;
    character = std::move(who);
    characterSetup = setupScreen;
    // The squares come first, since this call computes the steps that the mark's position is
    // divided by.
    updateSquares();
    updateSquareMark();
}

void ColorPicker::updateSquares() {
    if (!currentColor) return;
    const ColorPartRecord& c = *currentColor;
    Range h{c.minH, c.maxH}, s{c.minS, c.maxS}, v{c.minV, c.maxV};
    if (natural) {
        // Parts not named here, such as skin and eyes, keep the record's range, so the switch
        // leaves their squares as they were.
        if (part == "hair" || part == "beard" || part == "eyebrows") h = {30, 90}, s.high = 70;
        else if (part == "lips") h.high = 30, s = {50, 90}, v = {40, 90};
        else if (part == "eyeSockets") h = {0, 30}, s = {20, 45}, v = {35, 100};
    }
    // Dividing by the number of steps leaves the upper bound out: 0 to 360 gives a step of 60 and
    // columns at 0 to 300.
    hueStep = (h.high - h.low) / hueSteps;
    saturationStep = (s.high - s.low) / saturationSteps;
    valueStep = (v.high - v.low) / (valueWidth * valueHeight);
    // Only the step sizes come from the natural range: every axis still starts at the record's
    // own minimum.
    for (int i = 0; i < hueSteps; ++i)
        for (int j = 0; j < saturationSteps; ++j)
            for (int k = 0; k < valueWidth * valueHeight; ++k) {
                Square& sq = squares[std::size_t(squareIndex(i, j, k))];
                sq.rgb =
                    ColorFunctions::hsv2rgb(c.minH + i * hueStep, c.minS + j * saturationStep, c.minV + k * valueStep);
                // Without the clear, each recolouring would pile another rectangle onto the same
                // graphics.
                sq.disp->graphics.clear();
                sq.disp->graphics.beginFill(unsigned(ColorFunctions::rgb2num(sq.rgb)));
                sq.disp->graphics.drawRect(0, 0, squareWidth, squareWidth);
                sq.disp->graphics.endFill();
            }
}

void ColorPicker::updateSquareMark() {
    if (!currentColor) return;
    const ColorPartRecord& c = *currentColor;
    // A range of no width has a step of 0; index 0 is used then instead of dividing by it.
    auto quotient = [](double value, double low, double step) { return step > 0 ? (value - low) / step : 0.0; };
    // With full ranges, hue 200, saturation 90 and value 50 give 3.33, 3.6 and 8, so column 3, row
    // 4 clamped to 3, and value 8: square 248.
    int column = roundedIndex(quotient(c.hsv.h, c.minH, hueStep), hueSteps - 1);
    int row = roundedIndex(quotient(c.hsv.s, c.minS, saturationStep), saturationSteps - 1);
    int value = roundedIndex(quotient(c.hsv.v, c.minV, valueStep), valueWidth * valueHeight - 1);
    placeMark(squareIndex(column, row, value));
}

void ColorPicker::placeMark(int index) {
    markedSquare = index;
    squarePosition(index, currentSquareMark->x, currentSquareMark->y);
}

void ColorPicker::clickedOnSquare(int index) {
    if (!currentColor || !character || index < 0 || index >= int(squares.size())) return;
    // Taken by value, so the colour stays the same through the calls below whatever happens to the
    // squares.
    const RGBColor rgb = squares[std::size_t(index)].rgb;
    character.get()->*colourField(part) = ColorRecord(rgb, 1);
    if (characterSetup) characterSetup->update();
    currentColor->hsv = ColorFunctions::rgb2hsv(rgb);
    // Uses the clicked index and not updateSquareMark(), because a black or grey square has no hue
    // to recover from its RGB and the mark could land in another column.
    placeMark(index);
}

// The chosen colour stays untouched, but the mark may move, as the same colour is measured against
// new steps.
void ColorPicker::switchNatural() {
    natural = !natural;
    if (naturalBox_) naturalBox_->setState(natural);
    updateSquares();
    updateSquareMark();
}

// Only hides the panel: the bindings stay, and update() does not make it visible again.
void ColorPicker::close() { visible = false; }

void ColorPicker::remove() {
    if (naturalBox_) naturalBox_->remove();
    if (closeButton_) closeButton_->remove();
    naturalBox_.reset();
    closeButton_.reset();
    // The listeners hold a bare this, so they are dropped before the squares are let go. With the
    // vector empty, update() must not be called again.
    for (auto& sq : squares) sq.disp->removeAllEventListeners();
    squares.clear();
    currentColor = nullptr;
    character.reset();
    characterSetup = nullptr;
    removeChildren();
    // Kept last, as the parent may hold the final reference to this picker.
    removeFromParent();
}

} // namespace q2
