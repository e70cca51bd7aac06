/*
 * Switches between the shell's numbered screens and builds the title, loading and intro ones.
 * setScreen is the single path for a change: it takes down whatever the old screen owned, puts in
 * a fresh container and calls the builder for the new number. Builders draw into currentScreen
 * from back to front, so the order of their addChild calls decides what covers what and what gets
 * the clicks. Loading and the intro clip only start here; the frame handler carries them on and
 * picks the next screen.
 */
#include <cmath>

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/System.h"
#include "platform/display/Event.h"
#include "platform/media/Library.h"
#include "platform/store/LocalStore.h"
#include "platform/text/TextUtil.h"
#include "shell/CharacterSetupScreen.h"
#include "shell/CutOut.h"
#include "shell/DLCDialogue.h"
#include "shell/DLCLoadingScreen.h"
#include "shell/IntroVideo.h"
#include "shell/LoadSaveDialogue.h"
#include "shell/Qavrelin2.h"
#include "shell/ScreenParts.h"
#include "shell/WebLinks.h"

namespace q2 {

using screenParts::foreground;
using screenParts::line;
using screenParts::parchment;
using screenParts::upper;

namespace {

constexpr int versionText = 1420, loadingText = 770, introText = 1432, introButtonText = 6838, headingText = 6884,
              footerText = 6883, loadFailedText = 9504, okText = 1181;

// A window cut into a foreground layer, its caption left standing in the foreground.
rt::ContainerPtr window(double x, double y, double width, double height, const std::string& caption, double size) {
    // Erase takes away pixels of the parent's own layer, so the parent must use the Layer blend
    // mode, as both callers' parents do.
    auto w = CutOut::plate(width, height, caption, size, 0xFFFFFF);
    w->blendMode = rt::BlendMode::Erase;
    w->x = x;
    w->y = y;
    return w;
}

} // namespace

// Takes everything down before building, because the builders fill the same members again. A
// number without a case, such as 3, leaves an empty screen.
void Qavrelin2::setScreen(int n) {
    if (n != 4 && GD) {
        // GD is emptied before remove() runs, so code reached from there finds no current session.
        auto game = std::move(GD);
        game->remove();
    }
    stopCredits();
    if (intro) {
        intro->remove();
        intro.reset();
    }
    for (auto* area : {&languagesArea, &introArea_}) {
        if (!*area) continue;
        (*area)->remove();
        area->reset();
    }
    // These entries point at rows of the language list that has just been removed.
    buttonsArray.clear();
    if (dlcDialogue) {
        dlcDialogue->remove();
        dlcDialogue.reset();
    }
    if (loadDialogue_) {
        loadDialogue_->remove();
        loadDialogue_.reset();
    }
    // Screens 6 and 7 share the setup screen: buildOptions reads the hero from it, and going back
    // to 6 replaces it.
    if (n != 6 && n != 7 && charSetupScreen) {
        charSetupScreen->remove();
        charSetupScreen.reset();
    }
    radios.clear();
    autoSaveBox_.reset();
    tutorialBox_.reset();
    if (currentScreen) {
        // Objects kept in members, such as creditsFadingScreen, must not remain children of the
        // discarded screen.
        currentScreen->removeChildren();
        currentScreen->removeFromParent();
    }
    currentScreen = std::make_shared<rt::Container>();
    // Inserted at the top layer's index, which pushes that layer up by one and keeps it above
    // every screen.
    addChildAt(currentScreen, getChildIndex(topLayer_.get()));
    screenNumber_ = n;
    switch (n) {
    case 1: buildLanguageChoice(); break;
    case 2: buildTitle(); break;
    case 4: buildNewGame(); break;
    case 5: buildLoading(); break;
    case 6: buildHeroCreation(); break;
    case 7: buildOptions(); break;
    case 8: buildStoryStart(); break;
    case 9: buildIntroText(); break;
    case 10: showCredits(); break;
    case 11: buildIntroClip(); break;
    default: break;
    }
}

void Qavrelin2::buildTitle() {
    // Returning to the title gives up the hero, so the next new game starts without one.
    theCharacter.reset();
    rt::collectGarbage();
    auto& screen = *currentScreen;
    screen.addChild(std::make_shared<ImportedBitmap>("TitleScreen.jpg"));

    // The menu is cut into the foreground: each entry a window onto the picture, a little
    // brighter than the one above, its caption left standing in the brass.
    constexpr double menuX = 40, menuY = 64, menuWidth = 270, entryWidth = 230, entryHeight = 30, entryGap = 8;
    // The light lies on the picture under the brass, so it shows only through the cuts.
    auto lights = screen.make<rt::Container>();
    auto headingLight = lights->make<rt::Shape>();
    headingLight->graphics.beginFill(0xFFFFFF, 0.35);
    headingLight->graphics.drawRect(menuX, menuY + 10, menuWidth, 40);
    auto menu = screen.make<rt::Container>();
    menu->blendMode = rt::BlendMode::Layer;
    menu->addChild(foreground(menuX, menuY, menuWidth, 390));
    auto heading = line(*menu, upper(headingText), 20, menuX, menuY + 14, "center", menuWidth);
    heading->blendMode = rt::BlendMode::Erase;
    struct Entry {
        std::string caption;
        std::function<void()> click;
    };
    // Some actions use dialogues created further down; that works because they run on a click,
    // after the whole title is built.
    const std::vector<Entry> entries = {
        {upper(6877, 23),
         [this] {
             // Mode and auto-save go back to their defaults for each new game, while the chosen
             // difficulty is kept.
             setToMode = 1;
             setAutoSave = false;
             setScreen(6);
         }},
        {upper(1434, 23), [this] { loadDialogue_->visible = true; }},
        {upper(6878, 23),
         [this] {
             dlcDialogue->resetDLCList();
             dlcDialogue->visible = true;
         }},
        {upper(6879, 23), [this] { setScreen(10); }},
        {upper(6880, 23), [] { WebLinks::open("guides"); }},
        {upper(6881, 23), [] { WebLinks::open("gameSite"); }},
        {upper(6882, 23), [] { WebLinks::open("makerSite"); }},
        {"CHANGE LANGUAGE", [this] { setScreen(1); }},
    };
    const double entryX = menuX + (menuWidth - entryWidth) / 2;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The first entry lies at 64 + 60 = 124 and each next one 38 lower, so the eighth spans
        // 390 to 420, inside the panel that ends at 454.
        double y = menuY + 60 + i * (entryHeight + entryGap);
        menu->addChild(window(entryX, y, entryWidth, entryHeight, entries[i].caption, 15));
        auto light = lights->make<rt::Shape>();
        light->graphics.beginFill(0xFFFFFF);
        light->graphics.drawRect(entryX, y, entryWidth, entryHeight);
        light->graphics.endFill();
        // Brightness climbs from 0.22 for the first entry to 0.50 for the eighth.
        light->alpha = 0.22 + 0.04 * i;
        // Both hover handlers set the light from this fixed value, so repeated passes of the mouse
        // do not add up.
        double resting = light->alpha;
        // Copied because the entries list is gone once this method returns, while the handler
        // lives on with the screen.
        auto click = entries[i].click;
        auto hit = CutOut::hitArea(entryX, y, entryWidth, entryHeight, [click] {
            guarded("title menu", [&] {
                clickSound();
                click();
            });
        });
        hit->addEventListener(rt::events::ROLL_OVER, [light, resting](rt::Event&) { light->alpha = resting + 0.15; });
        hit->addEventListener(rt::events::ROLL_OUT, [light, resting](rt::Event&) { light->alpha = resting; });
        screen.addChild(hit);
    }

    line(screen, rt::toLower(Texts::fetch(versionText)) + " " + version, 10, 8, 476)->alpha = 0.7;
    line(screen, Texts::fetch(footerText), 10, 0, 476, "center", 880)->alpha = 0.7;

    auto sfx = titleIcon(
        "SoundSwitchSFX", 840, 10, [this] { clickSFXSwitch(); }, &switchSFXCross);
    auto music = titleIcon(
        "SoundSwitchMusic", 840, 46, [this] { clickMusicSwitch(); }, &switchMusicCross);
    // titleIcon has just created both crosses, so their state can be set only now.
    switchSFXCross->visible = !GameData::soundFXOn;
    switchMusicCross->visible = !musicOn;
    auto fullScreen = CutOut::hitArea(840, 82, 30, 30, [this] { guarded("full screen", [&] { switchFullScreen(); }); });
    // Both icons share one spot, and updateFullScreenSymbol shows the one that fits the window
    // state.
    fullScreenOn->x = fullScreenOff->x = 5;
    fullScreenOn->y = fullScreenOff->y = 5;
    fullScreen->addChild(fullScreenOn);
    fullScreen->addChild(fullScreenOff);
    fullScreen->alpha = 0.6;
    screen.addChild(fullScreen);
    updateFullScreenSymbol();

    // The dialogues are added after the menu and its click areas, so they cover them when shown.
    loadDialogue_ = std::make_shared<LoadSaveDialogue>(nullptr, this, false);
    loadDialogue_->visible = false;
    screen.addChild(loadDialogue_);

    dlcDialogue = std::make_shared<DLCDialogue>(this);
    dlcDialogue->visible = false;
    screen.addChild(dlcDialogue);
    dlcLoadingScreen->setCloseCaption(upper(okText));
    screen.addChild(dlcLoadingScreen->disp);
}

void Qavrelin2::buildLoading() {
    auto& screen = *currentScreen;
    auto black = screen.make<rt::Shape>();
    black->graphics.beginFill(0x000000);
    black->graphics.drawRect(0, 0, 880, 495);
    line(screen, upper(loadingText), 16, 0, 0, "center", 880)->centreGlyphsOn(247);
    GD = sessions_(currentScreen, *this, true, {});
    // A game already checked and adopted starts at loadedStage, so the frame handler goes straight
    // to finishing it. Otherwise loading begins at stage 0 and takes one stage a frame.
    loadingStage_ = checkedGame && GD->adopt(checkedGame, currentScreen) ? loadedStage : 0;
    // Dropped after its one use, so a later load cannot adopt it again.
    checkedGame.reset();
}

// Clears the stage first so the frame handler does not go on loading. setScreen then removes the
// half-loaded session, and the message comes last, once the title is in place.
void Qavrelin2::failLoad() {
    loadingStage_.reset();
    loadData.reset();
    setScreen(2);
    showMessage(Texts::fetch(loadFailedText));
}

void Qavrelin2::buildIntroText() {
    auto& screen = *currentScreen;
    screen.addChild(std::make_shared<ImportedBitmap>("StoryStartBG.jpg"));
    auto layer = screen.make<rt::Container>();
    layer->blendMode = rt::BlendMode::Layer;
    layer->addChild(foreground(0, 0, 880, 495));
    auto area = window(50, 30, 780, 380, "", 1);
    // Erasing at 85 percent leaves a faint trace of the foreground over the picture.
    area->alpha = 0.85;
    layer->addChild(area);
    auto button = CutOut::plate(200, 34, upper(introButtonText), 16, parchment);
    button->x = 340;
    button->y = 432;
    auto frame = screen.make<rt::Shape>();
    frame->graphics.beginFill(0x000000, 0.55);
    frame->graphics.drawRect(50, 30, 780, 380);
    frame->graphics.endFill();
    frame->graphics.lineStyle(1, parchment, 0.5);
    frame->graphics.drawRect(50.5, 30.5, 779, 379);

    // The text area spans 66 to 806 and 44 to 394, which keeps it inside the window of 50 to 830
    // and 30 to 410.
    introArea_ = std::make_shared<ScrollableArea>(740, 350, 740, 350, true, false, true, 3, 10);
    introArea_->x = 66;
    introArea_->y = 44;
    auto story = std::make_shared<EngineText>(Texts::fetch(introText), parchment, 14, "left", 0, 0, 720, NAN, true,
                                              true, "", "regular");
    // The field has to grow to its full text before it is added, so the scrolling area gets its
    // real height.
    story->setAutoSize(rt::TextFieldAutoSize::Left);
    introArea_->addContent(story);
    screen.addChild(introArea_);
    screen.addChild(button);
    screen.addChild(CutOut::hitArea(340, 432, 200, 34, [this] {
        guarded("intro text", [&] {
            clickSound();
            setScreen(2);
        });
    }));
}

void Qavrelin2::buildIntroClip() {
    auto& screen = *currentScreen;
    auto black = screen.make<rt::Shape>();
    black->graphics.beginFill(0x000000);
    black->graphics.drawRect(0, 0, 880, 495);
    intro = std::make_shared<IntroVideo>();
    // Drawn at double size, which is why the centring below subtracts twice the clip's width and
    // height.
    intro->scaleX = intro->scaleY = 2;
    intro->x = (880 - 2 * IntroVideo::clipWidth) / 2;
    intro->y = (495 - 2 * IntroVideo::clipHeight) / 2;
    intro->buttonMode = true;
    intro->mouseChildren = false;
    // A click opens the site but does not end the clip; the frame handler does that at frame 201.
    intro->addEventListener(rt::events::CLICK, [](rt::Event&) {
        guarded("intro clip", [] {
            clickSound();
            WebLinks::open("gameSite");
        });
    });
    screen.addChild(intro);
}

// setScreen spares a running session only for screen 4, so GD can still be set on arrival here.
void Qavrelin2::buildNewGame() {
    // A game that runs already keeps its own screens.
    if (GD) return;
    startNewGame(setToMode);
}

} // namespace q2
