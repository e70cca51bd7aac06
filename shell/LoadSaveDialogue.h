#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Interface/Dialogue.h"
#include "platform/serial/Result.h"
#include "platform/serial/Value.h"

namespace rt {
class LocalStore;
struct StoreStatus;
class TextField;
} // namespace rt

namespace q2 {

class Button;
class EngineText;
class GameData;
class GameHost;
class PickList;
class Qavrelin2;
class SaveFilePanel;
class YesNoDialogue;

// The slot list in the "savedData" store: `saves`, indexed by slot number, slot 0 the
// autosave, any index possibly a hole. A slot's record holds its name and time and names
// the store block (a file of its own) that holds its save bytes, so writing one slot does
// not rewrite all the others. Every change is flushed at once; a flush that fails puts the
// list back as it was, so what the player sees is what is on disk.
namespace saveslots {

struct Row {
    std::optional<int> slot; // none for the new-save row
    std::string name;
    double time = 0; // ms since 1970
};

// Save mode leaves the autosave out and puts the new-save row first.
std::vector<Row> rows(const rt::LocalStore& store, bool saveMode);
// Where a new manual save goes: 1 for an empty list, else one past the last index.
int newSlotNumber(const rt::LocalStore& store);
// Writes one slot and flushes; on a failed flush the list is as before.
rt::StoreStatus write(rt::LocalStore& store, int slot, const std::string& name, double time,
                      const std::vector<std::uint8_t>& bytes);
// A manual slot leaves the list (later ones move down); slot 0 is emptied in place.
rt::StoreStatus remove(rt::LocalStore& store, int slot);
// The map's autosave: slot 0 under the autosave's name. Empty bytes write nothing.
rt::StoreStatus writeAutoSave(rt::LocalStore& store, const std::vector<std::uint8_t>& bytes, double time);
// A slot's save bytes, from their own file or (older stores) from the record itself.
rt::Result<rt::Bytes> bytes(rt::LocalStore& store, int slot);
// At start: slots of older stores that hold their bytes in the record move into files of
// their own, and block files no slot names go (a save cut off between its file and the
// list, a write cut off before its rename). Only a store read from its own file, or new, is
// tidied: one taken from its backup or started empty may not name every block still wanted.
void tidy(rt::LocalStore& store);
// The default names: "2031-03-09 09:05", or for a file "2031-03-09 09-05.q2s".
std::string defaultName(const std::tm& local, bool forFile = false);
// Milliseconds since 1970 now, and the local calendar time now; tests replace them.
extern std::function<double()> now;
extern std::function<std::tm()> localNow;

} // namespace saveslots

// Save bytes read whole into a game of their own, off-screen, so a bad save is refused
// before the running game or the title is touched: the game when they are good, else why
// not. The running game stays the current one either way.
struct CheckedSave {
    std::unique_ptr<GameData> game;
    std::string why;
    CheckedSave();
    CheckedSave(CheckedSave&&) noexcept;
    ~CheckedSave();
};
CheckedSave readCheckedSave(const std::vector<std::uint8_t>& bytes, GameHost& host);
// Why save bytes cannot be loaded; empty when they can.
std::string checkSave(const std::vector<std::uint8_t>& bytes, GameHost& host);

class LoadSaveDialogue : public Dialogue {
public:
    LoadSaveDialogue(GameData* GD, Qavrelin2* mainMovie, bool save = true);
    ~LoadSaveDialogue() override;

    void update(bool save = true);
    void normalAction();
    // Export in save mode, import in load mode, through the game's own file panel.
    void fileAction();
    void deleteAction();
    void doSave();
    void clickOnSlot(int row);
    void updateSelected();
    static std::string twoChars(int n);
    void remove();

    bool save = true;
    GameData* GD;
    Qavrelin2* mainMovie;
    std::vector<saveslots::Row> slots;
    int selectedSlot = 0;
    std::shared_ptr<Dialogue> nameWriter;
    std::shared_ptr<rt::TextField> nameField;
    std::shared_ptr<YesNoDialogue> confirmDialogue;
    std::shared_ptr<SaveFilePanel> filePanel;
    rt::ShapePtr overBlack;
    // The player leader's gender in a game; 1 on the title.
    int gender() const;

private:
    void buildRows();
    void showNameWriter(const std::string& name);
    void showQuestion();
    void handOver(const std::vector<std::uint8_t>& bytes);
    rt::LocalStore& store();

    std::shared_ptr<EngineText> title_;
    std::shared_ptr<Button> actionButton_, fileButton_, deleteButton_, cancelButton_;
    std::shared_ptr<PickList> list_;
};

} // namespace q2
