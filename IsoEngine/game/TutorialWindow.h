#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/display/Container.h"

namespace q2 {

class EngineText;
class Switch;

// The white text box of a tutorial overlay: the explanation, a tick box that switches all
// tutorials off or on, its label, and the shared OK button in the lower right corner.
class TutorialWindow : public rt::Container {
public:
    // Lays the window out at (0, 0); its height follows the wrapped text.
    TutorialWindow(const std::string& text, double width, bool tutorialsOn, std::function<void()> onToggle,
                   const std::string& tickLabel, rt::DisplayObjectPtr okButton);

    double windowHeight = 0;
    std::shared_ptr<rt::Shape> background;
    std::shared_ptr<EngineText> message;
    std::shared_ptr<Switch> tickBox;
    std::shared_ptr<EngineText> label;
};

} // namespace q2
