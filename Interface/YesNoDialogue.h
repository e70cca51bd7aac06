#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>

#include "platform/display/Container.h"

namespace q2 {

class Button;
class Dialogue;
class EngineText;

// The modal confirmation (or message) box: a dimming layer over the stage and a 500 x 200
// panel with a message and approve and cancel buttons, or one OK button. It grows for long
// messages and never shrinks back.
class YesNoDialogue : public rt::Container {
public:
    explicit YesNoDialogue(bool informOnly = false, double x = 190, double y = 148);
    ~YesNoDialogue() override;
    // A box built hidden and put on top of `parent`, as the screens keep theirs until asked.
    static std::shared_ptr<YesNoDialogue> addHidden(rt::Container& parent, bool informOnly = false);

    rt::ShapePtr BG;
    std::shared_ptr<Dialogue> D;
    std::shared_ptr<EngineText> text;
    std::shared_ptr<Button> approveButton;
    std::shared_ptr<Button> cancelButton; // null in a message box
    std::function<void()> onApprove = [] {};
    std::function<void()> onCancel = [] {};
    bool dontClose = false; // an approve leaves the box shown (once)
    bool dontRemoveFunctions = false; // the callbacks survive a button action
    std::any altVar; // the caller's data, read back in its callbacks

    void setText(const std::string& message);
    void approveFunction();
    void cancelFunction();
    void remove();

private:
    double constructedY_;
    bool pressedInside_ = false; // a press landed on the box since the last action
    rt::ListenerId pressListener_ = 0;
    void clearFunctions();
};

using YesNoDialoguePtr = std::shared_ptr<YesNoDialogue>;

} // namespace q2
