#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/GameHost.h"
#include "platform/display/Container.h"
#include "platform/serial/Value.h"
#include "shell/DLCListReply.h"
#include "shell/DLCModuleLoader.h"
#include "shell/ExtensionHost.h"
#include "shell/GameSession.h"

namespace rt {
class HttpClient;
struct HttpReply;
class LocalStore;
class Stage;
struct Event;
struct StoreStatus;
} // namespace rt

namespace q2 {

class CharacterSetupScreen;
class Character;
class DLCDialogue;
class DLCLoadingScreen;
class EngineText;
class IntroVideo;
class LoadSaveDialogue;
struct LanguageEntry;
class ScrollableArea;
class Switch;

// The main object: lives for the whole run, opens the two stores, shows one shell screen at
// a time, holds the running game and drives it frame by frame (staged loading, the
// countdown to a new game, the credits roll, the end of the intro clip). Construction,
// stores and the host side are in Qavrelin2.cpp; the screens, the language choice, the
// credits, the frame handler and the display switches each have their own source.
class Qavrelin2 : public rt::Container, public GameHost {
public:
    static constexpr const char* version = "1.0.6";
    static constexpr int build = 205;
    // The game's music switch: the shell's cross and the game read one flag.
    static inline bool& musicOn = GameData::musicOn;

    // Stores live in rt::dataDir(); games come from `sessions` (a stand-in when empty).
    explicit Qavrelin2(SessionFactory sessions = {});
    ~Qavrelin2() override;

    // --- GameHost ---------------------------------------------------------------------
    int buildNumber() const override { return build; }
    rt::Container& topLayer() override { return *topLayer_; }
    rt::LocalStore& savedData() override { return *savedData_; }
    rt::LocalStore& config() override { return *savedConfig_; }
    rt::StoreStatus writeAutoSave(const std::vector<std::uint8_t>& bytes) override;

    // --- screens (Qavrelin2Screens.cpp) ---------------------------------------------------
    void setScreen(int n) override;
    int screenNumber() const { return screenNumber_; }
    rt::ContainerPtr currentScreen;

    // --- the running game --------------------------------------------------------------------
    std::unique_ptr<GameSession> GD;
    std::optional<rt::Bytes> loadData; // set by the load dialogue before screen 5
    // The game the load dialogue read whole from loadData to check it; screen 5 takes it
    // over instead of reading the save again, where the session can.
    std::unique_ptr<GameData> checkedGame;
    int countdown = 0; // frames left before screen 4

    // --- a new game (Qavrelin2NewGame.cpp) ----------------------------------------------------
    // The choices live for the run and are not stored.
    int setToMode = 1; // 1 story mode, 2 free play
    int mainScreenDifficulty = 1; // 1 or 2, kept from game to game
    bool setAutoSave = false;
    bool showTutorial = false; // set on every entry of the options
    std::shared_ptr<Character> theCharacter; // the hero made on screen 6
    std::shared_ptr<CharacterSetupScreen> charSetupScreen; // kept while screens 6 and 7 alternate
    struct Radio {
        rt::ContainerPtr disp;
        rt::ShapePtr circle;
    };
    std::vector<Radio> radios; // difficulty 1 and 2, story mode, free play
    void pressDifficulty(int radio);
    void switchAutoSave();
    void switchShowTutorial();
    // Builds the new world and starts it in mode 9 (story) or 1 (free play).
    void startNewGame(int mode = 1);

    // --- the per-frame handler (Qavrelin2Frame.cpp) ---------------------------------------------
    void EF(rt::Event* event = nullptr);

    // --- language choice (Qavrelin2Language.cpp) ---------------------------------------------------
    struct LanguageButton {
        rt::ContainerPtr disp;
        std::shared_ptr<EngineText> txt;
        rt::ContainerPtr inverse;
        std::shared_ptr<EngineText> inverseText;
        rt::DisplayObjectPtr flag;
        rt::ContainerPtr hit;
        int ind = 0;
    };
    void updateLanguageArea(bool showAll = false);
    void pressLanguage(int ind);
    void switchLanguageChackbox();
    std::shared_ptr<ScrollableArea> languagesArea;
    std::shared_ptr<Switch> languageCheckbox;
    std::vector<LanguageButton> buttonsArray;

    // --- credits (Qavrelin2Credits.cpp) -------------------------------------------------------
    std::shared_ptr<EngineText> creditsTextLeft, creditsTextRight, creditsTextCenter;
    bool creditsMoving = false;
    int creditsPauseCounter = 0;
    rt::ShapePtr creditsFadingScreen;

    // --- title switches and full screen (Qavrelin2Display.cpp) -------------------------------------
    void clickSFXSwitch(rt::Event* event = nullptr);
    void clickMusicSwitch(rt::Event* event = nullptr);
    void switchFullScreen(rt::Event* event = nullptr);
    void setFullScreen();
    void setWindowMode();
    void updateFullScreenSymbol(rt::Event* event = nullptr);
    void stageKeyDown(rt::Event& event);
    rt::ShapePtr switchSFXCross, switchMusicCross;
    rt::DisplayObjectPtr fullScreenOn, fullScreenOff;
    bool fullScreenAllowed = false;

    // The intro clip while screen 11 shows it.
    std::shared_ptr<IntroVideo> intro;
    // The extension service's session token; none until the page stand-in gives it.
    std::optional<std::string> ac;

    // --- extensions (Qavrelin2Extensions.cpp) ---------------------------------------------
    // The loaded modules, their hooks and their layers over the content tables.
    std::unique_ptr<ExtensionHost> extensions;

    // Shows a box with a message and an OK button above everything.
    void showMessage(const std::string& text);
    // The click sound, when sound effects are on.
    static void clickSound();
    // Runs a handler of ours; an error escaping it is logged and the game goes on.
    static void guarded(const char* where, const std::function<void()>& handler);

    // Tears down the screen, the listeners and the stores' listeners.
    void remove();

    // --- the extension service, the load queue and the overlay (Qavrelin2Service.cpp) -------
    // 1 until the token comes, 2 while the list is fetched, 0 once read, 3 when it could not
    // be, the digit of an error reply, 6 after an HTTP status other than 200 and 304.
    int dlcError = 1;
    std::vector<DLCListEntry> DLCList; // the last list reply's, in its order
    // The extension id of each loaded module, in load order: read from the game's own
    // `loadedDLC`, the one list of what is loaded.
    std::vector<int> loadedDLCIds() const;
    // The id of the list entry whose files load now, or none.
    std::optional<int> loadingDLCId() const;
    DLCModuleLoader dlcModules; // the module loader, wired by its owner
    std::shared_ptr<DLCDialogue> dlcDialogue; // the title's extension list
    std::unique_ptr<DLCLoadingScreen> dlcLoadingScreen; // the overlay, shown on the title only
    void setAC(const std::string& token);
    void requestDLCList();
    void loadDLC(int id);
    // Unloads the id's modules and takes it off the queue.
    void removeLoadedDLC(int id);
    void displayDLCError(const std::string& text);
    void closeDLCLoadingScreen();
    // Tells the service what the player switched ("dlcaction.php"); its reply is not read.
    void postDLCAction(const std::string& ids, const std::string& values);
    // Requests to the service are still under way.
    bool serviceBusy() const;

private:
    void startExtensions();
    void stageAdd();
    void requestAC();
    // The extension service (Qavrelin2Service.cpp).
    void loadListError(const std::string& message);
    void onReceiveDLCList(const std::string& reply);
    void nextDLCLoader();
    void nextPendingLoader();
    void onLoadDLC(const rt::HttpReply& reply);
    void onModuleFile(const rt::HttpReply& reply, const std::string& file, const std::string& sha256);
    void onDLCConversionComplete();
    void onDLCProgress(double loaded, double total);
    bool onDLChttpStatus(int status);
    void onDLCError(const std::string& message, const std::string& file);
    void abandonEntry();
    void serviceFrame();
    std::uint64_t postWithToken(const std::string& page, std::vector<std::pair<std::string, std::string>> fields,
                                std::size_t maxBytes, long timeoutMs, std::function<void(const rt::HttpReply&)> done,
                                std::function<void(double, double)> progress = {});
    void refreshDLCDialogue();
    void openStores();
    void storeStatus(const rt::StoreStatus& status);
    void flushStore(rt::LocalStore& store);

    // Screens (Qavrelin2Screens.cpp).
    void buildTitle();
    void buildLoading();
    void buildIntroText();
    void buildIntroClip();
    void buildNewGame();
    void buildHeroCreation();
    void buildOptions();
    void buildStoryStart();
    void markRadios();
    void fitOutFreePlay(GameData& game);
    bool loadStage(int stage);
    void failLoad();
    // Credits (Qavrelin2Credits.cpp).
    void buildCredits();
    void showCredits();
    void stopCredits();
    void creditsFrame();
    // Language choice (Qavrelin2Language.cpp).
    void buildLanguageChoice();
    LanguageButton languageRow(const LanguageEntry& row, double width);
    void markLanguageRows();
    // Display switches (Qavrelin2Display.cpp).
    void makeFullScreenIcons();
    rt::ContainerPtr titleIcon(const std::string& symbol, double x, double y, std::function<void()> click,
                               rt::ShapePtr* cross);

    SessionFactory sessions_;
    std::unique_ptr<rt::LocalStore> savedData_, savedConfig_;
    rt::ContainerPtr topLayer_;
    std::shared_ptr<ScrollableArea> introArea_; // the intro text's
    std::shared_ptr<LoadSaveDialogue> loadDialogue_; // the title's, in load mode
    std::shared_ptr<Switch> autoSaveBox_, tutorialBox_;
    int screenNumber_ = -1;
    std::optional<int> loadingStage_;
    static constexpr int loadedStage = 7; // past the last stage: the game is read whole
    rt::Stage* stage_ = nullptr;
    rt::ListenerId frameListener_ = 0, addedListener_ = 0, keyListener_ = 0, fullScreenListener_ = 0;
    // The extension service's state.
    std::unique_ptr<rt::HttpClient> http_;
    std::string serviceBase_, serviceOrigin_;
    double lastKeepAlive_ = 0;
    std::deque<DLCListEntry> scheduledDLC_;
    bool dlcLoading_ = false;
    DLCListEntry loadingEntry_; // the entry whose files load now
    std::size_t loadedBeforeEntry_ = 0; // modules in loadedDLC before its first file
    std::vector<std::string> pendingRequests_; // its addresses
    std::size_t currentPendingLoader_ = 0;
    std::uint64_t listRequest_ = 0, moduleRequest_ = 0;
};

} // namespace q2
