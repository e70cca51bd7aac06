/*
 * Lays out the route chart screen and handles entering and leaving it. The constructor first makes
 * the saved view usable, then creates the widgets, and then runs the update methods that write
 * into them. View and course are held in the GameData it points to, so a finished course can be
 * drawn again on a fresh screen. Listeners are recorded as they are added, and remove() uses that
 * record to unhook them before the children go.
 */
#include "IsoEngine/map/NavigationScreen.h"

#include <cmath>
#include <numbers>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/KitSettings.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/display/Event.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

// Our parchment chart: 560 x 410, the map panel's size.
constexpr const char* chartPicture = "NavigationChart.png";
constexpr double panelWidth = 560, panelHeight = 410;
constexpr double sideX = 640, sideY = 42, sideWidth = 220;

std::string upper(int id) { return rt::toUpper(Texts::fetch(id)); }

// These rectangles serve as masks, so their extent matters and not their colour. The coordinates
// count in the parent the box is added to, which decides whether a mask moves with the content it
// clips.
std::shared_ptr<rt::Shape> box(double x, double y, double w, double h) {
    auto s = std::make_shared<rt::Shape>();
    s->graphics.beginFill(0x000000);
    s->graphics.drawRect(x, y, w, h);
    s->graphics.endFill();
    return s;
}

// A small triangle pointing down, drawn around its centre; turned for the other ways.
std::shared_ptr<rt::Shape> arrowLabel(double rotation) {
    auto s = std::make_shared<rt::Shape>();
    s->graphics.beginFill(0x443311);
    s->graphics.moveTo(-6, -3);
    s->graphics.lineTo(6, -3);
    s->graphics.lineTo(0, 4);
    s->graphics.lineTo(-6, -3);
    s->graphics.endFill();
    s->rotation = rotation;
    return s;
}

} // namespace

// build() has to precede the updates because updateZoom() and updateMap() dereference the marks it
// creates. updateZoom() then runs before updateMap(), since it clamps the scale from which the
// offsets and grid spacing are computed.
NavigationScreen::NavigationScreen(GameData* game) : GD(game) {
    keepViewUsable();
    build();
    // A course left open when the planner was closed is not picked up again.
    if (GD && !GD->routeEnd) GD->routeStart.reset();
    // The line shape is new and empty, so a stored course must be drawn into it; updateMarks()
    // places the two end marks but not the line.
    if (GD && GD->routeStart && GD->routeEnd)
        drawCourse(GD->routeStart->x, GD->routeStart->y, GD->routeEnd->x, GD->routeEnd->y);
    updateZoom();
    updateMap();
    updateInfoText();
    updateMarks();

    // The target is kept as a raw pointer beside its listener id, so remove() has to run while
    // these objects still exist.
    auto listen = [this](rt::DisplayObject* target, const char* type, auto fn) {
        listeners_.emplace_back(target, target->addEventListener(type, fn));
    };
    listen(this, rt::events::ENTER_FRAME, [this](rt::Event& e) { EF(&e); });
    listen(this, rt::events::MOUSE_MOVE, [this](rt::Event& e) { MM(&e); });
    listen(map.get(), rt::events::MOUSE_WHEEL, [this](rt::Event& e) { wheelZoom(e); });
    listen(map.get(), rt::events::MOUSE_DOWN, [this](rt::Event& e) { clickOnMap(&e); });
    listen(this, rt::events::ADDED_TO_STAGE, [this](rt::Event& e) { setFocus(&e); });
    listen(this, rt::events::KEY_DOWN, [this](rt::Event& e) { keyPressed(e); });
    listen(this, rt::events::KEY_UP, [this](rt::Event& e) { keyReleased(e); });
}

// A save from before the planner, or a damaged one, may hold no usable view; the chart then
// opens at scale 1 over the caravan instead of drawing nothing.
void NavigationScreen::keepViewUsable() {
    if (!GD) return;
    // A finite scale outside the limits is left to the clamp in updateZoom(), but NaN must be
    // caught here because it passes through std::clamp unchanged.
    if (!std::isfinite(GD->mapScale)) GD->mapScale = 1;
    // One bad coordinate replaces both, so a saved x is not mixed with the caravan's y.
    if (std::isfinite(GD->mapCenterX) && std::isfinite(GD->mapCenterY)) return;
    const Caravan* player = GD->Caravans.empty() ? nullptr : GD->Caravans[0].get();
    GD->mapCenterX = player ? player->x : 0;
    GD->mapCenterY = player ? player->y : 0;
}

void NavigationScreen::build() {
    panel = std::make_shared<Dialogue>(rt::stageWidth, rt::stageHeight);
    addChild(panel);
    // The chart starts at (40, 42) and measures 560 by 410, so these lines run along its edges at
    // x 40 and 600 and at y 42 and 452.
    panel->drawHorizontalLine(42, 40, 600);
    panel->drawHorizontalLine(452, 40, 600);
    panel->drawVerticalLine(40, 42, 452);
    panel->drawVerticalLine(600, 42, 452);

    auto side = make<rt::Container>();
    side->x = sideX;
    side->y = sideY;
    auto sideBG = side->make<ImportedBitmap>(chartPicture);
    // 220 - 560 = -340 shifts the picture left until its right-hand 220 pixels fill the side
    // panel; the mask hides the rest.
    sideBG->x = sideWidth - panelWidth;
    auto sideMask = box(0, 0, sideWidth, panelHeight);
    side->addChild(sideMask);
    sideBG->setMask(sideMask);
    side->filters = {std::make_shared<rt::DropShadowFilter>(4, 45, 0x000000, 0.6, 6, 6, 1, 2)};

    panel->addToMask(std::make_shared<EngineText>(upper(titleText), 0xFFFFFF, 14, "center", sideX, 12, sideWidth));

    closeButton = std::make_shared<Button>(
        2, [this] { closeThis(); }, upper(closeText));
    closeButton->x = 647;
    closeButton->y = 459;
    addChild(closeButton);

    buildChart();
    buildButtons();

    infoText = std::make_shared<EngineText>("", innerMapColor, 14, "center", 650, 52, 200, 390, true, true);
    infoText->mouseEnabled = false;
    addChild(infoText);
    navText = std::make_shared<EngineText>("", markerColor, 12, "left", 60, 62, 500, 390, true, true);
    // This text lies over the chart, so it must not take the mouse, or it would block clicks and
    // wheel turns meant for the map.
    navText->mouseEnabled = false;
    addChild(navText);
    buildTextButtons();
}

void NavigationScreen::buildChart() {
    map = make<rt::Container>();
    map->x = 40;
    map->y = 42;
    auto mapMask = box(40, 42, panelWidth, panelHeight);
    addChild(mapMask);
    map->setMask(mapMask);

    auto bg = map->make<ImportedBitmap>(chartPicture);
    bg->scaleX = -1; // mirrored, so the chart does not repeat the side panel
    // The negative scale flips the picture to the left of its origin, covering -560 to 0; adding
    // the panel width brings it back to 0 to 560.
    bg->x = panelWidth;
    bg->filters = {std::make_shared<rt::GlowFilter>(0x332211, 0.8, 24, 24, 1.5, 2, true)};
    mapBG = bg;

    innerMapLines = map->make<rt::Shape>();
    // The three rectangles stand 5 pixels apart, and drawGrid() puts its ticks and bands into the
    // gap between the outer two.
    auto frames = map->make<rt::Shape>();
    frames->graphics.lineStyle(2, innerMapColor);
    frames->graphics.drawRect(15, 15, 530, 380);
    frames->graphics.lineStyle(1, innerMapColor);
    frames->graphics.drawRect(10, 10, 540, 390);
    frames->graphics.drawRect(5, 5, 550, 400);

    innerMap = map->make<rt::Container>();
    innerMap->mouseEnabled = false;
    innerMap->mouseChildren = false;
    // The mask is attached to map and not to innerMap, because innerMap is moved and scaled on pan
    // and zoom and would carry the clipping frame along.
    auto innerMask = box(15, 15, 530, 380);
    map->addChild(innerMask);
    innerMap->setMask(innerMask);

    // Later children are drawn on top, so the towns go in before the course line, the position and
    // the end marks.
    buildTownMarks();
    markerLine = innerMap->make<rt::Shape>();
    navigationMark = innerMap->make<rt::Shape>();
    startMark = innerMap->make<rt::Shape>();
    startMark->graphics.lineStyle(1.5, markerColor);
    startMark->graphics.drawCircle(0, 0, 3);
    endMark = innerMap->make<rt::Shape>();
    endMark->graphics.beginFill(markerColor);
    // The tip sits at the origin, so turning and scaling leave it exactly on the end point.
    // Unturned it points up, which matches bearing 0 for north.
    endMark->graphics.moveTo(0, 0);
    endMark->graphics.lineTo(4, 6);
    endMark->graphics.lineTo(-4, 6);
    endMark->graphics.lineTo(0, 0);
    endMark->graphics.endFill();
}

void NavigationScreen::buildTownMarks() {
    if (!GD) return;
    // Marks share the index of their town, so an absent town leaves an empty mark instead of
    // shifting the later ones.
    mapTowns.resize(GD->Towns.size());
    for (std::size_t i = 0; i < GD->Towns.size(); ++i) {
        const Town* town = GD->Towns[i].get();
        if (!town) continue;
        NavigationTownMark& mark = mapTowns[i];
        mark.disp = innerMap->make<rt::Container>();
        // Positions inside innerMap are map units divided by 8, without the zoom: a town at x 4000
        // stands at 500, and the container's scale does the rest.
        mark.disp->x = town->x() / defaultReduction;
        mark.disp->y = town->y() / defaultReduction;
        mark.disp->visible = false;
        // A population of 1000 gives a radius of 5. The name uses the same value as its y, so it
        // starts at the lower edge of the dot.
        const double radius = 3 + town->population / 500;
        mark.circle = mark.disp->make<rt::Shape>();
        mark.circle->graphics.beginFill(innerMapColor);
        mark.circle->graphics.drawCircle(0, 0, radius);
        mark.circle->graphics.endFill();
        mark.text = std::make_shared<EngineText>(town->name(), innerMapColor, 12, "center", 0, radius, 200);
        mark.disp->addChild(mark.text);
    }
}

void NavigationScreen::buildButtons() {
    struct Place {
        int style;
        // A turn of -90 swings the 206 pixel width upwards from the origin, so y = 144 + 206 makes
        // a side button span 144 to 350. The label turns along: the arrow that points down then
        // points right.
        double x, y, rotation;
        ButtonLabel label;
    };
    // The side buttons stand on end, turned so their light edge stays at the top left.
    const std::array<Place, 7> places = {{
        {2, 217, 9, 0, arrowLabel(180)},
        {2, 607, 144 + 206, -90, arrowLabel(0)},
        {2, 217, 459, 0, arrowLabel(0)},
        {2, 7, 144 + 206, -90, arrowLabel(180)},
        {8, 607.5, 42, 0, "+"},
        {8, 607.5, 72, 0, "-"},
        {8, 607.5, 429, 0, "R"},
    }};
    // The position in the list is the button's meaning: pressedButtons, keyButton() and the switch
    // in EF() use the same numbers, so reordering must be done in all of them.
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Place& p = places[i];
        auto button = std::make_shared<Button>(p.style, nullptr, p.label);
        button->x = p.x;
        button->y = p.y;
        button->rotation = p.rotation;
        button->downFunction = [this](Button& b) { pressButton(b); };
        button->outFunction = [this](Button& b) { releaseButton(b); };
        addChild(button);
        buttons[i] = button;
    }
}

NavigationTextButton NavigationScreen::textButton(int text, double x, double y,
                                                  void (NavigationScreen::*click)(rt::Event*)) {
    // The face of the game's wide push button, narrowed to the side panel, with its label.
    constexpr int style = 2;
    constexpr double faceWidth = 206, width = 180, height = 26;
    NavigationTextButton b;
    b.disp = make<rt::Container>();
    b.disp->x = x;
    b.disp->y = y;
    auto face = b.disp->make<ImportedBitmap>("InterfaceButton2Up.png");
    face->scaleX = width / faceWidth;
    // The label box is dereferenced without a test, so the style chosen above must be one that has
    // a label box.
    const Button::LabelBox& label = *Button::labelBox(style);
    b.txt = std::make_shared<EngineText>(upper(text), label.colour, label.size, "center", 0, 0, width);
    b.txt->centreGlyphsOn(height / 2);
    b.txt->mouseEnabled = false;
    b.disp->addChild(b.txt);
    b.hit = b.disp->make<rt::Shape>();
    b.hit->graphics.beginFill(0xFFFFFF, 0);
    b.hit->graphics.drawRect(0, 0, width, height);
    b.hit->graphics.endFill();
    b.disp->mouseChildren = false;
    b.disp->buttonMode = true;
    // The member function pointer is bound to this screen here, and the listener joins the common
    // list so that remove() also unhooks these buttons.
    listeners_.emplace_back(
        b.disp.get(), b.disp->addEventListener(rt::events::CLICK, [this, click](rt::Event& e) { (this->*click)(&e); }));
    return b;
}

void NavigationScreen::buildTextButtons() {
    goButton = textButton(goText, 660, 352, &NavigationScreen::goButtonFunction);
    invertButton = textButton(invertText, 660, 382, &NavigationScreen::invertButtonFunction);
}

void NavigationScreen::setFocus(rt::Event*) {
    // stage() may be null, so the constructor hooks this to ADDED_TO_STAGE; the screen needs the
    // focus to receive its key events.
    if (rt::Stage* s = stage()) s->setFocus(this);
}

void NavigationScreen::closeThis() {
    if (!GD) return;
    // Without a recorded mode to go back to, leaving leads to travel mode.
    GD->setMode(GD->cameFromMode.value_or(GameData::travelMode));
    stopped = true;
}

void NavigationScreen::goButtonFunction(rt::Event*) {
    // A course without a finite direction cannot set the caravan off, so the click is ignored,
    // sound included.
    if (!GD || GD->Caravans.empty() || !std::isfinite(direction)) return;
    if (KitSettings::soundFXOn) rt::Sound::play("SFXClick");
    Caravan& player = *GD->Caravans[0];
    // The bearing is in degrees and the caravan takes radians: 90 becomes pi / 2.
    player.direction = direction / 180 * std::numbers::pi;
    player.moving = true;
    GD->skipPause = true;
    // From a town the town is left the normal way first.
    const int from = GD->cameFromMode.value_or(GameData::travelMode);
    if (from != GameData::travelMode) GD->setMode(from);
    stopped = true;
    GD->setMode(GameData::travelMode);
    if (GD->mapMode) GD->mapMode->setMusicFadeIn(true);
}

void NavigationScreen::invertButtonFunction(rt::Event*) {
    if (!GD || !GD->routeStart || !GD->routeEnd) return;
    if (KitSettings::soundFXOn) rt::Sound::play("SFXClick");
    // The drawn line joins the same two points either way round, so it is not redrawn; the text
    // and the marks do depend on the order.
    std::swap(GD->routeStart, GD->routeEnd);
    updateInfoText();
    updateMarks();
}

void NavigationScreen::remove() {
    // Unhooking comes first, while the raw targets are still held by the members and the child
    // list.
    for (auto& [target, id] : listeners_) target->removeEventListener(id);
    listeners_.clear();
    if (rt::Stage* s = stage()) s->setFocus(nullptr);
    for (const auto& b : buttons)
        if (b) b->remove();
    if (closeButton) closeButton->remove();
    if (panel) panel->remove();
    removeChildren();
    mapTowns.clear();
    // With GD cleared, later calls to the methods that test it return at once.
    GD = nullptr;
}

} // namespace q2
