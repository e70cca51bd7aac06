#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Interface/Dialogue.h"

namespace q2 {

class Button;
class EngineText;
class Qavrelin2;
class ScrollableArea;
class Switch;
class YesNoDialogue;

// The title's window on the extension service: the listed extensions with a tick box each,
// or the service's state in place of the list. Switches change the main object's list only;
// closing tells the service and then removes and loads, in list order.
class DLCDialogue : public Dialogue {
public:
    explicit DLCDialogue(Qavrelin2* gameRoot);
    ~DLCDialogue() override;

    Qavrelin2* gameRoot; // never owns
    // Each entry's id and enabled flag when the dialogue was opened or a new list came;
    // changes are measured against it by id, so a list that came back reordered compares right.
    std::vector<std::pair<int, bool>> storedList;
    std::vector<std::shared_ptr<Switch>> enabledBoxes; // by row
    std::shared_ptr<EngineText> errorText;
    std::shared_ptr<YesNoDialogue> warning;

    void resetDLCList();
    void update();
    void clickOnEnabledBox(std::size_t row);
    void displayError(const std::string& text);
    void close();
    void reloadDLCList();
    void remove();

private:
    void clearRows();
    std::shared_ptr<EngineText> title_;
    std::shared_ptr<ScrollableArea> list_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::vector<std::shared_ptr<EngineText>> names_;
    std::vector<std::shared_ptr<Switch>> retiredBoxes_;
};

} // namespace q2
