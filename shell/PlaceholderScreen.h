#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Container.h"

namespace q2 {

class Button;
class Dialogue;
class EngineText;
class ScrollableArea;
class Switch;
class YesNoDialogue;

// Stands in for the shell until it exists: an outfitter's panel where a caravan is
// supplied before a crossing, built from the interface kit so its widgets can be tried
// with the mouse.
class PlaceholderScreen : public rt::Container {
public:
    PlaceholderScreen();
    void remove();

private:
    std::shared_ptr<Dialogue> panel_;
    std::shared_ptr<ScrollableArea> log_;
    std::shared_ptr<EngineText> waterText_, saltText_, statusText_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::vector<std::shared_ptr<Switch>> switches_;
    std::shared_ptr<YesNoDialogue> confirm_;
    int water_ = 40, salt_ = 12, logLines_ = 0;
    bool guards_ = true, nightMarch_ = false;

    std::shared_ptr<EngineText> printed(const std::string& text, double size, double x, double y,
                                        const std::string& align = "left", double width = -1);
    std::shared_ptr<Button> button(int style, const std::string& label, double x, double y);
    void addLog(const std::string& line);
    void showCounts();
    void askToSetOut();
};

} // namespace q2
