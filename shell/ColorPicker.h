#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Interface/ColorRecord.h"
#include "Interface/HSVColor.h"
#include "Interface/RGBColor.h"
#include "platform/display/Container.h"

namespace q2 {

class Button;
class Character;
class CharacterSetupScreen;
class EngineText;
class Switch;

// The character's field of a colour part: "skin" is skinColor, and so on.
ColorRecord Character::*colourField(const std::string& part);

// One colour part of the hero creation screen: the colour as HSV, its hue and saturation
// at set-up, the range the picker offers, the caption and the clickable box.
struct ColorPartRecord {
    HSVColor hsv;
    double defaultH = 0, defaultS = 0;
    double minH = 0, maxH = 360, minS = 0, maxS = 100, minV = 0, maxV = 100;
    std::shared_ptr<EngineText> caption;
    rt::ShapePtr box;
};

// The swatch grid for one of the hero's colours: 6 hue columns by 4 saturation rows of
// cells, each a block of 4 x 4 value squares. A pick goes straight into the character.
class ColorPicker : public rt::Container {
public:
    static constexpr int hueSteps = 6, saturationSteps = 4, valueWidth = 4, valueHeight = 4;
    static constexpr double squareWidth = 15, squareGap = 5;
    static constexpr double gridWidth = 560, gridHeight = 385;
    static constexpr double gridX = 10, gridY = 48; // inside the panel
    static constexpr double panelX = 300, panelWidth = 580;

    // A swatch is a container so that a click on it targets it: shapes never take clicks.
    struct Square {
        RGBColor rgb;
        rt::ContainerPtr disp;
    };

    ColorPicker();

    void update(const std::string& title, ColorPartRecord& colourRecord, const std::string& part,
                std::shared_ptr<Character> character, CharacterSetupScreen* setupScreen = nullptr);
    void switchNatural();
    // A click on the square of hue column i, saturation row j and value index 4 y + x.
    void clickedOnSquare(int index);
    void close();
    void remove();

    // Square index of a column, row and value index.
    static int squareIndex(int column, int row, int valueIndex) {
        return (column * saturationSteps + row) * valueWidth * valueHeight + valueIndex;
    }

    ColorPartRecord* currentColor = nullptr;
    std::string part;
    std::shared_ptr<Character> character;
    CharacterSetupScreen* characterSetup = nullptr;
    bool natural = false;
    double hueStep = 0, saturationStep = 0, valueStep = 0;
    std::vector<Square> squares; // 384, by squareIndex
    rt::ShapePtr currentSquareMark;
    int markedSquare = 0;

    void updateSquares();
    void updateSquareMark();

private:
    void placeMark(int index);

    std::shared_ptr<EngineText> title_;
    std::shared_ptr<Switch> naturalBox_;
    std::shared_ptr<Button> closeButton_;
};

} // namespace q2
