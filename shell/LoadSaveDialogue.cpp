/*
 * Lists, writes, loads and deletes saved games, with the store work in `saveslots` and the screen
 * work in the dialogue. The store's "saves" list holds a small record for each slot, and the bytes
 * lie in a block file that the record names; slot 0 is the automatic save. Writing puts the block
 * down first, then flushes the list, then drops the block no longer named. Loading reads the bytes
 * into a trial game and passes that game on to the main movie. After a change the dialogue builds
 * its rows again, since slot numbers can shift.
 */
#include "shell/LoadSaveDialogue.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <utility>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/store/LocalStore.h"
#include "platform/text/TextField.h"
#include "shell/PickList.h"
#include "shell/Qavrelin2.h"
#include "shell/SaveFilePanel.h"
#include "shell/ScreenParts.h"

namespace q2 {

using screenParts::upper;

namespace {
constexpr int saveTitleText = 1433, loadTitleText = 1434, saveButtonText = 1439, loadButtonText = 1440,
              exportText = 1437, importText = 1438, deleteText = 6895, cancelText = 634, newSaveText = 1442,
              nameTitleText = 1444, overwriteText = 1443, deleteQuestionText = 6896, autoSaveText = 1445,
              refusedText = 9515;
constexpr int maxNameChars = 40;
constexpr double panelWidth = 640, panelHeight = 340, rowHeight = 20, listTop = 50;
constexpr int visibleRows = 10;

// The time may be stored as a date or as a plain number; a slot with neither counts as 0 and sorts
// last.
double timeOf(const rt::Value& slot) {
    return slot.get("time").isDate() ? slot.get("time").asDate() : slot.getNumber("time", 0);
}
} // namespace

namespace saveslots {

// Milliseconds since the epoch, the unit the slot times are kept in. Being a variable, the clock
// can be replaced.
std::function<double()> now = [] {
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
};
std::function<std::tm()> localNow = [] {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
};

// Each row keeps its index in the stored list, because sorting and skipping make the row's
// position differ from the slot's number.
std::vector<Row> rows(const rt::LocalStore& store, bool saveMode) {
    std::vector<Row> out;
    const rt::Value list = store.get("saves");
    const auto& saves = list.elements();
    // Saving by hand starts at index 1, so the automatic save is not offered for overwriting;
    // loading and deleting from the load list include it.
    for (std::size_t i = saveMode ? 1 : 0; i < saves.size(); ++i) {
        const rt::Value& slot = saves[i];
        // A cleared slot 0 stays in the list as an empty value and is passed over here.
        if (!slot.isObject()) continue;
        out.push_back({int(i), slot.getString("name"), timeOf(slot)});
    }
    std::stable_sort(out.begin(), out.end(), [](const Row& a, const Row& b) { return a.time > b.time; });
    // Put in after the sort, so the "new save" row stands on top in spite of its time of 0. Its
    // missing slot number is what marks it.
    if (saveMode) out.insert(out.begin(), Row{std::nullopt, "< " + Texts::fetch(newSaveText) + " >", 0});
    return out;
}

// The first hand-made save takes slot 1, leaving 0 to the automatic one. Otherwise the new slot
// goes at the end: a list of 3 entries (0 to 2) gives 3.
int newSlotNumber(const rt::LocalStore& store) {
    std::size_t n = store.get("saves").elements().size();
    return n == 0 ? 1 : int(n);
}

namespace {

// Changes the list and flushes. A flush can fail before or after its file is moved in, so
// on failure the list is read back from disk rather than assumed unchanged.
rt::StoreStatus change(rt::LocalStore& store, const std::function<void(rt::Value&)>& edit) {
    rt::Value saves = store.get("saves");
    if (!saves.isArray()) saves = rt::Value::array();
    edit(saves);
    store.set("saves", saves);
    rt::StoreStatus status = store.flush();
    if (!status.ok) {
        // A second store opened on the same name and folder reads what is really on disk, and its
        // list replaces the one in memory. Callers can then trust `saves` when they decide which
        // block to drop.
        rt::LocalStore onDisk(store.name(), std::filesystem::path(store.path()).parent_path().string());
        rt::Value kept = onDisk.get("saves");
        store.set("saves", kept.isArray() ? kept : rt::Value::array());
    }
    return status;
}

// The block holding a slot's bytes; empty for a slot of an older store that holds them inline.
std::string blockOf(const rt::Value& record) { return record.isObject() ? record.getString("file") : std::string(); }

bool referenced(const rt::LocalStore& store, const std::string& key) {
    const rt::Value list = store.get("saves");
    for (const auto& record : list.elements())
        if (!key.empty() && blockOf(record) == key) return true;
    return false;
}

// A key neither the list nor `taken` names.
std::string freshBlockKey(const rt::LocalStore& store, double time, const std::set<std::string>& taken = {}) {
    // A time of 5000 gives "slot-5000"; if that is in use, "slot-5000-2" is tried, then
    // "slot-5000-3". Two saves with the same time thus never share a block.
    const std::string base = "slot-" + std::to_string(std::int64_t(time));
    std::string key = base;
    for (int n = 2; referenced(store, key) || taken.count(key); ++n) key = base + "-" + std::to_string(n);
    return key;
}

rt::Value slotRecord(const std::string& name, double time, const std::string& key) {
    rt::Value record = rt::Value::object("SaveSlot");
    record.set("name", name);
    record.set("time", rt::Value::date(time));
    record.set("file", key);
    return record;
}

// Slots of older stores hold their bytes in the record, so every flush of the list rewrites
// them all: each moves into a file of its own, and the list is flushed once for all of them.
void moveInlineSlots(rt::LocalStore& store) {
    const rt::Value before = store.get("saves");
    const auto& saves = before.elements();
    std::vector<std::pair<std::size_t, rt::Value>> moved;
    // Keys used in this pass are not in the stored list yet, so they are remembered here; two old
    // slots with equal times would otherwise get the same file.
    std::set<std::string> keys;
    for (std::size_t i = 0; i < saves.size(); ++i) {
        const rt::Value& record = saves[i];
        if (!record.isObject() || !record.get("save").isByteArray()) continue;
        const std::string key = freshBlockKey(store, timeOf(record), keys);
        if (!store.writeBlock(key, record.get("save").asBytes()).ok) break; // the rest stay as they are
        keys.insert(key);
        // Changes are gathered with their index and applied together below, so the list is not
        // altered while it is being walked.
        moved.emplace_back(i, slotRecord(record.getString("name"), timeOf(record), key));
    }
    if (moved.empty()) return;
    // Should the flush fail, the list is as on disk and the new files go with the unnamed.
    change(store, [&](rt::Value& list) {
        for (const auto& [slot, record] : moved) list.set(slot, record);
    });
}

// After a change: the block the list no longer names goes; one it still names stays.
void dropUnlessReferenced(rt::LocalStore& store, const std::string& key) {
    if (!key.empty() && !referenced(store, key)) store.removeBlock(key);
}

} // namespace

// Replaces the slot's record or adds a new one. The old block is kept until the new list is
// flushed, so a failure on the way does not cost the player the earlier save.
rt::StoreStatus write(rt::LocalStore& store, int slot, const std::string& name, double time,
                      const std::vector<std::uint8_t>& bytes) {
    // The bytes go into a file of their own first, so the store's own flush stays small.
    const std::string key = freshBlockKey(store, time);
    rt::StoreStatus status = store.writeBlock(key, bytes);
    if (!status.ok) {
        // Clears away whatever the failed write may have left; the list has not been touched yet.
        store.removeBlock(key);
        return status;
    }
    const rt::Value list = store.get("saves");
    const auto& before = list.elements();
    // The old key has to be read before the change, which overwrites the record. A slot past the
    // end of the list has none.
    const std::string old = std::size_t(slot) < before.size() ? blockOf(before[std::size_t(slot)]) : std::string();
    status = change(store, [&](rt::Value& saves) { saves.set(std::size_t(slot), slotRecord(name, time, key)); });
    // After success the replaced block is the spare one, after failure the new one. Either stays
    // if the list still names it, as it can when a flush reports failure after its file was moved
    // in.
    dropUnlessReferenced(store, status.ok ? old : key);
    return status;
}

// Deleting moves later slots down by one, so slot numbers held from before are stale: with slots 0
// to 3, removing 2 turns the old 3 into 2. A number outside the list changes no record.
rt::StoreStatus remove(rt::LocalStore& store, int slot) {
    const rt::Value list = store.get("saves");
    const auto& before = list.elements();
    const std::string old =
        slot >= 0 && std::size_t(slot) < before.size() ? blockOf(before[std::size_t(slot)]) : std::string();
    rt::StoreStatus status = change(store, [&](rt::Value& saves) {
        // Slot 0 is emptied in place. Erasing it would shift the first hand-made save into the
        // place of the automatic one.
        if (slot == 0) {
            saves.set(std::size_t(0), rt::Value());
            return;
        }
        rt::Value::Elements kept = saves.elements();
        if (slot < 0 || std::size_t(slot) >= kept.size()) return;
        kept.erase(kept.begin() + slot);
        saves.resize(0);
        for (auto& v : kept) saves.push(v);
    });
    // Runs after a failed flush too: if the list on disk still names the block, it stays.
    dropUnlessReferenced(store, old);
    return status;
}

// Reads both forms of a slot: bytes held in the record itself, or a block file named by it.
// Failure carries a message the dialogue shows to the player.
rt::Result<rt::Bytes> bytes(rt::LocalStore& store, int slot) {
    const rt::Value list = store.get("saves");
    const auto& saves = list.elements();
    if (slot < 0 || std::size_t(slot) >= saves.size() || !saves[std::size_t(slot)].isObject())
        return rt::Result<rt::Bytes>::failure("There is no saved game in slot " + std::to_string(slot) + ".");
    const rt::Value& record = saves[std::size_t(slot)];
    if (record.get("save").isByteArray()) return rt::Result<rt::Bytes>::success(record.get("save").asBytes());
    const std::string key = blockOf(record);
    // The key comes from stored data, so its form is checked before it is used to find a file.
    if (!rt::LocalStore::validBlockKey(key)) return rt::Result<rt::Bytes>::failure("The slot names no file.");
    return store.readBlock(key);
}

// Moves old inline saves out of the list, then removes blocks that no slot names. With any other
// origin it does nothing, because the removal goes by this list and would take every block the
// list leaves out.
void tidy(rt::LocalStore& store) {
    if (store.origin() != rt::StoreOrigin::Main && store.origin() != rt::StoreOrigin::Fresh) return;
    moveInlineSlots(store);
    // Collected after the move, so the files just made are among the named ones and survive.
    std::set<std::string> named;
    const rt::Value list = store.get("saves");
    for (const auto& record : list.elements())
        if (!blockOf(record).empty()) named.insert(blockOf(record));
    store.removeBlocksExcept(named);
}

rt::StoreStatus writeAutoSave(rt::LocalStore& store, const std::vector<std::uint8_t>& bytes, double time) {
    // Refused before write() is reached, so an empty result does not replace the last good
    // automatic save.
    if (bytes.empty()) return {false, "The game could not be written."};
    return write(store, 0, "[" + Texts::fetch(autoSaveText) + "]", time, bytes);
}

// Gives "2031-03-07 09:05" for a slot and "2031-03-07 09-05.q2s" for a file, since a colon is not
// allowed in file names on some systems. The year in std::tm counts from 1900 and the month from
// 0, hence the additions.
std::string defaultName(const std::tm& local, bool forFile) {
    using D = LoadSaveDialogue;
    return std::to_string(local.tm_year + 1900) + "-" + D::twoChars(local.tm_mon + 1) + "-" +
           D::twoChars(local.tm_mday) + " " + D::twoChars(local.tm_hour) + (forFile ? "-" : ":") +
           D::twoChars(local.tm_min) + (forFile ? ".q2s" : "");
}

} // namespace saveslots

// Defined here, where GameData is a complete type, as a unique_ptr needs that to destroy its
// object.
CheckedSave::CheckedSave() = default;
CheckedSave::CheckedSave(CheckedSave&&) noexcept = default;
CheckedSave::~CheckedSave() = default;

// Loads the bytes whole into a game of its own. On success `game` is set and `why` is empty; on
// failure `game` is null and `why` says what went wrong.
CheckedSave readCheckedSave(const std::vector<std::uint8_t>& bytes, GameHost& host) {
    CheckedSave out;
    if (bytes.empty()) {
        out.why = "The saved game is empty.";
        return out;
    }
    // The trial game makes itself the current one; the running game must stay it.
    GameData* running = GameData::currentGame;
    out.game = std::make_unique<GameData>(std::make_shared<rt::Container>(), &host, 1);
    if (!out.game->load(bytes)) {
        out.why = out.game->loadError.empty() ? "The save could not be read." : out.game->loadError;
        out.game.reset();
    }
    // Comes after a refused trial game has been destroyed, so the running game is the current one
    // when the caller goes on.
    GameData::currentGame = running;
    return out;
}

// Gives only the verdict, empty for a save that loads; the trial game is discarded on return.
std::string checkSave(const std::vector<std::uint8_t>& bytes, GameHost& host) {
    return readCheckedSave(bytes, host).why;
}

// --- the dialogue ---------------------------------------------------------------------------------

LoadSaveDialogue::LoadSaveDialogue(GameData* GD, Qavrelin2* mainMovie, bool save)
    : Dialogue(panelWidth, panelHeight), GD(GD), mainMovie(mainMovie) {
    // Centres the dialogue on the 880 x 495 stage, giving x 120 and y 77.5. The cover made further
    // down is placed from these values, so they must be set first.
    x = (880 - panelWidth) / 2;
    y = (495 - panelHeight) / 2;

    title_ = std::make_shared<EngineText>("", 0xFFFFFF, 14, "center", 0, 12, panelWidth, NAN, false, false, "", "bold");
    addToMask(title_);
    list_ = PickList::framedIn(*this, listTop, visibleRows, rowHeight, [this](int row) { clickOnSlot(row); });

    // Wraps a member function so that the button runs it through Qavrelin2::guarded, under a name
    // for the action.
    auto guardedCall = [](const char* where, void (LoadSaveDialogue::*f)(), LoadSaveDialogue* self) {
        return [where, f, self] { Qavrelin2::guarded(where, [&] { (self->*f)(); }); };
    };
    const double buttonsY = panelHeight - 50;
    actionButton_ = std::make_shared<Button>(5, guardedCall("save action", &LoadSaveDialogue::normalAction, this), "");
    fileButton_ = std::make_shared<Button>(5, guardedCall("file action", &LoadSaveDialogue::fileAction, this), "");
    deleteButton_ = std::make_shared<Button>(5, guardedCall("delete action", &LoadSaveDialogue::deleteAction, this),
                                             upper(deleteText));
    cancelButton_ = std::make_shared<Button>(
        5, [this] { visible = false; }, upper(cancelText));
    double bx = 22;
    for (auto& b : {actionButton_, fileButton_, deleteButton_, cancelButton_}) {
        b->x = bx;
        b->y = buttonsY;
        // Four buttons 151 apart, at x 22, 173, 324 and 475.
        bx += 151;
        addChild(b);
    }

    nameWriter = std::make_shared<Dialogue>(360, 130);
    nameWriter->x = (panelWidth - 360) / 2;
    nameWriter->y = 90;
    nameWriter->visible = false;
    nameWriter->addToMask(std::make_shared<EngineText>(upper(nameTitleText), 0xFFFFFF, 13, "center", 0, 12, 360, NAN,
                                                       false, false, "", "bold"));
    nameWriter->drawRectangle(20, 44, 320, 24);
    nameField = std::make_shared<rt::TextField>();
    nameField->setType(rt::TextFieldType::Input);
    nameField->setMaxChars(maxNameChars);
    nameField->x = 24;
    nameField->y = 46;
    nameField->setWidth(312);
    nameField->setHeight(20);
    nameField->setTextColor(0xFFFFFF);
    nameWriter->addChild(nameField);
    auto approve = std::make_shared<Button>(
        5, [this] { Qavrelin2::guarded("save", [&] { doSave(); }); }, upper(saveButtonText));
    auto cancel = std::make_shared<Button>(
        5, [this] { nameWriter->visible = false; }, upper(cancelText));
    approve->x = 30;
    cancel->x = 186;
    approve->y = cancel->y = 86;
    nameWriter->addChild(approve);
    nameWriter->addChild(cancel);
    addChild(nameWriter);

    confirmDialogue = std::make_shared<YesNoDialogue>();
    confirmDialogue->visible = false;
    addChild(confirmDialogue);

    overBlack = std::make_shared<rt::Shape>();
    overBlack->graphics.beginFill(0x000000, 0.5);
    // Drawn in the dialogue's own coordinates, so starting at minus its position makes the cover
    // span the whole stage.
    overBlack->graphics.drawRect(-x, -y, 880, 495);
    overBlack->visible = false;
    addChild(overBlack);

    // Above the cover, which keeps the dialogue under it still while the panel is up.
    filePanel = std::make_shared<SaveFilePanel>();
    filePanel->x = (panelWidth - filePanel->dialogueWidth) / 2;
    filePanel->gender = [this] { return gender(); };
    // Reads the member, not the constructor's parameter of the same name: remove() clears the
    // member, and the callback then gives empty bytes.
    filePanel->saveBytes = [this] { return this->GD ? this->GD->generateSave() : rt::Bytes{}; };
    filePanel->onDone = [this] {
        overBlack->visible = false;
        visible = false;
    };
    filePanel->onCancel = [this] { overBlack->visible = false; };
    filePanel->onError = [this](const std::string& message) { this->mainMovie->showMessage(message); };
    filePanel->onPicked = [this](const rt::Bytes& bytes) { handOver(bytes); };
    addChild(filePanel);

    // Last, because it fills in the title, buttons, list and panel made above.
    update(save);
}

LoadSaveDialogue::~LoadSaveDialogue() = default;

rt::LocalStore& LoadSaveDialogue::store() { return static_cast<GameHost*>(mainMovie)->savedData(); }

int LoadSaveDialogue::gender() const { return GD ? 0 : 1; }

// Pads to two digits or keeps the last two: 7 gives "07", 12 gives "12", 2031 gives "31".
std::string LoadSaveDialogue::twoChars(int n) {
    std::string s = std::to_string(n);
    if (s.size() == 1) return "0" + s;
    return s.substr(s.size() - 2);
}

// Switches between saving and loading, so one dialogue serves both. It also lowers the cover and
// hides the file panel, either of which may be left from an earlier use.
void LoadSaveDialogue::update(bool saveMode) {
    save = saveMode;
    title_->setText(upper(save ? saveTitleText : loadTitleText));
    actionButton_->buttonText->setText(upper(save ? saveButtonText : loadButtonText));
    fileButton_->buttonText->setText(upper(save ? exportText : importText));
    overBlack->visible = false;
    filePanel->visible = false;
    buildRows();
}

// `slots` and the captions are filled in the same order, so a row index in the list is an index
// into `slots`. The selection returns to the top: the "new save" row when saving, the newest save
// when loading.
void LoadSaveDialogue::buildRows() {
    slots = saveslots::rows(store(), save);
    std::vector<std::string> captions;
    for (const auto& row : slots) captions.push_back(row.name);
    list_->setRows(captions);
    selectedSlot = 0;
    updateSelected();
}

void LoadSaveDialogue::clickOnSlot(int row) {
    // A visible cover means the file panel is up or a game is being handed over, so clicks beneath
    // it are ignored.
    if (overBlack->visible || row < 0 || row >= int(slots.size())) return;
    selectedSlot = row;
    updateSelected();
}

void LoadSaveDialogue::updateSelected() { list_->pick(selectedSlot); }

void LoadSaveDialogue::showNameWriter(const std::string& name) {
    nameField->setText(name);
    // The whole name is selected, so typing replaces the suggestion and confirming keeps it.
    nameField->setSelection(0, int(nameField->text().size()));
    if (auto* s = stage()) s->setFocus(nameField.get());
    nameWriter->visible = true;
}

// When saving, a new slot goes straight to the name box, while a used one first asks about
// overwriting; the writing itself waits for doSave(). When loading, the bytes are read and handed
// over at once.
void LoadSaveDialogue::normalAction() {
    if (overBlack->visible || slots.empty()) return;
    const auto& row = slots[std::size_t(selectedSlot)];
    if (save) {
        if (!row.slot) return showNameWriter(saveslots::defaultName(saveslots::localNow()));
        // Copied for the callback, which runs later, when `slots` may have been built again and
        // the reference would no longer hold.
        std::string name = row.name;
        confirmDialogue->setText(Texts::fetch(overwriteText, gender()));
        confirmDialogue->onApprove = [this, name] { showNameWriter(name); };
        confirmDialogue->onCancel = [] {};
        showQuestion();
        return;
    }
    // Rows without a slot number are made only in save mode, so the number is there to read.
    rt::Result<rt::Bytes> bytes = saveslots::bytes(store(), *row.slot);
    if (!bytes) {
        mainMovie->showMessage(Texts::fetch(refusedText) + "\n" + bytes.error);
        return;
    }
    handOver(bytes.value);
}

void LoadSaveDialogue::fileAction() {
    if (overBlack->visible) return;
    overBlack->visible = true;
    filePanel->open(save, save ? saveslots::defaultName(saveslots::localNow(), true) : std::string());
}

// The one way into a loaded game, for a slot and for a file picked in the panel alike.
void LoadSaveDialogue::handOver(const std::vector<std::uint8_t>& bytes) {
    // A bad save is refused here, before the running game or the title is torn down.
    CheckedSave checked = readCheckedSave(bytes, *mainMovie);
    if (!checked.game) {
        mainMovie->showMessage(Texts::fetch(refusedText) + "\n" + checked.why);
        return;
    }
    // From here the cover makes the list and the save, file and delete actions return at once, so
    // a second load cannot start.
    overBlack->visible = true;
    filePanel->visible = false;
    // The screen change removes this dialogue; it stays alive until the call is over.
    auto self = shared_from_this();
    // The bytes go along with the game, since a session that cannot adopt a finished game loads
    // the save stage by stage.
    mainMovie->loadData = bytes;
    // Read whole already: screen 5 takes this game over rather than reading the save again.
    mainMovie->checkedGame = std::move(checked.game);
    mainMovie->setScreen(5);
}

// Writes to the row that is still selected, under the name now in the field. Without a game there
// is nothing to write.
void LoadSaveDialogue::doSave() {
    if (!GD || slots.empty()) return;
    const auto& row = slots[std::size_t(selectedSlot)];
    // A "new save" row gets its number only now, from the list as it stands at the moment of
    // writing.
    int slot = row.slot ? *row.slot : saveslots::newSlotNumber(store());
    std::vector<std::uint8_t> bytes = GD->generateSave();
    // An empty result from the game becomes a failure here, so no slot is replaced by an empty
    // save.
    rt::StoreStatus status = bytes.empty()
                                 ? rt::StoreStatus{false, "The game could not be written."}
                                 : saveslots::write(store(), slot, nameField->text(), saveslots::now(), bytes);
    // The store's own listener has told the player of a failed flush; the rows show what is
    // on disk either way, and the dialogue stays open after a failure.
    buildRows();
    if (!status.ok) return;
    nameWriter->visible = false;
    visible = false;
}

// Asks first and deletes in the approval callback. The "new save" row has no slot and is ignored.
void LoadSaveDialogue::deleteAction() {
    if (overBlack->visible || slots.empty()) return;
    const auto& row = slots[std::size_t(selectedSlot)];
    if (!row.slot) return;
    int slot = *row.slot;
    std::string question = Texts::fetch(deleteQuestionText, gender());
    // The marker "@slotname@" is 10 characters long. A text without it is shown unchanged.
    if (auto at = question.find("@slotname@"); at != std::string::npos) question.replace(at, 10, row.name);
    confirmDialogue->setText(question);
    // The slot number is captured by value, as buildRows() replaces the row it came from.
    confirmDialogue->onApprove = [this, slot] {
        saveslots::remove(store(), slot);
        buildRows();
    };
    confirmDialogue->onCancel = [] {};
    showQuestion();
}

// Shared by the overwrite and delete questions; the text and both callbacks must be set before
// this call.
void LoadSaveDialogue::showQuestion() {
    screenParts::alignWithStage(*confirmDialogue);
    confirmDialogue->visible = true;
}

// Takes the dialogue apart for good: store() needs `mainMovie`, so saving, loading and listing
// must not be called afterwards.
void LoadSaveDialogue::remove() {
    list_->remove();
    confirmDialogue->remove();
    filePanel->remove();
    removeChildren();
    GD = nullptr;
    mainMovie = nullptr;
    // Leaving the parent comes last, because the parent may hold the last reference to this
    // dialogue.
    if (parent()) parent()->removeChild(this);
}

} // namespace q2
