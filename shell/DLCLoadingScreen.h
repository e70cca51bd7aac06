#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/display/Container.h"

namespace q2 {

class EngineText;

// The extension overlay of the title screen: half-black over the whole stage, a line and a
// wrapped text in its middle, and a close button while an error shows. An error stays until
// the player closes it: the loading of later entries goes on beneath it without replacing it.
class DLCLoadingScreen {
public:
    explicit DLCLoadingScreen(std::function<void()> onClose);

    rt::ContainerPtr disp;
    std::shared_ptr<EngineText> textLine1, textLine2;
    rt::ContainerPtr closeButton;
    std::shared_ptr<EngineText> closeButtonText;

    // What is loading; nothing changes while an error shows.
    void showProgress(const std::string& line1, const std::string& line2);
    void setLine2(const std::string& line2);
    // Hides the overlay unless an error shows.
    void hideProgress();
    void showError(const std::string& line1, const std::string& text);
    // Hides everything, the error too.
    void close();
    bool showingError() const { return showingError_; }
    void setCloseCaption(const std::string& caption);

private:
    void show(const std::string& line1, const std::string& line2);
    bool showingError_ = false;
};

} // namespace q2
