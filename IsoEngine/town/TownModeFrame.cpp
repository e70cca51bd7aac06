/*
 * Builds the town screen's frame, switches its pages and takes the screen down again. The
 * constructor lays out five layers, one for the frame and one for each of four pages, fills them,
 * then adds the panels and the tooltip on top. A menu click either goes to setScreen, which shows
 * one page and has refreshPage refill it, or asks GameData for another mode. EF drives the tooltip
 * frame by frame while no panel or dialogue is open, and a closing trade or facility panel reports
 * through closePanel. remove() unhooks listeners and clears GD, which setScreen, townObject and
 * updateBottomLine test before working.
 */
#include "IsoEngine/town/TownMode.h"

#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/List.h"
#include "Interface/MathFunctions.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/ConsProdGraph.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/StatusLine.h"
#include "IsoEngine/town/HealingFacility.h"
#include "IsoEngine/town/PoliceStation.h"
#include "IsoEngine/town/School.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"
#include "shell/CutOut.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {

constexpr double statusX = 10;
constexpr int statisticsTutorial = 21, industriesTutorial = 23;
// Menu entries 0 to 3 are pages 1 to 4; these three switch the game mode instead.
constexpr int caravanMenuButton = 4, routePlannerButton = 5, leaveButton = 6;
constexpr double menuX = 670, menuWidth = 200, menuHeight = 40;
constexpr double ruleY = 466, statusY = 472, statusSize = 12;
// Limits for the tooltip box; placeTooltip tests them with a further 5 pixels of margin.
constexpr double tooltipRight = 875, tooltipBottom = 490;
constexpr unsigned captionColour = 0xFFFFFF;
// The foreground is darkened to the brown of old leather.
constexpr double tintRed = 0.3, tintGreen = 0.2, tintBlue = 0.1;
// Up to 18 characters stay whole; a longer name keeps 17 and gains a full stop, which makes 18
// again.
constexpr std::size_t menuNameLength = 17, menuNameLimit = 18;

rt::ShapePtr filledRect(double x, double y, double width, double height, unsigned colour, double alpha) {
    auto shape = std::make_shared<rt::Shape>();
    shape->graphics.beginFill(colour, alpha);
    shape->graphics.drawRect(x, y, width, height);
    shape->graphics.endFill();
    return shape;
}

// A town's name on its menu button: a long one is cut, so the caption keeps to the plate.
std::string menuName(const std::string& name) {
    const std::string upper = rt::toUpper(name);
    // Counted in characters, not bytes: the names may carry accents.
    std::vector<std::size_t> starts;
    // A UTF-8 continuation byte has the top bits 10, so only bytes that begin a character are
    // recorded: a two-byte accented letter adds one entry.
    for (std::size_t i = 0; i < upper.size(); ++i)
        if ((static_cast<unsigned char>(upper[i]) & 0xC0) != 0x80) starts.push_back(i);
    if (starts.size() <= menuNameLimit) return upper;
    // starts[17] is the byte offset of the 18th character, so the cut cannot split one. A
    // 20-character name keeps its first 17.
    return upper.substr(0, starts[menuNameLength]) + ".";
}

} // namespace

// Child order decides what covers what, so the build order matters. buildLayers comes before the
// other builders because they add to the layers in screens.
TownMode::TownMode(GameData* game, int town, int currScreen) : GD(game), town(town), currScreen(currScreen) {
    addChild(std::make_shared<ImportedBitmap>("TownBG.jpg"));
    buildLayers();
    buildFrame();
    buildTownMap();
    buildStats();
    buildHiring();
    buildIndustries();
    // Needs the layers and categoryMarker in place: it toggles each page's disp and moves the
    // marker.
    setScreen(currScreen);
    updateBottomLine();
    buildPanels();
    // Added last so that it is drawn above the panels too. It ignores the pointer, otherwise it
    // could come between the pointer and what lies beneath.
    cursorInfo = make<rt::Container>();
    cursorInfo->mouseEnabled = false;
    cursorInfo->mouseChildren = false;
    cursorInfo->visible = false;
    cursorInfo->alpha = 0;
    frameListener_ = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event&) { EF(); });
}

// Unhooks nothing itself: detaching listeners and closing the child panels is the work of
// remove().
TownMode::~TownMode() = default;

// Null for an index outside Towns and after remove() has cleared GD; the frame and menu then use
// an empty name.
Town* TownMode::townObject() const {
    if (!GD || town < 0 || std::size_t(town) >= GD->Towns.size()) return nullptr;
    return GD->Towns[std::size_t(town)].get();
}

void TownMode::buildLayers() {
    for (std::size_t i = 0; i < screens.size(); ++i) {
        TownLayer& layer = screens[i];
        layer.disp = make<rt::Container>();
        layer.group = layer.disp->make<rt::Container>();
        // Alpha and Erase children need a parent composed in its own buffer; this mode confines
        // their effect to the layer's foreground.
        layer.group->blendMode = rt::BlendMode::Layer;
        auto foreground = std::make_shared<ImportedBitmap>("InterfaceForeground.png");
        foreground->colorTransform.redMultiplier = tintRed;
        foreground->colorTransform.greenMultiplier = tintGreen;
        foreground->colorTransform.blueMultiplier = tintBlue;
        layer.group->addChild(foreground);
        layer.foreground = foreground;
        // The order of the children counts: the stencil limits the foreground drawn before it, and
        // the cuts then erase from that result.
        layer.stencil = layer.group->make<rt::Container>();
        layer.stencil->blendMode = rt::BlendMode::Alpha;
        // Keeps the rest of the layer almost clear rather than empty.
        layer.stencil->addChild(filledRect(0, 0, rt::stageWidth, rt::stageHeight, 0xFFFFFF, 0.01));
        layer.cuts = layer.group->make<rt::Container>();
        layer.cuts->blendMode = rt::BlendMode::Erase;
        layer.content = layer.disp->make<rt::Container>();
        // The frame's layer spans the whole stage with title, menu and status line, so it gets
        // neither a panel nor the page clip.
        if (i == 0) continue;
        // The pages of text and figures stand on a panel of the foreground; the town map
        // is its own picture.
        if (i > 1) layer.stencil->addChild(filledRect(10, 60, pageWidth - 20, pageHeight - 64, 0xFFFFFF, 0.88));
        // Confines a page to 660 by 462, clear of the menu at x 670 and the rule at y 466.
        auto clip = filledRect(0, 0, pageWidth, pageHeight, 0xFFFFFF, 1);
        layer.disp->addChild(clip);
        layer.disp->setMask(clip);
    }
}

void TownMode::buildFrame() {
    TownLayer& frame = screens[0];
    categoryMarker = frame.content->make<rt::Shape>();
    // Drawn around its own origin with a margin of 3 on each side, so setScreen only has to copy a
    // button's y.
    categoryMarker->graphics.lineStyle(2, screenParts::parchment, 0.8);
    categoryMarker->graphics.drawRect(-3, -3, menuWidth + 6, menuHeight + 6);
    categoryMarker->x = menuX;

    const Town* place = townObject();
    title = std::make_shared<EngineText>(place ? rt::toUpper(place->name()) : std::string(), captionColour, 24,
                                         "center", 0, 18, pageWidth, NAN, false, false, "", "bold");
    // Text in the stencil works through its opacity: the letters come out in the tinted
    // foreground, not in captionColour.
    frame.stencil->addChild(title);

    frame.stencil->addChild(filledRect(0, ruleY, rt::stageWidth, 2, 0xFFFFFF, 1));
    auto statusText = [&](const std::string& align) {
        auto text = std::make_shared<EngineText>("", captionColour, statusSize, align, 0, statusY, NAN, NAN, false,
                                                 false, "", "bold");
        // The field's width follows its text, which updateBottomLine relies on to place the three
        // fields.
        text->setAutoSize(rt::TextFieldAutoSize::Left);
        frame.stencil->addChild(text);
        return text;
    };
    cargoText = statusText("left");
    moneyText = statusText("left");
    dateText = statusText("left");
    buildMenu();
}

void TownMode::buildMenu() {
    TownLayer& frame = screens[0];
    const Town* place = townObject();
    for (std::size_t k = 0; k < menuButtons.size(); ++k) {
        // The first button carries the town's own name, shortened to fit; the others take their
        // captions from buttonTexts.
        const std::string caption =
            k == 0 ? menuName(place ? place->name() : std::string()) : screenParts::upper(buttonTexts[k]);
        auto plate = CutOut::plate(menuWidth, menuHeight, caption, 15, 0xFFFFFF);
        plate->x = menuX;
        plate->y = buttonPositions[k];
        frame.stencil->addChild(plate);
        menuPlates[k] = plate;
        // The plate is only a shape in the stencil, so a separate area of the same size and place
        // in the content layer takes the click.
        menuButtons[k] = CutOut::hitArea(menuX, buttonPositions[k], menuWidth, menuHeight,
                                         [this, k] { pressMainMenuButton(int(k)); });
        frame.content->addChild(menuButtons[k]);
    }
}

void TownMode::buildPanels() {
    tradeWindow = std::make_shared<TradeWindow>(GD);
    tradeWindow->visible = false;
    tradeWindow->onExit = [this] { closePanel(); };
    addChild(tradeWindow);
    healingFacility = std::make_shared<HealingFacility>(GD);
    policeStation = std::make_shared<PoliceStation>(GD);
    school = std::make_shared<School>(GD);
    // The three facility panels must exist by now, since facilities() copies the pointers as they
    // stand.
    for (const std::shared_ptr<FacilityPanel>& panel : facilities()) {
        panel->visible = false;
        panel->onExit = [this] { closePanel(); };
        addChild(panel);
    }
    // Added after the panels, so the calculator and the two dialogues lie above them.
    calculator = std::make_shared<Calculator>();
    calculator->visible = false;
    addChild(calculator);
    confirmDialogue = YesNoDialogue::addHidden(*this);
    messageDialogue = YesNoDialogue::addHidden(*this, true);
}

std::array<std::shared_ptr<FacilityPanel>, 3> TownMode::facilities() const {
    return {healingFacility, policeStation, school};
}

void TownMode::closePanel() {
    // Every panel hides itself before it reports; hiding it again is harmless.
    if (tradeWindow) tradeWindow->visible = false;
    // Money, cargo or date may have changed while the panel was open, so the status line is
    // refreshed; setScreen without a page then refills the current one.
    updateBottomLine();
    setScreen();
}

void TownMode::setScreen(std::optional<int> page) {
    if (!GD) return; // torn down
    if (page) currScreen = *page;
    // Any page outside 1 to 4 falls back to the town map, which also keeps the indexing below in
    // range.
    if (currScreen < 1 || currScreen > pages) currScreen = 1;
    GD->lastTownCategory = currScreen;
    for (int i = 1; i <= pages; ++i) screens[std::size_t(i)].disp->visible = i == currScreen;
    // Pages count from 1 and buttons from 0: page 3 takes entry 2, y 152.
    categoryMarker->y = buttonPositions[std::size_t(currScreen - 1)];
    refreshPage();
}

void TownMode::refreshPage() {
    const Town* place = townObject();
    // Story-only towns show the same pages but never raise the tutorials.
    const bool storyOnly = place && place->preset().storyOnly;
    switch (currScreen) {
    case 1: updateTownScreen(); break;
    case 2:
        updateStats();
        if (!storyOnly && GD) GD->displayTutorial(statisticsTutorial);
        break;
    case 3: updateHiring(); break;
    case 4:
        updateIndustries();
        if (!storyOnly && GD) GD->displayTutorial(industriesTutorial);
        break;
    default: break;
    }
}

void TownMode::pressMainMenuButton(int k) {
    if (GameData::soundFXOn) rt::Sound::play("SFXPage");
    // Leaving tears the screen down; it must outlive its own handler.
    auto keep = shared_from_this();
    switch (k) {
    case 0:
    case 1:
    case 2:
    // Changing page keeps the screen running, so this returns before stopped is set.
    case 3: setScreen(k + 1); return;
    case caravanMenuButton:
        if (GD) GD->setMode(GameData::caravanMenuMode);
        break;
    case routePlannerButton:
        if (GD) GD->setMode(GameData::routePlannerMode);
        break;
    case leaveButton:
        if (GD) GD->setMode(GameData::travelMode);
        break;
    default: return;
    }
    // Halts EF once another mode has been asked for. This write comes after setMode, so it too
    // depends on the reference held above.
    stopped = true;
}

void TownMode::updateBottomLine() {
    if (!GD || !cargoText) return;
    const StatusLine line = StatusLine::of(*GD);
    cargoText->setText(line.capacity);
    cargoText->x = statusX;
    dateText->setText(line.date);
    // Right-aligned by hand, so the text has to be set before its width is read.
    dateText->x = rt::stageWidth - statusX - dateText->width();
    moneyText->setText(line.money);
    // Placed last because its position depends on the widths of both neighbours.
    moneyText->x = StatusLine::moneyX(statusX, rt::stageWidth - 2 * statusX, cargoText->width(), dateText->width(),
                                      moneyText->width());
}

void TownMode::EF() {
    if (stopped || !cursorInfo) return;
    // A panel over the page takes the pointer: hover and tooltip rest until it closes.
    for (const auto& panel : std::initializer_list<rt::DisplayObjectPtr>{
             tradeWindow, healingFacility, policeStation, school, calculator, confirmDialogue, messageDialogue})
        if (panel && panel->visible) {
            showTooltip(std::nullopt);
            return;
        }
    // Only the map page has anything to point at; on the others the empty line hides the tooltip.
    showTooltip(currScreen == 1 ? hoverStep() : std::nullopt);
}

// Hiding is immediate, while showing fades in by 0.2 a frame, reaching full opacity on the fifth.
void TownMode::showTooltip(const std::optional<std::string>& line) {
    if (!line) {
        cursorInfo->alpha = 0;
        cursorInfo->visible = false;
        tooltipLine_.reset();
        return;
    }
    cursorInfo->alpha = std::min(1.0, cursorInfo->alpha + 0.2);
    cursorInfo->visible = true;
    // The box is rebuilt only when its text changes, but it follows the pointer on every call.
    // Hiding forgets the line, so the next showing draws it afresh.
    if (line != tooltipLine_) drawTooltip(*line);
    if (const rt::Stage* on = stage()) placeTooltip(on->pointerX(), on->pointerY());
}

void TownMode::drawTooltip(const std::string& line) {
    tooltipLine_ = line;
    cursorInfo->removeChildren();
    // The box is drawn in the container's own graphics, which removing the children leaves
    // untouched.
    cursorInfo->graphics.clear();
    auto text = std::make_shared<EngineText>(line, 0x1E1610, 14, "center", 5, 2, 200);
    // Shrinks the field from its initial 200 to the text, so the box fits: a text 80 wide gives a
    // field of 90 and a box of 5 + 90 + 10 = 105.
    text->setWidth(text->textWidth() + 10);
    text->setHeight(text->textHeight() + 4);
    const double width = text->x + text->width() + 10, height = text->y + text->height() + 5;
    cursorInfo->graphics.lineStyle(2, 0x5A3621);
    cursorInfo->graphics.beginFill(screenParts::parchment, 0.95);
    cursorInfo->graphics.drawRect(0, 0, width, height);
    cursorInfo->graphics.endFill();
    cursorInfo->addChild(text);
}

void TownMode::placeTooltip(double px, double py) {
    const double contentWidth = cursorInfo->width(), contentHeight = cursorInfo->height();
    cursorInfo->x = px + 20;
    cursorInfo->y = py + 10;
    // Near the bottom the box is pushed up: 30 high with the pointer at y 470, it would start at
    // 480 and is moved to 455.
    if (cursorInfo->y + contentHeight + 5 > tooltipBottom) cursorInfo->y = tooltipBottom - contentHeight - 5;
    // Near the right edge it flips to the pointer's other side: 100 wide with the pointer at x
    // 800, it goes from 820 to 690.
    if (cursorInfo->x + contentWidth + 5 > tooltipRight) cursorInfo->x = px - contentWidth - 10;
}

// While the dialogue is visible, EF keeps the map's hover and the tooltip at rest.
void TownMode::showMessage(const std::string& text) {
    messageDialogue->setText(text);
    messageDialogue->visible = true;
}

// Listeners go first, then the parts close themselves, and only then are the display tree and the
// references dropped.
void TownMode::remove() {
    if (frameListener_) removeEventListener(frameListener_);
    frameListener_ = 0;
    // The click listeners are removed by the id kept with each sign, so this has to precede
    // clearing the list.
    for (auto& sign : locationSigns)
        if (sign.outline) sign.outline->removeEventListener(sign.clickListener);
    locationSigns.clear();
    for (auto& button : menuButtons)
        if (button) button->removeEventListeners(rt::events::CLICK);
    for (auto& button : statsButtons)
        if (button) button->removeEventListeners(rt::events::CLICK);
    if (hireButton) hireButton->removeEventListeners(rt::events::CLICK);
    removeIndustries();
    if (statsTable) statsTable->remove();
    if (infoArea) infoArea->remove();
    if (peopleList) peopleList->remove();
    if (recentDataGraph) recentDataGraph->remove();
    if (playersGraph) playersGraph->remove();
    if (tradeWindow) tradeWindow->remove();
    if (healingFacility) healingFacility->remove();
    if (policeStation) policeStation->remove();
    if (school) school->remove();
    if (calculator) calculator->remove();
    if (confirmDialogue) confirmDialogue->remove();
    if (messageDialogue) messageDialogue->remove();
    for (auto& layer : screens)
        if (layer.disp) layer.disp->removeChildren();
    // Drops the layers' containers; code that uses them must test GD first, as setScreen does.
    screens = {};
    removeChildren();
    statsTable.reset();
    infoArea.reset();
    peopleList.reset();
    recentDataGraph.reset();
    playersGraph.reset();
    tradeWindow.reset();
    healingFacility.reset();
    policeStation.reset();
    school.reset();
    calculator.reset();
    confirmDialogue.reset();
    messageDialogue.reset();
    selectedPerson.reset();
    // Marks the screen as torn down for late calls, such as setScreen from a panel's onExit.
    GD = nullptr;
}

} // namespace q2
