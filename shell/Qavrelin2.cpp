/*
 * Sets up the main object, connects it to the stores, the stage and the link handler, and takes it
 * all down again. The constructor runs in a fixed order: the message layer first, then extensions,
 * stores and the first screen, and last the listeners for the stage and for each frame. Work that
 * needs a stage waits for stageAdd(). Store failures arrive in storeStatus(), which hands them to
 * the running game or, without one, to showMessage(). remove() undoes the wiring, and the stores
 * themselves live on until destruction.
 */
#include "shell/Qavrelin2.h"

#include <cmath>
#include <exception>

#include "Data/AnimationData.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/media/Sound.h"
#include "platform/net/HttpClient.h"
#include "platform/store/LocalStore.h"
#include "platform/text/TextField.h"
#include "platform/text/TextUtil.h"
#include "shell/CharacterSetupScreen.h"
#include "shell/DLCDialogue.h"
#include "shell/DLCLoadingScreen.h"
#include "shell/GameDataSession.h"
#include "shell/IntroVideo.h"
#include "shell/LoadSaveDialogue.h"
#include "shell/ShellLog.h"
#include "shell/WebLinks.h"

namespace q2 {

namespace {

constexpr int okText = 1181, storageText = 9501, restoredText = 9502, resetText = 9503, unopenedText = 9509;

// Numbers are compared as doubles, so a stored 1.5 matches no row instead of being cut down to 1.
// Whether the language is enabled is not checked.
bool knownLanguage(const rt::Value& v) {
    if (!v.isNumber()) return false;
    for (const auto& row : GameData::languages)
        if (double(row.ind) == v.asNumber()) return true;
    return false;
}

} // namespace

Qavrelin2::Qavrelin2(SessionFactory sessions) : sessions_(std::move(sessions)) {
    if (!sessions_)
        sessions_ = [](const rt::ContainerPtr& node, GameHost& host, bool saved, const NewGameChoices& choices) {
            return std::make_unique<GameDataSession>(node, host, saved, choices);
        };
    // A link in any text reaches the desktop only when it is one of the game's own pages.
    rt::TextField::openAddress = [](const std::string& address) { WebLinks::openAddress(address); };
    // This static hook holds a pointer to this object, so the destructor clears it. The hook above
    // captures nothing and can stay.
    WebLinks::onUnopened = [this](const std::string& address) {
        showMessage(Texts::fetch(unopenedText) + "\n" + address);
    };
    // Must exist before openStores(), which may call showMessage(), and that adds its box to this
    // layer.
    topLayer_ = std::make_shared<rt::Container>();
    addChild(topLayer_);

    // The hero offered first and the first random name come from the shared generator before
    // a game seeds it, so each launch starts it from the wall clock.
    rt::SeededRandom::setSeed(std::floor(saveslots::now()));
    // English is the fallback; openStores() replaces it when a known language is stored.
    Texts::language = Texts::english;
    dlcLoadingScreen =
        std::make_unique<DLCLoadingScreen>([this] { guarded("extension overlay", [&] { closeDLCLoadingScreen(); }); });
    startExtensions();
    for (const auto& problem : AnimationData::Initiate()) logProblem(problem);
    makeFullScreenIcons();
    // Comes before setScreen(0) so that the stored language is already in force when the first
    // screen is set.
    openStores();
    setScreen(0);
    buildCredits();
    // There is no stage yet during construction, so key and full-screen listeners wait until a
    // parent on the stage takes this object in.
    addedListener_ = addEventListener(rt::events::ADDED_TO_STAGE, [this](rt::Event&) { stageAdd(); });
    frameListener_ = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event& e) { EF(&e); });
}

Qavrelin2::~Qavrelin2() { WebLinks::onUnopened = nullptr; }

void Qavrelin2::openStores() {
    savedData_ = std::make_unique<rt::LocalStore>("savedData");
    savedConfig_ = std::make_unique<rt::LocalStore>("config");
    // "config" holds the chosen language and the tutorial mark, nothing else.
    rt::Value language = savedConfig_->get("language");
    rt::Value tutorial = savedConfig_->get("displayedTutorial");
    // Both values were read beforehand because this wipes the store. Only a known language and a
    // true boolean mark are put back; a language saved as text, for example, is dropped.
    savedConfig_->clear();
    if (knownLanguage(language)) savedConfig_->set("language", language);
    if (tutorial.isBool()) savedConfig_->set("displayedTutorial", tutorial);
    // Attached before the flush below, so that a failed write there can already be reported.
    for (auto* store : {savedData_.get(), savedConfig_.get()})
        store->onStatus = [this](const rt::StoreStatus& status) { storeStatus(status); };
    // Anything but an array under "saves", including nothing at all, is replaced by an empty array
    // before tidy() works on the store.
    if (!savedData_->get("saves").isArray()) {
        savedData_->set("saves", rt::Value::array());
        flushStore(*savedData_);
    }
    saveslots::tidy(*savedData_);
    if (savedConfig_->has("language")) Texts::language = int(savedConfig_->get("language").asNumber());

    bool reset = false, restored = false;
    for (auto* store : {savedData_.get(), savedConfig_.get()}) {
        // Both flags gather the result over the two stores, so the player sees at most one box. If
        // one store was reset and the other restored, the reset message wins, while each failed
        // opening is still logged by name.
        reset = reset || store->origin() == rt::StoreOrigin::Reset;
        restored = restored || store->origin() == rt::StoreOrigin::Backup;
        if (!store->openStatus().ok) logProblem(store->name() + ": " + store->openStatus().message);
    }
    if (reset || restored) showMessage(Texts::fetch(reset ? resetText : restoredText));
}

rt::StoreStatus Qavrelin2::writeAutoSave(const std::vector<std::uint8_t>& bytes) {
    return saveslots::writeAutoSave(*savedData_, bytes, saveslots::now());
}

// An exception from the write ends here as a log entry, so a failing disk does not stop the
// start-up.
void Qavrelin2::flushStore(rt::LocalStore& store) {
    try {
        store.flush();
    } catch (const std::exception& e) {
        logProblem(store.name() + ": " + e.what());
    }
}

void Qavrelin2::storeStatus(const rt::StoreStatus& status) {
    if (status.ok) return;
    logProblem("a store could not be written: " + status.message);
    // With no game to show its storage-full box, the shell tells the player itself.
    if (GD) GD->netStatusError(status);
    else showMessage(Texts::fetch(storageText));
}

void Qavrelin2::stageAdd() {
    // The listener removes itself, so being added to a stage again does not register the key and
    // full-screen handlers twice.
    removeEventListener(addedListener_);
    addedListener_ = 0;
    stage_ = stage();
    requestAC();
    fullScreenAllowed = true;
    // The stage scales uniformly and centred into the window, as the runtime always does.
    keyListener_ = stage_->addEventListener(rt::events::KEY_DOWN,
                                            [this](rt::Event& e) { guarded("key handler", [&] { stageKeyDown(e); }); });
    fullScreenListener_ = stage_->addEventListener(rt::events::FULL_SCREEN, [this](rt::Event& e) {
        guarded("full-screen handler", [&] { updateFullScreenSymbol(&e); });
    });
    updateFullScreenSymbol();
}

void Qavrelin2::showMessage(const std::string& text) {
    auto box = std::make_shared<rt::Container>();
    auto cover = box->make<rt::Shape>();
    cover->graphics.beginFill(0x000000, 0.5);
    cover->graphics.drawRect(0, 0, 880, 495);
    auto message = std::make_shared<EngineText>(text, 0xFFFFFF, 13, "center", 20, 18, 360, NAN, true, true, "", "bold");
    message->setAutoSize(rt::TextFieldAutoSize::Left);
    // The panel takes its height from the laid-out text, plus 70 for the margins and the button. A
    // text 30 high gives a panel of 100, placed at y = (495 - 100) / 2 = 197.5, with the button at
    // 62 inside it. The fixed x of 240 centres the 400 wide panel on 880.
    double height = message->height() + 70;
    auto panel = std::make_shared<Dialogue>(400, height);
    panel->x = 240;
    panel->y = (495 - height) / 2;
    box->addChild(panel);
    panel->addToMask(message);
    // The box owns the panel, the panel owns the button and the button owns this handler. A strong
    // pointer in it would close the circle and keep the box alive after it is dismissed.
    std::weak_ptr<rt::Container> weak = box;
    auto ok = std::make_shared<Button>(
        5,
        [weak] {
            if (auto b = weak.lock()) b->removeFromParent();
        },
        rt::toUpper(Texts::fetch(okText)));
    ok->x = 125;
    ok->y = height - 38;
    panel->addChild(ok);
    topLayer_->addChild(box);
}

void Qavrelin2::clickSound() {
    if (GameData::soundFXOn) rt::Sound::play("SFXClick");
}

// The second catch takes what is not derived from std::exception, which has no message to log. The
// name in where is then the only clue to the source.
void Qavrelin2::guarded(const char* where, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        logProblem(std::string(where) + ": " + e.what());
    } catch (...) {
        logProblem(std::string(where) + ": an unknown error");
    }
}

// The running game goes first, while the rest of this object is still intact.
void Qavrelin2::remove() {
    if (GD) {
        GD->remove();
        GD.reset();
    }
    http_.reset();
    if (dlcDialogue) dlcDialogue->remove();
    dlcDialogue.reset();
    // These two listeners are registered on the stage, not on this object, so
    // removeAllEventListeners() does not reach them. stage_ is null if the object never got onto a
    // stage.
    if (stage_) {
        stage_->removeEventListener(keyListener_);
        stage_->removeEventListener(fullScreenListener_);
    }
    removeAllEventListeners();
    if (intro) intro->remove();
    intro.reset();
    if (charSetupScreen) charSetupScreen->remove();
    charSetupScreen.reset();
    theCharacter.reset();
    if (currentScreen) currentScreen->removeChildren();
    removeChildren();
    // The stores outlive this call and their callbacks point back here, so they are cut off before
    // the object leaves its parent.
    for (auto* store : {savedData_.get(), savedConfig_.get()}) store->onStatus = nullptr;
    removeFromParent();
}

} // namespace q2
