#pragma once

#include "platform/display/Container.h"

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace rt {
struct KeyboardEvent;
class Stage;
} // namespace rt

namespace q2 {

class Button;
class EngineText;
class ImportedBitmap;
class Indicator;
class Switch;

// The modal number pad through which the player enters every amount. Each screen that
// needs one builds it once, hidden, and sets it up again for every request: min and max,
// visible, onUpdate, setValue with the start value, the prompt in info, then onDone.
// OK hands the value over only when it lies between min and max.
class Calculator : public rt::Container {
public:
    // The most the keys can enter: fourteen nines.
    static constexpr double maxValue = 99999999999999;
    static constexpr int maxDigits = 14;

    explicit Calculator(int afterComa = 1);
    ~Calculator() override;

    double value = 0;
    double min = 0;
    double max = std::numeric_limits<double>::infinity();
    int afterComa = 1;
    bool replaceValue = false; // the next digit starts a new number

    std::function<void(double)> onDone; // by OK, with an acceptable value
    std::function<void()> onUpdate; // on every change of the value, before the display

    std::shared_ptr<EngineText> info; // the prompt line above the keys
    std::shared_ptr<EngineText> leftSideText;
    std::shared_ptr<EngineText> rightSideText;
    std::shared_ptr<Indicator> indicator;
    std::shared_ptr<ImportedBitmap> outOfRangeLight;
    std::vector<std::shared_ptr<Button>> buttons; // in key order, "-1" first, "MAX" last
    std::shared_ptr<Switch> onOffSwitch;

    // A start value: the next digit replaces it.
    void setValue(double v);
    // Hides the pad and resets the callbacks, the side panels and afterComa; min, max,
    // info and value stay.
    void close();
    void increaseVal(double step);
    void pressDigit(int digit);
    void remove();

private:
    void createStageEvents();
    void stopStageEvents();
    void buttonPressed(Button& key);
    void del();
    void setIndicator();
    void keyPressed(const rt::KeyboardEvent& event);
    static void defaultFunction() {}

    void buildLayout();
    void addLabel(const char* text, double x, double y, double width);

    rt::ListenerId addedListener_ = 0, removedListener_ = 0, keyListener_ = 0;
    rt::Stage* keyStage_ = nullptr; // the stage whose keys we listen to, while on it
};

} // namespace q2
