/*
 * Builds the battle HUD's display tree once, in the constructor, and hooks up its pointer, wheel
 * and frame listeners. build() adds children in painting order and keeps in members the widgets
 * that fill() writes later, mostly hidden or empty at first. placeMiniMap() must follow it,
 * because it slots the field's map in just under the portrait holder. Most buttons turn a press
 * into a command string for the battle field, while the options button and the portrait go out
 * through callbacks. Listener ids are kept so that remove(), which the destructor calls too, can
 * undo the hookup.
 */
#include "IsoEngine/battle/BattleInterface.h"

#include <cmath>

#include "Data/Texts.h"
#include "Interface/Counter.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/Indicator.h"
#include "Interface/List.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/InterfaceButton.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double valueAlpha = 0.6, printAlpha = 0.5;
// Sign i is centred on x = 737.5 + 20 * i and y = 80. tooltipAt() tests boxes 15 px wide round the
// same centres, so a change here must be made there as well.
constexpr double signsLeft = 737.5, signsY = 80, signsPitch = 20;

std::string upText(int id) { return rt::toUpper(Texts::fetch(id)); }

std::shared_ptr<EngineText> addText(rt::Container& to, const std::string& text, double size, const std::string& align,
                                    double x, double y, double width, double alpha, unsigned colour = 0xFFFFFF) {
    auto t = std::make_shared<EngineText>(text, colour, size, align, x, y, width);
    t->alpha = alpha;
    // Text takes no pointer events, so a caption or value never comes between the pointer and what
    // lies behind it.
    t->mouseEnabled = false;
    to.addChild(t);
    return t;
}

// A filled rectangle in a colour, as the bars and dots are drawn.
std::shared_ptr<rt::Shape> block(double x, double y, double w, double h, unsigned colour) {
    auto s = std::make_shared<rt::Shape>();
    s->graphics.beginFill(colour);
    // The position goes into the drawing, and the shape itself stays at 0, 0.
    s->graphics.drawRect(x, y, w, h);
    s->graphics.endFill();
    s->mouseEnabled = false;
    return s;
}

// A row of 20 elements: the unlit ones stay, the lit ones are returned to be switched.
std::vector<rt::DisplayObjectPtr> litRow(rt::Container& to, double x, double y, double w, double h) {
    std::vector<rt::DisplayObjectPtr> lit;
    // The whole unlit row goes in first, so that each lit block covers its twin when shown.
    // Elements are 5 px apart: a row at 767 has its last block at 767 + 5 * 19 = 862.
    for (int i = 0; i < 20; ++i) to.addChild(block(x + 5 * i, y, w, h, BattleInterface::unlitColor));
    for (int i = 0; i < 20; ++i) {
        auto b = block(x + 5 * i, y, w, h, BattleInterface::litColor);
        b->visible = false;
        to.addChild(b);
        lit.push_back(b);
    }
    return lit;
}

// A library symbol drawn round its centre, tinted.
rt::DisplayObjectPtr tinted(const std::string& name, double x, double y, double scale, unsigned colour,
                            double alpha = 1) {
    auto s = List::librarySymbol(name);
    s->x = x;
    s->y = y;
    s->scaleX = s->scaleY = scale;
    s->colorTransform.setColor(colour);
    s->colorTransform.alphaMultiplier = alpha;
    s->mouseEnabled = false;
    return s;
}

// An unlit copy and a lit one over it; the lit one is returned, hidden.
rt::DisplayObjectPtr sign(rt::Container& to, const std::string& name, double x, double y, double scale) {
    // The unlit copy is left to the container alone. Callers get the lit one and switch it by its
    // visible flag.
    to.addChild(tinted(name, x, y, scale, BattleInterface::unlitColor));
    auto lit = tinted(name, x, y, scale, BattleInterface::litColor);
    lit->visible = false;
    to.addChild(lit);
    return lit;
}

// The triangle of a 15 x 15 arrow button, pointing left or right.
rt::DisplayObjectPtr triangle(bool right) {
    auto s = std::make_shared<rt::Shape>();
    s->graphics.beginFill(BattleInterface::symbolColor, 0.6);
    // The left arrow is the right one mirrored about x = 7.5, the middle of the button: 5 becomes
    // 10 and 11 becomes 4.
    if (right) {
        s->graphics.moveTo(5, 3.5);
        s->graphics.lineTo(11, 7.5);
        s->graphics.lineTo(5, 11.5);
    } else {
        s->graphics.moveTo(10, 3.5);
        s->graphics.lineTo(4, 7.5);
        s->graphics.lineTo(10, 11.5);
    }
    s->graphics.endFill();
    return s;
}

rt::DisplayObjectPtr buttonSymbol(const std::string& name) {
    auto s = std::make_shared<ImportedBitmap>(name + ".png");
    s->scaleX = s->scaleY = 0.12;
    s->colorTransform.setColor(BattleInterface::symbolColor);
    s->colorTransform.alphaMultiplier = 0.6;
    return s;
}

std::shared_ptr<EngineText> buttonLabel(const std::string& text) {
    // Created empty, because setButtonLabel() sets text, size and height together. The box matches
    // the 60 x 15 button.
    auto t = std::make_shared<EngineText>("", BattleInterface::symbolColor, 10, "center", 0, 0, 60, 15);
    BattleInterface::setButtonLabel(*t, text);
    t->alpha = 0.8;
    return t;
}

// A mode symbol over the weapon picture, in the colour of the round dots.
rt::DisplayObjectPtr modeSymbol(rt::Container& to, double x, double y, const std::function<void(rt::Graphics&)>& draw) {
    // draw works round the symbol's own origin, and x and y place it inside the container. It
    // stays hidden until fill() finds that the mode or the part applies.
    auto s = std::make_shared<rt::Shape>();
    draw(s->graphics);
    s->x = x;
    s->y = y;
    s->visible = false;
    s->mouseEnabled = false;
    to.addChild(s);
    return s;
}

// The same colour as dotArgb in the fill code, there with a full alpha byte. Change both, or the
// symbols and the round dots will differ.
constexpr unsigned dotColour = 0xC9C4FF;

} // namespace

BattleInterface::BattleInterface(BattleField* field) : battleField(field) {
    // build() comes first: placeMiniMap() looks up the index of portraitHolder, which must already
    // be a child.
    build();
    placeMiniMap();
    downListener_ = addEventListener(rt::events::MOUSE_DOWN, [this](rt::Event& e) { clickMouse(&e); });
    upListener_ = addEventListener(rt::events::MOUSE_UP, [this](rt::Event& e) { releaseMouse(&e); });
    frameListener_ = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event& e) { EF(&e); });
    // The stage is not known during construction, so its listeners wait for this event. The event
    // can come again when the HUD is taken off and put back, and listeningStage_ then keeps a
    // second pair from being registered.
    addedListener_ = addEventListener(rt::events::ADDED_TO_STAGE, [this](rt::Event&) {
        rt::Stage* s = stage();
        if (!s || listeningStage_) return;
        listeningStage_ = s;
        // When the pointer leaves the window, the button may be let go outside it. Leaving
        // therefore counts as a release and ends a minimap drag.
        leaveListener_ = s->addEventListener(rt::events::MOUSE_LEAVE, [this](rt::Event& e) { releaseMouse(&e); });
        wheelListener_ = s->addEventListener(rt::events::MOUSE_WHEEL, [this](rt::Event& e) {
            auto* m = dynamic_cast<rt::MouseEvent*>(&e);
            mouseWheel(m ? m->delta : 0);
        });
    });
}

// remove() may have been called before. It leaves a null stage pointer and an empty button list,
// so the second pass skips both.
BattleInterface::~BattleInterface() { remove(); }

// The order of the calls below is the order of painting: leather, values and print, lamp, portrait
// and weapon, glass, buttons, tooltip, hatching, log. Moving a block changes what covers what.
void BattleInterface::build() {
    // The panel's leather is a texture over the whole stage; the view is cut out of a copy.
    ImportedBitmap panel("BattleInterfaceBase.png");
    auto base = std::make_shared<rt::BitmapData>(880, 495, true, 0);
    // Two strips are copied and do not overlap: 240 x 495 on the right and 640 x 50 at the bottom.
    // The rest stays transparent, so the field shows through. If the picture has no pixels, the
    // panel is clear and the other widgets are still built.
    if (panel.bitmapData) {
        base->copyPixels(*panel.bitmapData, {viewWidth, 0, 880 - viewWidth, 495}, {viewWidth, 0});
        base->copyPixels(*panel.bitmapData, {0, viewHeight, viewWidth, 495 - viewHeight}, {0, viewHeight});
    }
    addChild(std::make_shared<rt::Bitmap>(base));
    auto& me = *this;

    // Value displays, dim as if behind smoked glass.
    Name = addText(me, "", 12, "center", 645, 6, 230, printAlpha);
    HPIndicator = make<Indicator>(3, false, litColor, unlitColor, 5, 10, 7);
    HPIndicator->x = 727;
    HPIndicator->y = 35;
    MoraleIndicator = make<Indicator>(3, false, litColor, unlitColor, 5, 10, 7);
    MoraleIndicator->x = 727;
    MoraleIndicator->y = 55;
    APIndicator = make<Indicator>(2, false, litColor, unlitColor, 5, 10, 7);
    APIndicator->x = 744;
    APIndicator->y = 95;
    HPBars = litRow(me, 767, 35, 3, 10);
    MoraleBars = litRow(me, 767, 55, 3, 10);
    // The last dot starts at 763 + 95 = 858 and ends at 861, where the thin post begins. The arrow
    // after it stands for points beyond the 20 that the row can show.
    APDots = litRow(me, 763, 98.5, 3, 3);
    addChild(block(861, 96, 1, 7, unlitColor));
    APOverflow = make<rt::Shape>();
    {
        auto& g = std::static_pointer_cast<rt::Shape>(APOverflow)->graphics;
        g.beginFill(litColor);
        g.moveTo(862, 96);
        g.lineTo(867, 100);
        g.lineTo(862, 104);
        g.endFill();
    }
    APOverflow->visible = false;

    const char* signNames[] = {"IndicatorBleeding",         "IndicatorBurning",   "IndicatorOverload",
                               "IndicatorEyeDamage",        "IndicatorArmDamage", "IndicatorLegDamage",
                               "IndicatorCriticallyWounded"};
    // Runs parallel to signNames, and the index also sets the place on the panel. signTexts in
    // tooltipAt() follows the same order, so a new or moved sign needs all three lists changed.
    rt::DisplayObjectPtr* signs[] = {&bleedingSign,  &burningSign,   &overloadSign,         &eyeDamageSign,
                                     &armDamageSign, &legDamageSign, &criticallyWoundedSign};
    for (int i = 0; i < 7; ++i) *signs[i] = sign(me, signNames[i], signsLeft + signsPitch * i, signsY, 0.19);

    LoadedAmmoName = addText(me, "", 10, "center", 750, 186, 75, valueAlpha);
    LoadedAmmoAmount = make<Counter>(3);
    LoadedAmmoAmount->x = 840;
    LoadedAmmoAmount->y = 188;
    WeaponModeName = addText(me, "", 11, "center", 665, 236, 190, valueAlpha);
    ReloadAmmoName = addText(me, "", 10, "center", 670, 291, 80, valueAlpha);
    ReloadAmmoAmount = make<Counter>(3);
    ReloadAmmoAmount->x = 775;
    ReloadAmmoAmount->y = 292;
    FirstAidName = addText(me, "", 10, "center", 25, 471, 155, valueAlpha);
    FirstAidAmount = make<Counter>(2);
    FirstAidAmount->x = 210;
    FirstAidAmount->y = 472;
    PickUpItem = addText(me, "", 10, "center", 335, 471, 155, valueAlpha);

    // Printed labels.
    addChild(tinted("HPBox", 756, 40, 0.12, litColor, printAlpha));
    addChild(tinted("MoraleBox", 756, 60, 0.12, litColor, printAlpha));
    addText(me, upText(1095), 9, "left", 724, 94, NAN, printAlpha);
    // One scale serves both rows: it sits at y 45, between the HP bars above and the morale bars
    // below. Twenty bars 5 px apart make 100 px, so one pixel stands for one percent.
    const char* marks[] = {"%", "0", "50", "100"};
    const double markX[] = {725, 767, 812, 857};
    for (int i = 0; i < 4; ++i) addText(me, marks[i], 7, "left", markX[i], 45, NAN, printAlpha);
    addText(me, upText(194), 12, "center", 645, 132, 230, printAlpha);
    WeaponName = addText(me, "", 11, "left", 730, 153, 140, printAlpha);
    WeaponType = addText(me, "", 9, "left", 730, 167, 140, printAlpha);
    addChild(tinted("AmmoSymbol", 738, 192.5, 0.12, litColor, printAlpha));
    addText(me, "X", 10, "left", 827, 186, NAN, printAlpha);
    addText(me, upText(195), 12, "center", 645, 257, 230, printAlpha);
    addText(me, upText(198), 9, "center", 670, 277, 80, printAlpha);
    addText(me, upText(199), 9, "center", 760, 277, 50, printAlpha);
    addText(me, upText(197), 11, "center", 5, 449, 295, printAlpha);
    addText(me, "X", 10, "left", 195, 471, NAN, printAlpha);
    addText(me, upText(196), 11, "center", 315, 449, 260, printAlpha);

    auto bulbOff = make<ImportedBitmap>("BulbLightRedOff.png");
    bulbOff->x = 7;
    bulbOff->y = 449;
    // Lies exactly over the unlit bulb. fill() shows it while healing mode is on.
    healingLight = make<ImportedBitmap>("BulbLightRedOn.png");
    healingLight->x = 7;
    healingLight->y = 449;
    healingLight->visible = false;

    // Minimap side counts; the map itself is placed after the picture layers.
    yourGroup = addText(me, "0", 10, "left", 672, 350, NAN, 1, BattleField::miniMapYourGroupColor & 0xFFFFFF);
    allies = addText(me, "0", 10, "left", 672, 362, NAN, 1, BattleField::miniMapAllyColor & 0xFFFFFF);
    enemies = addText(me, "0", 10, "right", 778, 350, 40, 1, BattleField::miniMapEnemyColor & 0xFFFFFF);

    portraitHolder = make<rt::Container>();
    portraitHolder->x = 650;
    portraitHolder->y = 30;
    portraitHolder->buttonMode = true;
    // With its children out of the way, the holder itself is the target of a click, whichever
    // portrait fill() has put inside.
    portraitHolder->mouseChildren = false;
    portraitHolder->addEventListener(rt::events::CLICK, [this](rt::Event& e) { clickPortraitExternal(&e); });
    // An empty holder still takes clicks over the whole frame.
    portraitHolder->graphics.beginFill(0x000000, 0);
    portraitHolder->graphics.drawRect(0, 0, 70, 80);
    portraitHolder->graphics.endFill();

    weaponIconHolder = make<rt::Container>();
    weaponIconHolder->x = 650;
    weaponIconHolder->y = 155;
    weaponIconHolder->mouseChildren = false;
    // One bitmap is kept for the whole life of the HUD, and fill() redraws the round dots in it.
    // The weapon picture goes in later at index 0, so the dots and the symbols below stay above
    // it.
    weaponIconAmmo = std::make_shared<rt::Bitmap>(std::make_shared<rt::BitmapData>(70, 70, true, 0));
    weaponIconAmmo->visible = false;
    weaponIconHolder->addChild(weaponIconAmmo);
    auto& w = *weaponIconHolder;
    weaponIconScope = modeSymbol(w, 5, 60, [](rt::Graphics& g) {
        g.lineStyle(1, dotColour);
        g.drawRect(0, 1, 10, 4);
        g.drawRect(3, -1, 4, 2);
    });
    // The x here is a starting value: fill() sets it again according to whether a scope is shown
    // beside it.
    weaponIconLaser = modeSymbol(w, 25, 60, [](rt::Graphics& g) {
        g.lineStyle(1, dotColour);
        g.drawRect(0, 1, 6, 4);
        g.moveTo(6, 3);
        g.lineTo(12, 3);
    });
    weaponIconAimedShot = modeSymbol(w, 62, 6, [](rt::Graphics& g) {
        g.lineStyle(1, dotColour);
        g.drawCircle(0, 0, 3.5);
        g.moveTo(-5, 0);
        g.lineTo(5, 0);
        g.moveTo(0, -5);
        g.lineTo(0, 5);
    });
    weaponIconHeadShot = modeSymbol(w, 62, 19, [](rt::Graphics& g) {
        g.lineStyle(1, dotColour);
        g.drawCircle(0, -1.5, 2.5);
        g.moveTo(-4, 5);
        g.lineTo(-4, 3.5);
        g.lineTo(4, 3.5);
        g.lineTo(4, 5);
    });
    weaponIconParallelShots = modeSymbol(w, 57, 40, [](rt::Graphics& g) {
        g.lineStyle(1, dotColour);
        for (double y : {0.0, 3.0, 6.0}) {
            g.moveTo(0, y);
            g.lineTo(10, y);
        }
    });
    weaponIconBurstSymbol = modeSymbol(w, 56, 30, [](rt::Graphics& g) {
        g.beginFill(dotColour);
        for (double x : {0.0, 4.0, 8.0}) g.drawRect(x, 0, 2, 2);
        g.endFill();
    });
    weaponIconBurstText = std::make_shared<EngineText>("", dotColour, 8, "right", 40, 31, 28);
    weaponIconBurstText->visible = false;
    weaponIconHolder->addChild(weaponIconBurstText);

    // The glass lies over the portrait: it must not take the portrait's clicks.
    auto glass = make<rt::Container>();
    glass->mouseEnabled = glass->mouseChildren = false;
    glass->addChild(std::make_shared<ImportedBitmap>("BattleInterfaceGlass.png"));

    // Buttons.
    auto command = [this](const std::string& c) {
        if (battleField) battleField->pressButton(c);
    };
    // Completes the two picture names, places the button and lists it. turnOnOff() and remove()
    // walk that list, so a button left out of it would stay active in others' turns and miss its
    // remove() call.
    auto addButton = [&](const std::string& pictures, rt::DisplayObjectPtr symbol, double sx, double sy, double x,
                         double y, const std::string& cmd) {
        auto b =
            make<InterfaceButton>(pictures + "Up.png", pictures + "Down.png", std::move(symbol), sx, sy, command, cmd);
        b->x = x;
        b->y = y;
        buttons.push_back(b);
        return b;
    };
    addButton("Button40x15", buttonSymbol("ButtonSymbolSwitch"), 14, 1.5, 730, 210, "switch weapon");
    addButton("Button40x15", buttonSymbol("ButtonSymbolUnload"), 14, 1.5, 780, 210, "unload weapon");
    addButton("Button40x15", buttonSymbol("ButtonSymbolDrop"), 14, 1.5, 830, 210, "drop weapon");
    addButton("Button15x15", triangle(false), 0, 0, 650, 235, "prev weapon mode");
    addButton("Button15x15", triangle(true), 0, 0, 855, 235, "next weapon mode");
    addButton("Button15x15", triangle(false), 0, 0, 650, 290, "prev ammo type");
    addButton("Button15x15", triangle(true), 0, 0, 755, 290, "next ammo type");
    // The three captions are kept in members because fill() changes their words. addButton() takes
    // its symbol by value and moves from that copy, so the member goes on sharing the caption.
    reloadText = buttonLabel(upText(195));
    addButton("Button60x15", reloadText, 0, 0, 810, 290, "reload");
    addButton("Button15x15", triangle(false), 0, 0, 10, 470, "prev first aid");
    addButton("Button15x15", triangle(true), 0, 0, 180, 470, "next first aid");
    addButton("Button15x15", triangle(false), 0, 0, 320, 470, "prev pick up pos");
    addButton("Button15x15", triangle(true), 0, 0, 490, 470, "next pick up pos");
    firstAidText = buttonLabel(upText(193));
    addButton("Button60x15", firstAidText, 0, 0, 235, 470, "switch healing mode");
    pickUpText = buttonLabel(upText(193));
    addButton("Button60x15", pickUpText, 0, 0, 510, 470, "pick up weapon");
    // Calls back through openOptions() and sends no command to the field. It is still put in the
    // list, so it is switched off with the others.
    auto options = make<InterfaceButton>("TVButtonUp.png", "TVButtonDown.png", nullptr, 0, 0,
                                         std::function<void()>([this] { openOptions(); }));
    options->x = 850;
    options->y = 470;
    buttons.push_back(options);
    addButton("LaunchButton", nullptr, 0, 0, 595, 455, "next turn");

    // Tooltip.
    pointerInfoBG = make<rt::Shape>();
    pointerInfoBG->mouseEnabled = false;
    pointerInfoBG->visible = false;
    pointerInfoText = addText(me, "", 12, "center", 0, 0, NAN, 1, pointerInfoFGColor);
    // tooltipAt() joins its lines with line breaks.
    pointerInfoText->setMultiline(true);
    pointerInfoText->visible = false;

    // The hatching: a two-pixel checkerboard over the HUD, the view left clear.
    auto hatch = std::make_shared<rt::BitmapData>(880, 495, true, 0);
    for (int y = 0; y < 495; ++y)
        for (int x = 0; x < 880; ++x)
            if ((x > viewWidth || y > viewHeight) && ((x % 4 < 2) != (y % 4 < 2))) hatch->setPixel32(x, y, 0xFF000000);
    disabledScreen = std::make_shared<rt::Bitmap>(hatch);
    // Its visible flag doubles as the state of the HUD: while it is shown, EF() steps the log and
    // does nothing more.
    disabledScreen->visible = false;
    addChild(disabledScreen);

    logLayer = make<rt::Container>();
    // The layer lies over the field view, so clicks have to pass through the messages.
    logLayer->mouseEnabled = logLayer->mouseChildren = false;
}

void BattleInterface::placeMiniMap() {
    // Without a field or a map the HUD simply has no minimap.
    if (!battleField) return;
    const auto& map = battleField->interfaceData.miniMap;
    if (!map) return;
    // Taking the portrait holder's index puts the map right beneath it, so the glass, the buttons
    // and the tooltip stay above.
    addChildAt(map, getChildIndex(portraitHolder.get()));
    map->x = 745;
    map->y = 350;
    // The map belongs to the field's data and may carry an older scale. It is reset so that the
    // size read next is the unscaled one.
    map->scaleX = map->scaleY = 1;
    const double w = map->width(), h = map->height();
    if (w > 0 && h > 0) {
        // Fits the map into a frame of 150 x 115 without distortion. A wide one is scaled by width
        // and centred on 407.5, the middle of the frame: 300 x 150 gets scale 0.5, becomes 75 high
        // and moves to y = 370. Otherwise the height decides, the map fills the frame from top to
        // bottom and y stays 350. An empty map keeps scale 1, which avoids a division by zero.
        if (w / h > 150.0 / 115.0) {
            map->scaleX = map->scaleY = 150 / w;
            map->y = 407.5 - map->height() / 2;
        } else {
            map->scaleX = map->scaleY = 115 / h;
        }
    }
    // The mask is a child of the HUD and not of the map, so the frame's outline keeps its size
    // whatever scale the map got.
    auto mask = std::make_shared<ImportedBitmap>("MiniMapMask.png");
    mask->x = 670;
    mask->y = 350;
    addChildAt(mask, getChildIndex(map.get()));
    map->setMask(mask);
    // clickMouse() judges a press by its coordinates, so the map needs no pointer events of its
    // own.
    map->mouseEnabled = false;
}

void BattleInterface::openOptions() {
    // The default is a function that does nothing, but an owner may assign an empty one, and
    // calling that would throw.
    if (onOpenOptions) onOpenOptions();
}

void BattleInterface::clickPortraitExternal(rt::Event*) {
    // Empty until an owner sets it, hence the test.
    if (onClickPortrait) onClickPortrait();
}

void BattleInterface::setButtonLabel(EngineText& label, const std::string& text) {
    constexpr double fullSize = 10, leastSize = 6, room = 56;
    // Starts from full size each time, so a label shrunk for a long word grows back for a short
    // one.
    label.setSize(fullSize);
    label.setText(text);
    // Goes down by half a point until the text fits in 56 px, which leaves 2 px free on either
    // side of the button. If width follows size, a word 62 px wide at 10 is 58.9 at 9.5 and 55.8
    // at 9, where it stops. One still too wide at 6 stays at 6.
    for (double size = fullSize - 0.5; label.textWidth() > room && size >= leastSize; size -= 0.5) label.setSize(size);
    // 7.5 is half the button's height. This comes last because the size chosen above changes the
    // height of the letters.
    label.centreGlyphsOn(7.5);
}

} // namespace q2
