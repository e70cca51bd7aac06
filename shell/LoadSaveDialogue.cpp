#include "shell/LoadSaveDialogue.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/store/LocalStore.h"
#include "platform/text/TextField.h"
#include "shell/Qavrelin2.h"
#include "shell/ScreenParts.h"

namespace q2 {

using screenParts::upper;

namespace {
constexpr int saveTitleText = 1433, loadTitleText = 1434, saveButtonText = 1439, loadButtonText = 1440,
              deleteText = 6895, cancelText = 634, newSaveText = 1442, nameTitleText = 1444, overwriteText = 1443,
              deleteQuestionText = 6896, autoSaveText = 1445, refusedText = 9515;
constexpr int maxNameChars = 40;
constexpr double panelWidth = 500, panelHeight = 340, rowHeight = 20, listTop = 50, visibleRows = 10;
} // namespace

namespace saveslots {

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

std::vector<Row> rows(const rt::LocalStore& store, bool saveMode) {
    std::vector<Row> out;
    const auto& saves = store.get("saves").elements();
    for (std::size_t i = saveMode ? 1 : 0; i < saves.size(); ++i) {
        const rt::Value& slot = saves[i];
        if (!slot.isObject()) continue;
        double time = slot.get("time").isDate() ? slot.get("time").asDate() : slot.getNumber("time", 0);
        out.push_back({int(i), slot.getString("name"), time});
    }
    std::stable_sort(out.begin(), out.end(), [](const Row& a, const Row& b) { return a.time > b.time; });
    if (saveMode) out.insert(out.begin(), Row{std::nullopt, "< " + Texts::fetch(newSaveText) + " >", 0});
    return out;
}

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
        rt::LocalStore onDisk(store.name(), std::filesystem::path(store.path()).parent_path().string());
        rt::Value kept = onDisk.get("saves");
        store.set("saves", kept.isArray() ? kept : rt::Value::array());
    }
    return status;
}
} // namespace

rt::StoreStatus write(rt::LocalStore& store, int slot, const std::string& name, double time,
                      const std::vector<std::uint8_t>& bytes) {
    return change(store, [&](rt::Value& saves) {
        rt::Value record = rt::Value::object("SaveSlot");
        record.set("name", name);
        record.set("time", rt::Value::date(time));
        record.set("save", rt::Value::byteArray(bytes));
        saves.set(std::size_t(slot), record);
    });
}

rt::StoreStatus remove(rt::LocalStore& store, int slot) {
    return change(store, [&](rt::Value& saves) {
        if (slot == 0) {
            saves.set(std::size_t(0), rt::Value());
            return;
        }
        std::vector<rt::Value> kept = saves.elements();
        if (slot < 0 || std::size_t(slot) >= kept.size()) return;
        kept.erase(kept.begin() + slot);
        saves.resize(0);
        for (auto& v : kept) saves.push(v);
    });
}

rt::StoreStatus writeAutoSave(rt::LocalStore& store, const std::vector<std::uint8_t>& bytes, double time) {
    if (bytes.empty()) return {false, "The game could not be written."};
    return write(store, 0, "[" + Texts::fetch(autoSaveText) + "]", time, bytes);
}

std::string defaultName(const std::tm& local, bool forFile) {
    using D = LoadSaveDialogue;
    return std::to_string(local.tm_year + 1900) + "-" + D::twoChars(local.tm_mon + 1) + "-" +
           D::twoChars(local.tm_mday) + " " + D::twoChars(local.tm_hour) + (forFile ? "-" : ":") +
           D::twoChars(local.tm_min) + (forFile ? ".q2s" : "");
}

} // namespace saveslots

std::string checkSave(const std::vector<std::uint8_t>& bytes, GameHost& host) {
    if (bytes.empty()) return "The saved game is empty.";
    auto offStage = std::make_shared<rt::Container>();
    GameData trial(offStage, &host, 1);
    if (trial.load(bytes)) return {};
    return trial.loadError.empty() ? "The save could not be read." : trial.loadError;
}

// --- the dialogue ---------------------------------------------------------------------------------

LoadSaveDialogue::LoadSaveDialogue(GameData* GD, Qavrelin2* mainMovie, bool save)
    : Dialogue(panelWidth, panelHeight), GD(GD), mainMovie(mainMovie) {
    x = (880 - panelWidth) / 2;
    y = (495 - panelHeight) / 2;
    checkBytes = [this](const std::vector<std::uint8_t>& bytes) { return checkSave(bytes, *this->mainMovie); };

    title_ = std::make_shared<EngineText>("", 0xFFFFFF, 14, "center", 0, 12, panelWidth, NAN, false, false, "", "bold");
    addToMask(title_);
    drawRectangle(20, listTop - 4, panelWidth - 40, rowHeight * visibleRows + 8);
    rowLayer_ = std::make_shared<rt::Container>();
    rowLayer_->x = 24;
    rowLayer_->y = listTop;
    addChild(rowLayer_);

    auto guardedCall = [](const char* where, void (LoadSaveDialogue::*f)(), LoadSaveDialogue* self) {
        return [where, f, self] { Qavrelin2::guarded(where, [&] { (self->*f)(); }); };
    };
    const double buttonsY = panelHeight - 50;
    actionButton_ = std::make_shared<Button>(5, guardedCall("save action", &LoadSaveDialogue::normalAction, this), "");
    deleteButton_ = std::make_shared<Button>(5, guardedCall("delete action", &LoadSaveDialogue::deleteAction, this),
                                             upper(deleteText));
    cancelButton_ = std::make_shared<Button>(
        5, [this] { visible = false; }, upper(cancelText));
    double bx = 28;
    for (auto& b : {actionButton_, deleteButton_, cancelButton_}) {
        b->x = bx;
        b->y = buttonsY;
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
    approve->x = 50;
    cancel->x = 192;
    approve->y = cancel->y = 86;
    nameWriter->addChild(approve);
    nameWriter->addChild(cancel);
    addChild(nameWriter);

    confirmDialogue = std::make_shared<YesNoDialogue>(false, (panelWidth - 500) / 2 + 60, 80);
    confirmDialogue->visible = false;
    addChild(confirmDialogue);

    overBlack = std::make_shared<rt::Shape>();
    overBlack->graphics.beginFill(0x000000, 0.5);
    overBlack->graphics.drawRect(-x, -y, 880, 495);
    overBlack->visible = false;
    addChild(overBlack);

    update(save);
}

LoadSaveDialogue::~LoadSaveDialogue() = default;

rt::LocalStore& LoadSaveDialogue::store() { return static_cast<GameHost*>(mainMovie)->savedData(); }

int LoadSaveDialogue::gender() const { return GD ? 0 : 1; }

std::string LoadSaveDialogue::twoChars(int n) {
    std::string s = std::to_string(n);
    if (s.size() == 1) return "0" + s;
    return s.substr(s.size() - 2);
}

void LoadSaveDialogue::update(bool saveMode) {
    save = saveMode;
    title_->setText(upper(save ? saveTitleText : loadTitleText));
    actionButton_->buttonText->setText(upper(save ? saveButtonText : loadButtonText));
    overBlack->visible = false;
    buildRows();
}

void LoadSaveDialogue::buildRows() {
    slots = saveslots::rows(store(), save);
    selectedSlot = 0;
    rowLayer_->removeChildren();
    rowTexts_.clear();
    rowBacks_.clear();
    for (std::size_t i = 0; i < slots.size() && i < std::size_t(visibleRows); ++i) {
        auto back = std::make_shared<rt::Shape>();
        back->graphics.beginFill(0xE8DCC0);
        back->graphics.drawRect(0, 0, panelWidth - 48, rowHeight);
        back->y = double(i) * rowHeight;
        const int row = int(i);
        back->addEventListener(rt::events::MOUSE_DOWN,
                               [this, row](rt::Event&) { Qavrelin2::guarded("slot", [&] { clickOnSlot(row); }); });
        auto text = std::make_shared<EngineText>(slots[i].name, 0xFFFFFF, 12, "left", 4, back->y + 2, panelWidth - 56);
        text->mouseEnabled = false;
        rowLayer_->addChild(back);
        rowLayer_->addChild(text);
        rowBacks_.push_back(back);
        rowTexts_.push_back(text);
    }
    updateSelected();
}

void LoadSaveDialogue::clickOnSlot(int row) {
    if (row < 0 || row >= int(slots.size())) return;
    selectedSlot = row;
    updateSelected();
}

void LoadSaveDialogue::updateSelected() {
    for (std::size_t i = 0; i < rowBacks_.size(); ++i) {
        bool on = int(i) == selectedSlot;
        rowBacks_[i]->alpha = on ? 1 : 0.01; // still hit by the mouse when not drawn
        rowTexts_[i]->setTextColor(on ? 0x201810 : 0xFFFFFF);
    }
}

void LoadSaveDialogue::showNameWriter(const std::string& name) {
    nameField->setText(name);
    nameField->setSelection(0, int(nameField->text().size()));
    if (auto* s = stage()) s->setFocus(nameField.get());
    nameWriter->visible = true;
}

void LoadSaveDialogue::normalAction() {
    if (overBlack->visible || slots.empty()) return;
    const auto& row = slots[std::size_t(selectedSlot)];
    if (save) {
        if (!row.slot) return showNameWriter(saveslots::defaultName(saveslots::localNow()));
        std::string name = row.name;
        confirmDialogue->setText(Texts::fetch(overwriteText, gender()));
        confirmDialogue->onApprove = [this, name] { showNameWriter(name); };
        confirmDialogue->onCancel = [] {};
        confirmDialogue->visible = true;
        return;
    }
    const auto& saves = store().get("saves").elements();
    if (std::size_t(*row.slot) >= saves.size()) return;
    handOver(saves[std::size_t(*row.slot)].get("save").asBytes());
}

void LoadSaveDialogue::handOver(const std::vector<std::uint8_t>& bytes) {
    // A bad save is refused here, before the running game or the title is torn down.
    std::string why = checkBytes(bytes);
    if (!why.empty()) {
        mainMovie->showMessage(Texts::fetch(refusedText) + "\n" + why);
        return;
    }
    overBlack->visible = true;
    // The screen change removes this dialogue; it stays alive until the call is over.
    auto self = shared_from_this();
    mainMovie->loadData = bytes;
    mainMovie->setScreen(5);
}

void LoadSaveDialogue::doSave() {
    if (!GD || slots.empty()) return;
    const auto& row = slots[std::size_t(selectedSlot)];
    int slot = row.slot ? *row.slot : saveslots::newSlotNumber(store());
    std::vector<std::uint8_t> bytes = GD->generateSave();
    rt::StoreStatus status = bytes.empty()
                                 ? rt::StoreStatus{false, "The game could not be written."}
                                 : saveslots::write(store(), slot, nameField->text(), saveslots::now(), bytes);
    afterWrite(status);
    if (!status.ok) return;
    nameWriter->visible = false;
    visible = false;
}

void LoadSaveDialogue::afterWrite(const rt::StoreStatus& status) {
    // The store's own listener has told the player of a failed flush; the rows show what is
    // on disk either way.
    buildRows();
    (void)status;
}

void LoadSaveDialogue::deleteAction() {
    if (overBlack->visible || slots.empty()) return;
    const auto& row = slots[std::size_t(selectedSlot)];
    if (!row.slot) return;
    int slot = *row.slot;
    std::string question = Texts::fetch(deleteQuestionText, gender());
    if (auto at = question.find("@slotname@"); at != std::string::npos) question.replace(at, 10, row.name);
    confirmDialogue->setText(question);
    confirmDialogue->onApprove = [this, slot] { afterWrite(saveslots::remove(store(), slot)); };
    confirmDialogue->onCancel = [] {};
    confirmDialogue->visible = true;
}

void LoadSaveDialogue::remove() {
    for (auto& b : rowBacks_) b->removeAllEventListeners();
    rowLayer_->removeChildren();
    rowBacks_.clear();
    rowTexts_.clear();
    confirmDialogue->remove();
    removeChildren();
    checkBytes = nullptr;
    GD = nullptr;
    mainMovie = nullptr;
    if (parent()) parent()->removeChild(this);
}

} // namespace q2
