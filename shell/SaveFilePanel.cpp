/*
 * Runs a panel that writes the game to a file or picks a file to read. open sets the mode and
 * calls showPlace, which chooses the folder and has listFolder fill the rows; pressRow walks into
 * folders or copies a name, and approve ends in write or in onPicked. The owner supplies the
 * save's bytes and receives results through the callback members. Failures go to onError and leave
 * the panel open for another try. entries and the list's rows share one index, so they have to be
 * filled together.
 */
#include "shell/SaveFilePanel.h"

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "platform/core/Paths.h"
#include "platform/display/Stage.h"
#include "platform/store/StoreFiles.h"
#include "platform/text/TextField.h"
#include "shell/PickList.h"
#include "shell/Qavrelin2.h"
#include "shell/ScreenParts.h"

namespace q2 {

using screenParts::upper;

namespace {
constexpr int exportTitleText = 1437, importTitleText = 1438, filterText = 1441, saveButtonText = 1439,
              loadButtonText = 1440, cancelText = 634, overwriteText = 1443, exportsText = 9530, otherFolderText = 9531,
              fileNameText = 9532, badNameText = 9533, notWrittenText = 9534, notReadText = 9535, folderText = 9536;
constexpr double panelWidth = 500, panelHeight = 340, listTop = 86, rowHeight = 20;
constexpr int visibleRows = 9;
constexpr std::size_t maxPathChars = 68; // what the line holds at 11 points

bool endsWith(const std::string& s, const std::string& tail) {
    // The length test comes first because the unsigned subtraction would wrap for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

// Static, so the folder outlives the panel and the next one opens there.
std::string SaveFilePanel::pickedFolder;

std::string SaveFilePanel::exportsFolder() { return rt::joinPath(rt::dataDir(), "exports"); }

SaveFilePanel::SaveFilePanel() : Dialogue(panelWidth, panelHeight), files(std::make_shared<rt::PosixStoreFiles>()) {
    title_ = std::make_shared<EngineText>("", 0xFFFFFF, 14, "center", 0, 10, panelWidth, NAN, false, false, "", "bold");
    addToMask(title_);
    // The button callbacks hold a bare this, so they must not run once the panel is gone.
    exportsButton_ = std::make_shared<Button>(
        5, [this] { Qavrelin2::guarded("file place", [&] { showPlace(0); }); }, upper(exportsText));
    otherButton_ = std::make_shared<Button>(
        5, [this] { Qavrelin2::guarded("file place", [&] { showPlace(1); }); }, upper(otherFolderText));
    exportsButton_->x = 28;
    otherButton_->x = 179;
    exportsButton_->y = otherButton_->y = 36;
    addChild(exportsButton_);
    addChild(otherButton_);
    folderText_ = std::make_shared<EngineText>("", 0xFFFFFF, 11, "left", 24, 64, panelWidth - 48);
    addChild(folderText_);

    list = PickList::framedIn(*this, listTop, visibleRows, rowHeight, [this](int row) { pressRow(row); });

    // The name row starts at 86 + 20 * 9 + 10 = 276 and its frame ends at 298, just above the
    // buttons at 304. One more row in the list would push it into them unless panelHeight grows
    // too.
    const double nameY = listTop + rowHeight * visibleRows + 10;
    nameLabel_ = std::make_shared<EngineText>(upper(fileNameText), 0xFFFFFF, 12, "left", 24, nameY + 2, 110);
    addToMask(nameLabel_);
    nameFrame_ = std::make_shared<rt::Shape>();
    nameFrame_->graphics.lineStyle(1, 0x000000, 0.6);
    nameFrame_->graphics.beginFill(0x000000, 0.25);
    nameFrame_->graphics.drawRect(134, nameY, panelWidth - 158, 22);
    addChild(nameFrame_);
    nameField = std::make_shared<rt::TextField>();
    nameField->setType(rt::TextFieldType::Input);
    nameField->setMaxChars(255);
    nameField->x = 137;
    nameField->y = nameY + 1;
    // Leaves the field 3 units inside the frame on both sides: the frame spans 134 to 476, the
    // field 137 to 473.
    nameField->setWidth(panelWidth - 164);
    nameField->setHeight(20);
    nameField->setTextColor(0xFFFFFF);
    addChild(nameField);

    approveButton_ = std::make_shared<Button>(
        5, [this] { Qavrelin2::guarded("file action", [&] { approve(); }); }, "");
    cancelButton_ = std::make_shared<Button>(
        5, [this] { cancel(); }, upper(cancelText));
    approveButton_->x = 28;
    cancelButton_->x = 330;
    approveButton_->y = cancelButton_->y = panelHeight - 36;
    addChild(approveButton_);
    addChild(cancelButton_);

    confirmDialogue = std::make_shared<YesNoDialogue>();
    confirmDialogue->visible = false;
    // Added last, so the question lies over the panel's other parts.
    addChild(confirmDialogue);
    visible = false;
}

SaveFilePanel::~SaveFilePanel() = default;

void SaveFilePanel::open(bool exportMode, const std::string& defaultName) {
    // Set before showPlace below, because listFolder depends on the mode.
    exporting = exportMode;
    if (pickedFolder.empty()) pickedFolder = rt::homeFolder();
    title_->setText(upper(exporting ? exportTitleText : importTitleText));
    approveButton_->buttonText->setText(upper(exporting ? saveButtonText : loadButtonText));
    nameLabel_->visible = nameFrame_->visible = nameField->visible = exporting;
    nameField->setText(defaultName);
    confirmDialogue->visible = false;
    visible = true;
    // place keeps its value between openings, so the panel returns to the folder last shown and
    // reads it afresh.
    showPlace(place);
    if (exporting) {
        // The whole proposed name is selected, so typing replaces it.
        nameField->setSelection(0, int(nameField->text().size()));
        if (auto* s = stage()) s->setFocus(nameField.get());
    }
}

void SaveFilePanel::showPlace(int which) {
    place = which;
    // pickedFolder is not touched by a visit to the exports folder, so switching back returns to
    // where the player had walked.
    folder = place == 0 ? exportsFolder() : pickedFolder;
    listFolder();
}

void SaveFilePanel::listFolder() {
    entries.clear();
    std::vector<std::string> captions;
    // A folder that is its own parent is the root and gets no row for going up.
    if (place == 1 && rt::parentFolder(folder) != folder) {
        entries.push_back({"..", true});
        captions.push_back("..");
    }
    // The exports folder is made by the first export; until then it is simply empty.
    if (place == 1 || files->exists(folder)) {
        rt::Result<std::vector<rt::FolderEntry>> found = rt::listFolder(folder);
        // There is no return here: the path line, the buttons and the row for going up are
        // refreshed even when the folder cannot be read.
        if (!found) fail(folderText, found.error);
        for (const auto& entry : found.value) {
            // The exports folder is shown flat, without its subfolders. The extension test below
            // is exact, so a name ending in ".Q2S" is left out.
            if (entry.folder && place == 0) continue;
            if (!entry.folder && !endsWith(entry.name, extension)) continue;
            entries.push_back(entry);
            captions.push_back(entry.folder ? entry.name + "/" : entry.name);
        }
    }
    // The end of a long path says most about where it is.
    std::string where = Texts::fetch(filterText) + " (*" + extension + "): ";
    // If the lead-in takes 18 of the 68 characters, 50 remain; a path of 60 is then shown as "..."
    // and its last 47 characters.
    const std::size_t room = where.size() < maxPathChars ? maxPathChars - where.size() : 0;
    where += folder.size() <= room ? folder : "..." + folder.substr(folder.size() - room + 3);
    folderText_->setText(where);
    exportsButton_->alpha = place == 0 ? 0.55 : 1;
    otherButton_->alpha = place == 1 ? 0.55 : 1;
    list->setRows(captions);
    if (!exporting) return;
    // A file picked in the list is the name written over.
    list->pick(-1);
}

void SaveFilePanel::pressRow(int row) {
    // The sign is checked before the cast, which would turn -1 into a huge index.
    if (row < 0 || std::size_t(row) >= entries.size()) return;
    const rt::FolderEntry& entry = entries[std::size_t(row)];
    if (entry.folder) {
        const std::string next = entry.name == ".." ? rt::parentFolder(folder) : rt::joinPath(folder, entry.name);
        // Listed once as a trial: if the folder cannot be read, pickedFolder and the rows stay as
        // they are.
        rt::Result<std::vector<rt::FolderEntry>> found = rt::listFolder(next);
        if (!found) return fail(folderText, found.error);
        pickedFolder = next;
        // Refills entries, so the reference held in entry is no longer valid after this call.
        return showPlace(1);
    }
    // For an import a pressed file changes nothing here; approve reads the choice from
    // list->picked.
    if (exporting) nameField->setText(entry.name);
}

std::string SaveFilePanel::fileName(const std::string& typed) {
    // "slot1" becomes "slot1.q2s", while "slot1.q2s" stays as it is. Empty input becomes the bare
    // extension, which the next test rejects.
    std::string name = endsWith(typed, extension) ? typed : typed + extension;
    // A name that is only the extension, or hidden, would not show in the list.
    if (name.size() == extension.size() || name[0] == '.' || !rt::isPlainFileName(name)) return {};
    return name;
}

void SaveFilePanel::approve() {
    // While the overwrite question is open, a further press is ignored until it is answered.
    if (confirmDialogue->visible) return;
    if (!exporting) {
        const int row = list->picked;
        // Nothing picked, or a folder picked, is passed over without a message.
        if (row < 0 || std::size_t(row) >= entries.size() || entries[std::size_t(row)].folder) return;
        rt::Result<rt::Bytes> bytes = readSaveFile(rt::joinPath(folder, entries[std::size_t(row)].name));
        if (!bytes) return fail(notReadText, bytes.error);
        // Handing over leaves the game, which removes this panel and its callbacks meanwhile.
        if (auto picked = onPicked) picked(bytes.value);
        return;
    }
    const std::string name = fileName(nameField->text());
    if (name.empty()) return fail(badNameText, {});
    const std::string path = rt::joinPath(folder, name);
    if (!files->exists(path)) return write(path);
    confirmDialogue->setText(Texts::fetch(overwriteText, gender()));
    // The path is captured by value because the answer comes after this call has returned, and the
    // name field may have changed by then.
    confirmDialogue->onApprove = [this, path] { Qavrelin2::guarded("file write", [&] { write(path); }); };
    confirmDialogue->onCancel = [] {};
    screenParts::alignWithStage(*confirmDialogue);
    confirmDialogue->visible = true;
}

void SaveFilePanel::write(const std::string& path) {
    rt::Bytes bytes = saveBytes ? saveBytes() : rt::Bytes{};
    // No bytes counts as a failure, so an existing save is not replaced by an empty file; an unset
    // saveBytes ends here too.
    if (bytes.empty()) return fail(notWrittenText, "the game could not be put into a save");
    if (rt::Status s = writeSaveFile(path, bytes); !s) return fail(notWrittenText, s.error);
    visible = false;
    // Called through a copy because the owner may call remove() from inside it, which clears
    // onDone while it is running.
    if (auto done = onDone) done();
}

rt::Status SaveFilePanel::writeSaveFile(const std::string& path, const rt::Bytes& bytes) {
    // The exports folder may not exist before the first export, so the folder is made before the
    // file.
    if (rt::Status s = files->makeDirs(rt::parentFolder(path)); !s) return s;
    return rt::writeFileAtomically(*files, path, bytes);
}

rt::Result<rt::Bytes> SaveFilePanel::readSaveFile(const std::string& path) { return files->read(path, maxFileBytes); }

void SaveFilePanel::fail(int text, const std::string& why) {
    // The reason goes on a second line when there is one; with no onError set the message is
    // dropped.
    if (auto tell = onError) tell(why.empty() ? Texts::fetch(text) : Texts::fetch(text) + "\n" + why);
}

void SaveFilePanel::cancel() {
    visible = false;
    confirmDialogue->visible = false;
    if (auto cancelled = onCancel) cancelled();
}

void SaveFilePanel::remove() {
    list->remove();
    confirmDialogue->remove();
    // Clearing the callbacks releases whatever they captured from the owner.
    saveBytes = nullptr;
    onPicked = nullptr;
    onDone = nullptr;
    onCancel = nullptr;
    onError = nullptr;
    gender = nullptr;
    removeChildren();
    // Leaving the parent may drop the last reference to the panel, so nothing may follow this
    // step.
    if (parent()) parent()->removeChild(this);
}

} // namespace q2
