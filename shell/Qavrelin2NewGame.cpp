/*
 * Carries a new game from hero creation (screen 6) through the options (7) and the story page (8)
 * to the running session. The choices wait in theCharacter, setToMode, mainScreenDifficulty,
 * setAutoSave and showTutorial until startNewGame hands them over. The story page sets a
 * countdown, and the frame handler then opens screen 4, which calls startNewGame. Free play gets
 * its own start from fitOutFreePlay.
 */
#include <cmath>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/Switch.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Event.h"
#include "platform/store/LocalStore.h"
#include "shell/CharacterSetupScreen.h"
#include "shell/Qavrelin2.h"
#include "shell/ScreenParts.h"
#include "shell/ShellLog.h"

namespace q2 {

using screenParts::foreground;
using screenParts::line;
using screenParts::parchment;
using screenParts::upper;

namespace {

constexpr int easierText = 30, harderText = 2825, storyModeText = 1606, freePlayText = 1419, autoSaveText = 6802,
              difficultyText = 6810, backText = 6811, startText = 6812, tutorialText = 6837, storyText = 1608,
              storyFooterText = 6876, loadingText = 770;

// The free-play start: the caravan's place, its money and the map items the shops add.
constexpr double freeStartX = -12600, freeStartY = 3700, freeStartMoney = 10000;
// The first three are item numbers for addCargo; the last is an index into the game's Towns.
constexpr int mapItem = 136, liquidsContainer = 65, water = 1, mapTown = 19;
// town is an index into Towns and location an index into that town's locations. The row {23, 2,
// 166, 0.3} adds item 166 with amount 0.3 to the assortment of location 2 in town 23.
struct ShopItem {
    int town, location, item;
    double amount;
};
constexpr ShopItem freePlayShopItems[] = {{23, 2, 166, 0.3}, {23, 2, 229, 0.5}, {27, 1, 166, 0.5}, {27, 1, 229, 0.5},
                                          {36, 3, 206, 0.5}, {40, 2, 206, 0.3}, {5, 3, 207, 0.4}};
// The seeded generator's seeds lie below this.
constexpr double seedRange = 16777215;

// Gives null for an index out of range or an empty town slot, so callers must test it. The pointer
// leads into the town's own list and holds only while that list keeps its size.
TownLocation* townLocation(GameData& game, int town, int location) {
    if (town < 0 || town >= int(game.Towns.size()) || !game.Towns[std::size_t(town)]) return nullptr;
    auto& locations = game.Towns[std::size_t(town)]->locations;
    return location >= 0 && location < int(locations.size()) ? &locations[std::size_t(location)] : nullptr;
}

} // namespace

void Qavrelin2::buildHeroCreation() {
    // Built afresh for the kept hero, so unspent points come back to the pool.
    if (charSetupScreen) charSetupScreen->remove();
    // Coming from the title this passes null, since buildTitle drops the hero. Coming back from
    // the options it passes the hero that buildOptions took over.
    charSetupScreen = std::make_shared<CharacterSetupScreen>(theCharacter);
    charSetupScreen->onDone = [this] { setScreen(7); };
    charSetupScreen->onCancel = [this] { setScreen(2); };
    currentScreen->addChild(charSetupScreen);
}

void Qavrelin2::buildOptions() {
    auto& screen = *currentScreen;
    screen.addChild(std::make_shared<ImportedBitmap>("TownBG.jpg"));
    // The hero is taken out here because setScreen discards the setup screen on the way to screen
    // 8.
    if (charSetupScreen) theCharacter = charSetupScreen->theCharacter;
    constexpr double panelX = 240, panelY = 40, panelWidth = 400, panelHeight = 360;
    auto panel = std::make_shared<Dialogue>(panelWidth, panelHeight);
    panel->x = panelX;
    panel->y = panelY;
    screen.addChild(panel);

    radios.clear();
    auto radio = [&](int index, int text, double y) {
        Radio r;
        r.disp = panel->make<rt::Container>();
        r.disp->x = 110;
        r.disp->y = y;
        auto ring = r.disp->make<rt::Shape>();
        ring->graphics.beginFill(0xFFFFFF);
        ring->graphics.drawCircle(9, 9, 9);
        ring->graphics.endFill();
        r.circle = r.disp->make<rt::Shape>();
        r.circle->graphics.beginFill(0x231710);
        r.circle->graphics.drawCircle(9, 9, 4.5);
        r.circle->graphics.endFill();
        line(*r.disp, upper(text), 13, 26, 0, "left", NAN, parchment);
        r.disp->buttonMode = true;
        // Clicks on the ring or the caption then count as clicks on the whole row, where the
        // listener sits.
        r.disp->mouseChildren = false;
        r.disp->addEventListener(rt::events::CLICK, [this, index](rt::Event&) {
            guarded("new-game options", [&] { pressDifficulty(index); });
        });
        // The buttons are made in the order 2, 3, 0, 1, so all four slots must exist before the
        // first one is stored.
        radios.resize(4);
        radios[std::size_t(index)] = r;
    };
    // Either callback runs the same flip, which merely negates the field. Box and field agree
    // because the box starts from the field's value and each change flips it once.
    auto tickBox = [&](bool state, int text, double y, void (Qavrelin2::*flip)()) {
        auto box = std::make_shared<Switch>(
            5, state, [this, flip] { guarded("new-game options", [&] { (this->*flip)(); }); },
            [this, flip] { guarded("new-game options", [&] { (this->*flip)(); }); }, nullptr, nullptr, 18, 18);
        box->x = 110;
        box->y = y;
        panel->addChild(box);
        line(*panel, upper(text), 13, 136, y, "left", NAN, parchment);
        return box;
    };

    radio(2, storyModeText, 30);
    radio(3, freePlayText, 60);
    autoSaveBox_ = tickBox(setAutoSave, autoSaveText, 100, &Qavrelin2::switchAutoSave);
    line(*panel, upper(difficultyText) + ":", 15, 0, 160, "center", panelWidth);
    radio(0, easierText, 200);
    radio(1, harderText, 230);
    // Ticked on an installation's first new game; a change is lost on the way back to screen 6.
    rt::Value shown = config().get("displayedTutorial");
    // A value that is missing, false or not a boolean ticks the box.
    showTutorial = !(shown.isBool() && shown.asBool());
    tutorialBox_ = tickBox(showTutorial, tutorialText, 275, &Qavrelin2::switchShowTutorial);
    // Waits until all four buttons exist, since markRadios does nothing with fewer.
    markRadios();

    auto button = [&](int text, double x, int to) {
        auto b = std::make_shared<Button>(
            2, [this, to] { guarded("new-game options", [&] { setScreen(to); }); }, upper(text));
        b->x = x;
        b->y = panelY + panelHeight + 8;
        screen.addChild(b);
    };
    button(backText, 232, 6);
    button(startText, 442, 8);
}

// Buttons 0 and 1 show the difficulty, 2 and 3 the mode, as two separate groups. Difficulty 2 with
// mode 1 puts dots on buttons 1 and 2.
void Qavrelin2::markRadios() {
    if (radios.size() != 4) return;
    radios[0].circle->visible = mainScreenDifficulty == 1;
    radios[1].circle->visible = mainScreenDifficulty == 2;
    radios[2].circle->visible = setToMode == 1;
    radios[3].circle->visible = setToMode == 2;
}

void Qavrelin2::pressDifficulty(int radio) {
    clickSound();
    switch (radio) {
    case 0: mainScreenDifficulty = 1; break;
    case 1: mainScreenDifficulty = 2; break;
    case 2: setToMode = 1; break;
    case 3: setToMode = 2; break;
    default: break;
    }
    markRadios();
}

void Qavrelin2::switchAutoSave() { setAutoSave = !setAutoSave; }

void Qavrelin2::switchShowTutorial() { showTutorial = !showTutorial; }

void Qavrelin2::buildStoryStart() {
    // Stored whether or not the player kept the tutorial ticked; showTutorial still holds the
    // choice for this game.
    config().set("displayedTutorial", true);
    flushStore(config());
    auto& screen = *currentScreen;
    if (setToMode == 1) {
        screen.addChild(std::make_shared<ImportedBitmap>("StoryStartBG.jpg"));
        auto shade = foreground(0, 0, 880, 495, 0.32);
        shade->alpha = 0.6;
        screen.addChild(shade);
        // The texts are fetched for the hero's gender, with 1 standing in when there is no hero.
        int gender = theCharacter ? theCharacter->gender : 1;
        auto story = std::make_shared<EngineText>(Texts::fetch(storyText, gender), parchment, 16, "center", 120, 0, 640,
                                                  NAN, true, true, "", "bold");
        story->setAutoSize(rt::TextFieldAutoSize::Left);
        // Centres the story on y 220 but never starts it above 10: a height of 300 gives 70, while
        // 500 would give -30 and is held at 10.
        story->y = std::max(10.0, 220 - story->height() / 2);
        screen.addChild(story);
        line(screen, Texts::fetch(storyFooterText, gender), 13, 0, 455, "center", 880, parchment);
    } else {
        auto black = screen.make<rt::Shape>();
        black->graphics.beginFill(0x000000);
        black->graphics.drawRect(0, 0, 880, 495);
        line(screen, upper(loadingText), 16, 0, 0, "center", 880)->centreGlyphsOn(247);
    }
    // The frame handler counts this down once a call and opens screen 4 on the second, so this
    // page can appear before the session is created.
    countdown = 2;
}

// Creates the session, lets the extensions initialise, and only then seeds and equips the game.
// Without a game object the equipping is skipped, but the session still gets its mode.
void Qavrelin2::startNewGame(int mode) {
    GD = sessions_(currentScreen, *this, false, NewGameChoices{mode == 1, mainScreenDifficulty, theCharacter});
    GD->executeDLCOnInit();
    // The seeded generator takes whole numbers only, so the draw is floored.
    const double seed = std::floor(rt::Random::real() * seedRange);
    rt::SeededRandom::setSeed(seed);
    GameData* game = GD->game();
    if (game) {
        // The game keeps the same seed that the generator was given.
        game->seed = seed;
        game->setLocationsVisibility();
        game->showTutorial = showTutorial;
        game->autoSave = setAutoSave;
        Caravan& caravan = *game->Caravans.at(0);
        // Free play moves the caravan and sets its money first; the cargo below goes to both kinds
        // of game.
        if (!game->storyMode) fitOutFreePlay(*game);
        caravan.addCargo(liquidsContainer, 2);
        caravan.addCargo(water, 2);
        caravan.distributeWeapons();
        caravan.distributeAmmo();
        caravan.distributeArmor();
        caravan.distributeTransport();
    }
    // The session received the hero in NewGameChoices, so the shell lets go of its own hold.
    theCharacter.reset();
    // A story game opens in mode 9, free play in 1, the mode a loaded game gets too.
    GD->setMode(mode == 1 ? 9 : 1);
}

void Qavrelin2::fitOutFreePlay(GameData& game) {
    Caravan& caravan = *game.Caravans.at(0);
    caravan.x = freeStartX;
    caravan.y = freeStartY;
    for (const ShopItem& row : freePlayShopItems) {
        // A missing location is logged and passed over, and the remaining shops are still stocked.
        if (TownLocation* shop = townLocation(game, row.town, row.location))
            shop->assortment.push_back({row.item, row.amount});
        else
            logProblem("free play: no location " + std::to_string(row.location) + " in town " +
                       std::to_string(row.town) + " for item " + std::to_string(row.item));
    }
    // The map is centred on the caravan, so this has to follow the move to its starting place.
    game.mapCenterX = caravan.x;
    game.mapCenterY = caravan.y;
    caravan.money = freeStartMoney;
    // startNewGame has already run setLocationsVisibility, so this setting comes after it and
    // stands.
    if (TownLocation* place = townLocation(game, mapTown, 0)) place->visible = true;
    else logProblem("free play: town " + std::to_string(mapTown) + " has no location 0");
    caravan.addCargo(mapItem, 1);
}

} // namespace q2
