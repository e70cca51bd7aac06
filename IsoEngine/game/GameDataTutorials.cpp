/*
 * Shows the tutorial overlays: a dither over the stage with holes around what is explained, plus
 * arrows and a text window. displayTutorial opens an overlay by number and stores in
 * onTutorialProceed what should follow; tutorialProceed closes the overlay and runs that
 * follow-up, which may open the next one. The OK button, the dither and its mask are built once
 * and shared by successive overlays, so only one can be open at a time. The save reminder takes
 * the same path but has its own animated box instead of a window.
 */
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/TutorialOverlay.h"
#include "IsoEngine/game/TutorialWindow.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Event.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

using Rect = GameData::TutorialRect;

// One past the last row of overlays(), so it must never be used as an index there. It is also the
// highest number displayTutorial accepts, so displayedTutorials needs at least 35 entries.
constexpr int saveReminder = 34;
// Both ends are included. Overlays in this range pause the battle while they are open, so the
// range must follow the rows if they move.
constexpr int firstBattleOverlay = 26, lastBattleOverlay = 33;
constexpr int tickLabelText = 6837, okText = 6838;
constexpr int reminderText = 7029, reminderButtonText = 7030;
// Zero cannot mark the end of a chain, because it is a valid overlay number.
constexpr int noChain = -1;

// One overlay: its holes, its window (text id, width, anchor, x, y), its arrows (tail to
// tip) and the overlay its OK opens.
struct Overlay {
    // Each hole is left, top, right, bottom in stage coordinates. Arrows use the same four-number
    // type but hold two points instead.
    std::vector<Rect> holes;
    int text;
    double width;
    // Says which edge of the window y refers to: "bottom", "middle", or the top for any other
    // value.
    const char* anchor;
    double x, y;
    std::vector<Rect> arrows;
    int next = noChain;
};

// These two belong together: each arrow tip stops 10 short of its column, at 120 against the edge
// at 110 and at 540 against 550.
const std::vector<Rect> sideColumns{{10, 0, 110, 495}, {550, 0, 650, 495}};
const std::vector<Rect> sideArrows{{160, 247.5, 120, 247.5}, {500, 247.5, 540, 247.5}};

// A page explained as a whole: no hole, no arrow, the window centred on the stage's height.
Overlay page(int text, double width, double x, int next = noChain) {
    return {{}, text, width, "middle", x, 247.5, {}, next};
}

// The row's position is its number and the comments in front are only labels, so inserting a row
// shifts the later ones and breaks the chain targets and the constants above. Chains run 1 to 6,
// 15 to 17 (skipping 16), 18 to 19 and 26 to 33. The table is built on the first call and then
// shared.
const std::vector<Overlay>& overlays() {
    static const std::vector<Overlay> table{
        /* 0 */ {{{305, 224, 345, 264}}, 6839, 600, "bottom", 25, 174, {{325, 174, 325, 214}}},
        /* 1 */ page(6840, 600, 25, 2),
        /* 2 */ {{{680, 30, 770, 90}}, 6841, 400, "top", 220, 45, {{600, 60, 670, 60}}, 3},
        /* 3 */ {{{690, 90, 860, 240}}, 6842, 400, "middle", 220, 170, {{600, 170, 680, 170}}, 4},
        /* 4 */ {{{670, 240, 875, 265}}, 6843, 400, "middle", 220, 247.5, {{600, 247.5, 660, 247.5}}, 5},
        /* 5 */ {{{680, 265, 873, 365}}, 6844, 400, "middle", 220, 315, {{600, 315, 670, 315}}, 6},
        /* 6 */ {{{675, 420, 840, 495}}, 6845, 400, "bottom", 220, 472.5, {{600, 457.5, 665, 457.5}}},
        /* 7 */ page(6847, 600, 30),
        /* 8 */ page(6848, 600, 30),
        /* 9 */ page(6846, 600, 30),
        /* 10 */ {sideColumns, 6849, 340, "middle", 160, 247.5, sideArrows},
        /* 11 */ page(6850, 600, 30),
        /* 12 */ page(6856, 600, 30),
        /* 13 */ {sideColumns, 6857, 340, "middle", 160, 247.5, sideArrows},
        /* 14 */ {sideColumns, 6858, 340, "middle", 160, 247.5, sideArrows},
        /* 15 */ page(6851, 600, 30, 17),
        /* 16 */ page(6853, 600, 30),
        /* 17 */ {{{550, 10, 650, 75}}, 6852, 480, "top", 20, 27.5, {{470, 42.5, 540, 42.5}}},
        /* 18 */ page(6859, 600, 140, 19),
        /* 19 */ {{{160, 350, 710, 425}}, 6860, 600, "bottom", 140, 290, {{440, 290, 440, 340}}},
        /* 20 */ page(6861, 600, 140),
        /* 21 */
        {{{5, 45, 215, 80}, {435, 45, 645, 80}}, 6862, 460, "top", 95, 140, {{110, 150, 110, 90}, {540, 150, 540, 90}}},
        /* 22 */ page(6863, 560, 45),
        /* 23 */ page(6864, 560, 45),
        /* 24 */ page(6865, 567, 35),
        /* 25 */ page(6866, 600, 140),
        /* 26 */ {{}, 6867, 600, "middle", 20, 222.5, {}, 27},
        /* 27 */ {{{640, 0, 880, 120}}, 6868, 560, "top", 20, 45, {{570, 60, 630, 60}}, 28},
        /* 28 */ {{{640, 120, 880, 315}}, 6869, 560, "middle", 20, 167.2, {{570, 167.2, 630, 167.2}}, 29},
        /* 29 */ {{{640, 315, 880, 495}}, 6870, 560, "bottom", 20, 430, {{570, 405, 630, 405}}, 30},
        /* 30 */ {{{0, 445, 305, 495}}, 6871, 600, "bottom", 20, 385, {{152.5, 385, 152.5, 435}}, 31},
        /* 31 */ {{{305, 445, 580, 495}}, 6872, 600, "bottom", 20, 385, {{442.5, 385, 442.5, 435}}, 32},
        /* 32 */ {{{580, 445, 640, 495}}, 6873, 500, "bottom", 360, 385, {{610, 385, 610, 435}}, 33},
        /* 33 */ {{}, 6874, 600, "middle", 20, 222.5, {}},
    };
    return table;
}

// The hole for the save reminder, whose arrow points into it.
const Rect optionsButton{678, 420, 715, 495};

bool isBattleOverlay(int num) { return num >= firstBattleOverlay && num <= lastBattleOverlay; }

// Texts in the gendered form of the player's leader.
std::string tutorialText(const GameData& game, int id) {
    // Stays 0 when there is no caravan or nobody in it. Each test guards the access that follows
    // it, so their order matters.
    int gender = 0;
    if (!game.Caravans.empty() && game.Caravans[0] && !game.Caravans[0]->People.empty() && game.Caravans[0]->People[0])
        gender = game.Caravans[0]->People[0]->gender;
    return Texts::fetch(id, gender);
}

// The checkerboard of 2 by 2 black squares over the whole stage, laid in window pixels: a
// stage-sized bitmap scaled into a large window breaks into uneven blotches.
std::shared_ptr<rt::Shape> ditherLayer() {
    // Starts fully transparent; a pixel turns black when exactly one of x and y is below 2. So
    // (0,0) stays clear, (2,0) is black and (2,2) is clear, which lets the tile repeat without a
    // seam.
    auto tile = std::make_shared<rt::BitmapData>(4, 4, true, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if ((x < 2) != (y < 2)) tile->setPixel32(x, y, 0xFF000000);
    auto dither = std::make_shared<rt::Shape>();
    dither->graphics.beginWindowPixelFill(tile);
    dither->graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    dither->graphics.endFill();
    return dither;
}

// The reminder's dark red fill, brighter at the bottom: a gradient box of the given height
// turned to run downwards.
void reminderFill(rt::Graphics& g, double x, double y, double width, double height) {
    g.beginGradientFill(rt::GradientType::Linear, {0x800000, 0xA00000}, {1, 1}, {0, 255},
                        rt::Matrix::gradientBox(width, height, std::numbers::pi / 2, x, y));
}

// saveButtonReminderEF scales this box about its middle at 200, 60, so a change of size here must
// be carried over there.
std::shared_ptr<rt::Shape> reminderBackground() {
    auto bg = std::make_shared<rt::Shape>();
    bg->graphics.lineStyle(2, 0x101010);
    reminderFill(bg->graphics, 0, 0, 400, 120);
    bg->graphics.drawRoundRect(0, 0, 400, 120, 40);
    bg->graphics.endFill();
    return bg;
}

// Points down from its pivot: a rounded-top shaft that widens 20 below the pivot into the
// head, whose tip is 60 below it.
std::shared_ptr<rt::Shape> reminderArrow() {
    auto arrow = std::make_shared<rt::Shape>();
    auto& g = arrow->graphics;
    g.lineStyle(2, 0x101010);
    // Brighter at the tail: the gradient runs upwards here.
    g.beginGradientFill(rt::GradientType::Linear, {0xA00000, 0x800000}, {1, 1}, {0, 255},
                        rt::Matrix::gradientBox(80, 80, std::numbers::pi / 2, -40, -20));
    // The outline spans x -40 to 40 and y -20 to 60, exactly the 80 by 80 box of the gradient.
    g.moveTo(-20, 0);
    g.curveTo(-20, -20, 0, -20);
    g.curveTo(20, -20, 20, 0);
    g.lineTo(20, 20);
    g.lineTo(40, 20);
    g.lineTo(0, 60);
    g.lineTo(-40, 20);
    g.lineTo(-20, 20);
    g.lineTo(-20, 0);
    g.endFill();
    return arrow;
}

std::shared_ptr<rt::Container> reminderButton(const std::string& caption, std::function<void()> onClick) {
    auto button = std::make_shared<rt::Container>();
    button->graphics.beginFill(0x101010);
    button->graphics.drawRoundRect(0, 0, 200, 30, 20);
    button->graphics.endFill();
    auto label = std::make_shared<EngineText>(caption, 0xFFFFFF, 16, "center", 0, 0, 200);
    label->centreGlyphsOn(15);
    label->mouseEnabled = false;
    button->addChild(label);
    button->buttonMode = true;
    // Makes the button itself the target of clicks, including those on its caption.
    button->mouseChildren = false;
    button->addEventListener(rt::events::CLICK, [onClick = std::move(onClick)](rt::Event&) { onClick(); });
    return button;
}

} // namespace

// Builds the parts that successive overlays share. The constructor calls it, and the functions
// that need a part call it again if that part is absent. The caption is fetched once here and
// keeps that text until the parts are rebuilt.
void GameData::buildTutorialParts() {
    okButton = std::make_shared<rt::Container>();
    okButton->graphics.lineStyle(1, 0x000000);
    okButton->graphics.beginFill(0xC0C0C0);
    okButton->graphics.drawRect(0, 0, 140, 20);
    okButton->graphics.endFill();
    auto caption = std::make_shared<EngineText>(rt::toUpper(Texts::fetch(okText)), 0x000000, 14, "center", 0, 0, 140);
    caption->centreGlyphsOn(10);
    okButton->addChild(caption);
    okButton->buttonMode = true;
    okButton->mouseChildren = false;
    okButton->addEventListener(rt::events::CLICK, [this](rt::Event& e) { tutorialProceed(&e); });

    tutorialGrid = std::make_shared<rt::Container>();
    tutorialGrid->blendMode = rt::BlendMode::Layer; // keeps the erasing inside the dither
    // The dither must be added before the mask: the mask erases what was drawn beneath it.
    tutorialGrid->addChild(ditherLayer());
    tutorialMask = std::make_shared<rt::Shape>();
    tutorialMask->blendMode = rt::BlendMode::Erase;
    tutorialGrid->addChild(tutorialMask);
}

// Tears everything down. The stored callbacks are dropped without being run, so no further overlay
// opens from here.
void GameData::removeTutorialParts() {
    removeSaveButtonReminder();
    if (tutorialSprite && tutorialSprite->parent()) tutorialSprite->parent()->removeChild(tutorialSprite);
    tutorialSprite.reset();
    // The listener holds a plain pointer to this game, so it comes off in case the button outlives
    // it elsewhere.
    if (okButton) okButton->removeEventListeners(rt::events::CLICK);
    okButton.reset();
    tutorialGrid.reset();
    tutorialMask.reset();
    onTutorialProceed = nullptr;
    pauseBattle = nullptr;
    tutorialOn = false;
}

// Opens overlay num, or quietly does nothing if the number is out of range, it was displayed
// before, tutorials are switched off or another overlay is open.
void GameData::displayTutorial(int num, bool forceMusicMute) {
    if (num < 0 || num > saveReminder) return;
    // Relies on the range test above, since num is used as an index. The save reminder ignores the
    // player's switch but still appears only once.
    if (displayedTutorials[num] || (!showTutorial && num != saveReminder)) return;
    // One overlay at a time: a second would lose the first one's follow-up and leave its
    // window without a button. The later one stays unshown, so its trigger can ask again.
    if (tutorialOn) return;
    if (!okButton) buildTutorialParts(); // an empty game made without its constructor's parts
    // Both flags are set before pauseBattle is called, so a request for another overlay made from
    // inside it is turned away.
    displayedTutorials[num] = true;
    tutorialOn = true;
    if (mapMode && (mode == 1 || forceMusicMute)) mapMode->setMusicFadeOut(true);

    tutorialSprite = std::make_shared<TutorialOverlay>();
    if (isBattleOverlay(num) && pauseBattle) pauseBattle(true);
    if (num == saveReminder) {
        // Added first, so the reminder box lies above the dither.
        tutorialSprite->addChild(generateTutorialGrid({optionsButton}));
        showSaveButtonReminder();
    } else {
        const Overlay& o = overlays()[std::size_t(num)];
        tutorialSprite->addChild(generateTutorialGrid(o.holes));
        // Arrows go in before the window, which therefore covers their tails: overlay 2 has a
        // window 400 wide from x 220, reaching 620, and an arrow that starts at 600.
        for (const Rect& a : o.arrows) tutorialSprite->addChild(generateTutorialArrow(a[0], a[1], a[2], a[3]));
        tutorialSprite->addChild(generateTutorialWindow(tutorialText(*this, o.text), o.width, o.anchor, o.x, o.y));
        const int next = o.next;
        if (isBattleOverlay(num)) {
            // The battle is resumed first and the next overlay then pauses it again; after overlay
            // 33 it simply goes on. pauseBattle is read when OK is pressed, so a callback cleared
            // in the meantime is not called.
            onTutorialProceed = [this, next] {
                if (pauseBattle) pauseBattle(false);
                if (next != noChain) displayTutorial(next);
            };
        } else if (next != noChain) {
            onTutorialProceed = [this, next] { displayTutorial(next); };
        } else {
            onTutorialProceed = nullptr;
        }
    }
    if (screenNode) screenNode->addChild(tutorialSprite);
}

// Closes the open overlay and continues with its follow-up. The event is not used, which lets the
// reminder's button call this without one.
void GameData::tutorialProceed(rt::Event*) {
    if (soundFXOn) rt::Sound::play("SFXClick");
    if (mapMode && mode == 1) mapMode->setMusicFadeIn(true);
    if (tutorialSprite && tutorialSprite->parent()) tutorialSprite->parent()->removeChild(tutorialSprite);
    tutorialOn = false;
    // The follow-up may call displayTutorial, which assigns onTutorialProceed again. Moving it
    // into a local keeps the running function alive, and tutorialOn must already be false or the
    // next overlay would be refused.
    auto followUp = std::move(onTutorialProceed);
    onTutorialProceed = nullptr;
    if (followUp) followUp();
}

// Switching tutorials off also ends a chain: the follow-up's displayTutorial call returns early.
// In a battle the pause has been lifted by then.
void GameData::switchShowTutorial() { showTutorial = !showTutorial; }

// Redraws the shared mask and returns the shared dither. The rectangle 305, 224, 345, 264 becomes
// a hole of 40 by 40; an empty list leaves the whole stage covered.
std::shared_ptr<rt::Container> GameData::generateTutorialGrid(const std::vector<TutorialRect>& rects) {
    if (!tutorialGrid) buildTutorialParts();
    auto& g = tutorialMask->graphics;
    // Without this the holes of the previous overlay would remain.
    g.clear();
    for (const Rect& r : rects) {
        g.beginFill(0x000000);
        g.drawRect(r[0], r[1], r[2] - r[0], r[3] - r[1]);
        g.endFill();
    }
    return tutorialGrid;
}

std::shared_ptr<TutorialWindow> GameData::generateTutorialWindow(const std::string& text, double width,
                                                                 const std::string& anchor, double x, double y) {
    if (!okButton) buildTutorialParts();
    auto window = std::make_shared<TutorialWindow>(
        text, width, showTutorial, [this] { switchShowTutorial(); }, rt::toUpper(tutorialText(*this, tickLabelText)),
        okButton);
    const double h = window->windowHeight;
    window->x = x;
    // The height is known only once the window has been built. With y 174 and a height of 100,
    // "bottom" puts the top at 74 and "middle" at 124.
    window->y = anchor == "bottom" ? y - h : anchor == "middle" ? y - h / 2 : y;
    return window;
}

// Draws the arrow pointing straight up with its tail at the origin, then moves it to the tail
// point and turns it about that point.
std::shared_ptr<rt::Shape> GameData::generateTutorialArrow(double x1, double y1, double x2, double y2) {
    // The first two are half widths: the shaft is 30 wide and the head 60. A length below 30 would
    // push the base of the head behind the tail; the shortest arrow in the table is 40, leaving a
    // shaft of 10.
    constexpr double shaft = 15, head = 30, headLength = 30;
    const double length = MathFunctions::CalcDistance(x1, y1, x2, y2);
    auto arrow = std::make_shared<rt::Shape>();
    auto& g = arrow->graphics;
    g.beginFill(0xFFFFFF);
    g.moveTo(-shaft, 0);
    g.lineTo(-shaft, -(length - headLength));
    g.lineTo(-head, -(length - headLength));
    g.lineTo(0, -length);
    g.lineTo(head, -(length - headLength));
    g.lineTo(shaft, -(length - headLength));
    g.lineTo(shaft, 0);
    g.lineTo(-shaft, 0);
    g.endFill();
    arrow->x = x1;
    arrow->y = y1;
    // Converted from radians to degrees. The shape points up at 0, so a tip directly to the right
    // needs a quarter turn.
    arrow->rotation = MathFunctions::CalcRevYAngle(x1, y1, x2, y2) * 180 / std::numbers::pi;
    return arrow;
}

// Needs the tutorialSprite that displayTutorial has just created, because the box is hung into it.
void GameData::showSaveButtonReminder() {
    SaveButtonReminder& r = saveButtonReminder;
    r = {};
    r.disp = std::make_shared<rt::Container>();
    r.disp->x = 222;
    r.disp->y = 280;
    r.bg = reminderBackground();
    r.message = std::make_shared<EngineText>(rt::toUpper(tutorialText(*this, reminderText)), 0xFFFFFF, 16, "center", 10,
                                             18, 380, 30);
    r.message->mouseEnabled = false;
    r.mKayButton = reminderButton(rt::toUpper(tutorialText(*this, reminderButtonText)), [this] { tutorialProceed(); });
    r.mKayButton->x = 100;
    r.mKayButton->y = 70;
    r.arrow = reminderArrow();
    r.arrow->x = 420;
    r.arrow->y = 140;
    // Turns the downward arrow to point down and to the right. From 642, 420 on the stage its tip,
    // 60 away, lands near 684, 462, inside the optionsButton hole.
    r.arrow->rotation = -45;
    r.disp->addChild(r.bg);
    r.disp->addChild(r.message);
    r.disp->addChild(r.mKayButton);
    r.disp->addChild(r.arrow);
    r.disp->filters = {std::make_shared<rt::GlowFilter>(0x200000, 1, 6, 6, 2, 1, true),
                       std::make_shared<rt::GlowFilter>(0xFFFFCC, 0.5, 8, 8, 2)};
    r.disp->invalidate();
    // The handle is kept so that removeSaveButtonReminder can detach this listener.
    reminderFrameListener =
        r.disp->addEventListener(rt::events::ENTER_FRAME, [this](rt::Event& e) { saveButtonReminderEF(&e); });
    tutorialSprite->addChild(r.disp);
    onTutorialProceed = [this] { removeSaveButtonReminder(); };
}

// The listener must come off before the struct is cleared, since clearing drops the pointer to
// disp. A second call finds no disp and changes nothing.
void GameData::removeSaveButtonReminder() {
    if (saveButtonReminder.disp) saveButtonReminder.disp->removeEventListener(reminderFrameListener);
    saveButtonReminder = {};
}

// Runs once per frame and makes the box and the arrow pulse.
void GameData::saveButtonReminderEF(rt::Event*) {
    SaveButtonReminder& r = saveButtonReminder;
    if (!r.disp) return;
    if (++r.frame > 20) r.frame = 0;
    // Rises and falls between 0 and 10: frame 5 gives 5, frame 10 gives 10, frame 15 gives 5, and
    // frames 20 and 0 both give 0.
    const double p = r.frame < 10 ? r.frame : 20 - r.frame;
    r.bg->scaleX = 1 + p / 900;
    r.bg->scaleY = 1 + p / 400;
    // Shifts the box to keep its middle in place while it grows: at p 10 the vertical scale is
    // 1.025, so y becomes -1.5 and the height 123.
    r.bg->x = 200 - 200 * r.bg->scaleX;
    r.bg->y = 60 - 60 * r.bg->scaleY;
    // Moves along the diagonal the arrow points in, from 410, 130 to 420, 140, while the next
    // lines also stretch it.
    r.arrow->x = 410 + p;
    r.arrow->y = 130 + p;
    r.arrow->scaleY = 1 + p / 150;
}

} // namespace q2
