#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/Container.h"
#include "shell/ColorPicker.h"

namespace q2 {

class Character;
class EngineText;

// The first screen of a new game: the hero's name, gender, base attributes from a pool of
// points, portrait parts and colours. It edits one character in place.
class CharacterSetupScreen : public rt::Container {
public:
    static constexpr int maxBristleGrades = 7;
    static constexpr int attributeMax = 10, attributeMin = 1, pointsTotal = 20;
    static const std::vector<std::string> partsOrder; // the 13 face parts
    static const std::vector<int> namesOrder; // their captions, then the stubble's
    static const std::vector<int> buttonsOrder; // selector rows -> index into namesOrder
    static const std::vector<std::string> colorsOrder;
    static const std::vector<int> colorNames;

    struct PartRecord {
        std::vector<int> available;
        int currentInd = 0;
        double desired = 0;
        std::optional<double> temporary;
    };

    explicit CharacterSetupScreen(std::shared_ptr<Character> setCharacter = nullptr);

    std::shared_ptr<Character> theCharacter;
    int availablePoints = 0;
    std::map<std::string, PartRecord> parts;
    std::map<std::string, ColorPartRecord> colors;
    int bristleGrade = 0;
    std::shared_ptr<ColorPicker> colorPicker;
    std::function<void()> onDone, onCancel;

    void init();
    void update();

    // The controls. Attributes: 0 physical, 1 agility, 2 accuracy, 3 intelligence.
    void decreaseAttribute(int attribute);
    void increaseAttribute(int attribute);
    void randomAttributes();
    void randomName();
    void clickRadio(int gender);
    // A selector row (0 to 13) stepped by -1 or +1.
    void stepSelector(int row, int step);
    void clickColorBox(const std::string& part);
    void newLook();
    void done();
    void cancel();
    void openHelp();
    void remove();

    double attribute(int attribute) const;
    std::shared_ptr<EngineText> nameField;

private:
    void build();
    void setAttribute(int attribute, double value);

    rt::ContainerPtr portraitHolder_;
    std::vector<std::shared_ptr<EngineText>> attributeValues_, selectorValues_;
    std::shared_ptr<EngineText> poolValue_;
    rt::ShapePtr femaleDot_, maleDot_;
};

} // namespace q2
