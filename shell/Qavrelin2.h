#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/GameHost.h"
#include "platform/display/Container.h"
#include "platform/serial/Value.h"
#include "shell/ExtensionHost.h"
#include "shell/GameSession.h"

namespace rt {
class LocalStore;
class Stage;
struct Event;
struct StoreStatus;
} // namespace rt

namespace q2 {

class CharacterSetupScreen;
class Character;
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

    // --- screens (Qavrelin2Screens.cpp) ---------------------------------------------------
    void setScreen(int n) override;
    int screenNumber() const { return screenNumber_; }
    rt::ContainerPtr currentScreen;

    // --- the running game --------------------------------------------------------------------
    std::unique_ptr<GameSession> GD;
    std::optional<rt::Bytes> loadData; // set by the load dialogue before screen 5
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
    // The extension service's session token; none until the service gives one.
    std::optional<std::string> ac;

    // --- extensions (Qavrelin2Extensions.cpp) ---------------------------------------------
    // The loaded modules, their hooks and their layers over the content tables.
    std::unique_ptr<ExtensionHost> extensions;
    // The title's overlay shows an error: text 6907 above the message, and a close button.
    void displayDLCError(const std::string& text);
    void closeDLCLoadingScreen();

    // Shows a box with a message and an OK button above everything.
    void showMessage(const std::string& text);
    // The click sound, when sound effects are on.
    static void clickSound();
    // Runs a handler of ours; an error escaping it is logged and the game goes on.
    static void guarded(const char* where, const std::function<void()>& handler);

    // Tears down the screen, the listeners and the stores' listeners.
    void remove();

private:
    void startExtensions();
    void stageAdd();
    void requestAC();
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
    rt::ContainerPtr dlcLoadingScreen_;
    std::shared_ptr<ScrollableArea> introArea_; // the intro text's
    std::vector<rt::ContainerPtr> titleDialogues_; // the extension stand-in
    std::shared_ptr<LoadSaveDialogue> loadDialogue_; // the title's, in load mode
    std::shared_ptr<Switch> autoSaveBox_, tutorialBox_;
    int screenNumber_ = -1;
    std::optional<int> loadingStage_;
    rt::Stage* stage_ = nullptr;
    rt::ListenerId frameListener_ = 0, addedListener_ = 0, keyListener_ = 0, fullScreenListener_ = 0;
};

} // namespace q2
