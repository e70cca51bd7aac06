#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Interface/Dialogue.h"
#include "platform/serial/Result.h"
#include "platform/store/FileFolders.h"

namespace rt {
class StoreFiles;
class TextField;
} // namespace rt

namespace q2 {

class Button;
class EngineText;
class PickList;
class YesNoDialogue;

// The game's own file picker for saved-game files (".q2s"): the exports folder of the data
// folder, and one folder the player walks to, kept for the run. Exporting writes the game
// under an editable name; importing reads a picked file whole.
class SaveFilePanel : public Dialogue {
public:
    static constexpr std::size_t maxFileBytes = std::size_t(64) << 20;
    static inline const std::string extension = ".q2s";
    // <data folder>/exports
    static std::string exportsFolder();
    // The walked-to folder; the home folder until the player walks elsewhere.
    static std::string pickedFolder;

    SaveFilePanel();
    ~SaveFilePanel() override;

    // Shows the panel for an export (proposing `defaultName`) or an import.
    void open(bool exporting, const std::string& defaultName = {});
    // 0 the exports folder, 1 the walked-to folder.
    void showPlace(int place);
    void pressRow(int row);
    // Export: checks the name, asks before writing over a file, writes. Import: reads the
    // picked file and hands it on.
    void approve();
    void cancel();
    void remove();

    // The name as it will be written (".q2s" added); empty when it cannot be a file name.
    static std::string fileName(const std::string& typed);
    // Reads a saved-game file whole, refusing anything but a regular file of at most
    // maxFileBytes.
    rt::Result<rt::Bytes> readSaveFile(const std::string& path);
    rt::Status writeSaveFile(const std::string& path, const rt::Bytes& bytes);

    bool exporting = false;
    int place = 0;
    std::string folder; // shown now
    std::vector<rt::FolderEntry> entries; // by row; a folder row named ".." goes up
    std::shared_ptr<rt::TextField> nameField;
    std::shared_ptr<YesNoDialogue> confirmDialogue;
    std::shared_ptr<PickList> list;
    std::shared_ptr<rt::StoreFiles> files; // tests put a failing layer here

    std::function<rt::Bytes()> saveBytes; // what an export writes
    std::function<void(const rt::Bytes&)> onPicked; // an import's bytes
    std::function<void()> onDone; // an export was written
    std::function<void()> onCancel;
    std::function<void(const std::string&)> onError; // a message for the player
    // The gender the overwrite question is asked in.
    std::function<int()> gender = [] { return 0; };

private:
    void listFolder();
    void write(const std::string& path);
    void fail(int text, const std::string& why);

    std::shared_ptr<EngineText> title_, folderText_, nameLabel_;
    std::shared_ptr<Button> exportsButton_, otherButton_, approveButton_, cancelButton_;
    rt::ShapePtr nameFrame_;
};

} // namespace q2
