/*
 * Builds the frame of the caravan menu and switches between its pages. The constructor makes the
 * dialogue, the tabs, two layers for each page, the pages' contents and the pop-ups, and ends by
 * showing the current page. setCat attaches the layers of the page named by category and refreshes
 * it, while unsetCat detaches them, so a switch must call unsetCat, change category and then call
 * setCat. remove takes everything down, after which the empty layer list turns setCat and unsetCat
 * into no-ops.
 */
#include "IsoEngine/caravan_menu/CaravanMenu.h"

#include <algorithm>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/StatusLine.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"
#include "shell/ScreenParts.h"
#include "shell/SettingsWindow.h"

namespace q2 {

namespace {

constexpr const char* tabPicture = "CaravanMenuCategoryButton.png";
constexpr const char* tabShinePicture = "CaravanMenuCategoryButtonShine.png";
constexpr double tabLabelSize = 14, bottomLineSize = 14;
constexpr double tabLabelDarkness = 0.2; // the foreground texture tinted almost to black

// Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and are skipped, so
// a two-byte accented letter counts once.
int characters(const std::string& utf8) {
    return int(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool isPage(int page) { return page >= 0 && page < CaravanMenu::pageCount; }

} // namespace

CaravanMenu::CaravanMenu(GameData* game, std::optional<int> page) : GD(game) {
    categoryButtonBodies.resize(tabCount);
    categoryButtonShining.resize(tabCount);
    playSound = [](const std::string& name) { rt::Sound::play(name); };
    // Each listener is stored with the object it was added to, so that remove can take it off
    // again.
    listeners_.emplace_back(this,
                            addEventListener(rt::events::ENTER_FRAME, [this](rt::Event& e) { cursorControl(&e); }));
    listeners_.emplace_back(this, addEventListener(rt::events::MOUSE_UP, [this](rt::Event& e) { releaseButton(&e); }));
    // The menu starts hidden, which also keeps the setCat call at the end from opening a tutorial.
    visible = false;
    // A page out of range is ignored and the default category stays. This has to be settled before
    // buildTabs, which lights the tab of the current category.
    if (page && isPage(*page)) category = *page;
    D = std::make_shared<Dialogue>(rt::stageWidth, rt::stageHeight);
    logCategories = GD && GD->storyMode ? std::vector<int>{1, 2, 3} : std::vector<int>{1, 3};
    buildBottomLine();
    buildTabs();
    buildPageLayers();
    buildOverview();
    buildLog();
    buildCrew();
    buildEquipment();
    buildCargo();
    buildManageContainers();
    buildGroups();
    buildWorkshop();
    buildTransport();
    buildCarts();
    buildPassengers();
    addPopUp(frameRank, D);
    buildPopUps();
    buildCargoWindows();
    buildTransportChangeNameWindow();
    // Comes last because it refreshes a page, whose parts the builders above have made.
    setCat();
}

CaravanMenu::~CaravanMenu() = default;

// Two tabs have a rule of their own. The transport tab joins two texts with a slash and gives the
// second whatever length the first leaves; if none is left, the label ends with the slash.
std::string CaravanMenu::tabLabel(int tab) {
    if (tab == rationGroupsPage) return Texts::fetch(1427, 1, tabLabelLength);
    if (tab == transportPage) {
        const std::string first = Texts::fetch(897, 1, tabLabelLength);
        const int room = transportLabelLength - characters(first);
        return first + "/" + (room > 0 ? Texts::fetch(1176, 0, room) : "");
    }
    // The text number follows from the tab number, so tab 3, if not caught above, reads text 895.
    // Reordering the tabs would shift their labels.
    return Texts::fetch(892 + tab, 1, tabLabelLength);
}

// The texts start empty and are filled by updateBottomLine, which does nothing without a game.
void CaravanMenu::buildBottomLine() {
    bottomLineCapacity = std::make_shared<EngineText>("", 0xFFFFFF, bottomLineSize, "left", bottomLineX, grooveY);
    bottomLinemoney = std::make_shared<EngineText>("", 0xFFFFFF, bottomLineSize, "left", bottomLineX, grooveY);
    bottomLineDate =
        std::make_shared<EngineText>("", 0xFFFFFF, bottomLineSize, "right", bottomLineX, grooveY, bottomLineWidth);
    for (const auto& text : {bottomLineCapacity, bottomLinemoney, bottomLineDate}) D->addToMask(text);
    updateBottomLine();
}

// Pictures, shines and labels are added in separate passes, so that the shines lie over the
// pictures and the labels over both.
void CaravanMenu::buildTabs() {
    for (int tab = 0; tab < tabCount; ++tab) {
        auto body = D->make<rt::Container>();
        body->make<ImportedBitmap>(tabPicture);
        body->x = tabX;
        body->y = tabTops[std::size_t(tab)];
        body->buttonMode = true;
        body->mouseChildren = false;
        // The current page's tab takes no clicks; moveHighlight keeps this up when the page
        // changes.
        body->mouseEnabled = tab != category;
        listeners_.emplace_back(
            body.get(), body->addEventListener(rt::events::CLICK, [this](rt::Event& e) { categoryButtonEvent(&e); }));
        categoryButtonBodies[std::size_t(tab)] = body;
    }
    for (int tab = 0; tab < tabCount; ++tab) {
        auto shine = D->make<rt::Container>();
        shine->make<ImportedBitmap>(tabShinePicture);
        shine->x = tabX;
        shine->y = tabTops[std::size_t(tab)];
        // The shine covers its tab, so it must let the pointer through or the tab would get no
        // clicks.
        shine->mouseEnabled = shine->mouseChildren = false;
        shine->visible = tab == category;
        categoryButtonShining[std::size_t(tab)] = shine;
    }
    // The labels take no pointer, so a click on a letter reaches its tab.
    auto labelLayer = D->make<rt::Container>();
    labelLayer->mouseEnabled = labelLayer->mouseChildren = false;
    auto texture = screenParts::foreground(tabX, 0, tabWidth, rt::stageHeight, tabLabelDarkness);
    labelLayer->addChild(texture);
    tabLabels = labelLayer->make<rt::Container>();
    for (int tab = 0; tab < tabCount; ++tab) {
        auto label = std::make_shared<EngineText>(rt::toUpper(tabLabel(tab)), 0xFFFFFF, tabLabelSize, "center", tabX, 0,
                                                  tabWidth);
        label->centreGlyphsOn(tabTops[std::size_t(tab)] + tabHeight / 2);
        tabLabels->addChild(label);
    }
    // The labels act as a stencil: the dark texture, as tall as the stage, shows only where their
    // letters are.
    texture->setMask(tabLabels);
}

// Each page gets a layer for the dialogue's mask, which takes no pointer, and a normal one. Both
// stay off the screen until setCat attaches them, and both lists are indexed by page number.
void CaravanMenu::buildPageLayers() {
    D->drawVerticalLine(grooveX);
    D->drawHorizontalLine(grooveY, 0, grooveX);
    for (int page = 0; page < pageCount; ++page) {
        auto text = std::make_shared<rt::Container>();
        text->mouseEnabled = text->mouseChildren = false;
        categoriesMask.push_back(text);
        categoriesNormal.push_back(std::make_shared<rt::Container>());
    }
}

// The order of creation does not decide what covers what, because addPopUp places each by its
// rank.
void CaravanMenu::buildPopUps() {
    settingsWindow = std::make_shared<SettingsWindow>(GD);
    settingsWindow->visible = false;
    settingsWindow->onClose = [this] { updateData(); };
    addPopUp(settingsWindowRank, settingsWindow);

    calculator = std::make_shared<Calculator>(1);
    calculator->visible = false;
    addPopUp(calculatorRank, calculator);

    cursorInfo = std::make_shared<rt::Container>();
    // It takes no pointer, so whatever lies beneath it still gets the mouse.
    cursorInfo->mouseEnabled = cursorInfo->mouseChildren = false;
    cursorInfo->visible = false;
    cursorInfo->alpha = 0;
    addPopUp(cursorInfoRank, cursorInfo);

    ConfirmDialogue = std::make_shared<YesNoDialogue>();
    ConfirmDialogue->visible = false;
    addPopUp(confirmDialogueRank, ConfirmDialogue);

    messageDialogue = std::make_shared<YesNoDialogue>(true);
    messageDialogue->visible = false;
    addPopUp(messageDialogueRank, messageDialogue);
}

// Inserts the child before the first one of higher rank, and so after those of equal rank. With
// ranks 1, 3 and 5 present, another 3 lands at index 2. Children without a recorded rank are
// passed over.
void CaravanMenu::addPopUp(PopUpRank rank, rt::DisplayObjectPtr child) {
    int index = 0;
    for (const auto& existing : children()) {
        const auto known = popUpRanks_.find(existing.get());
        if (known != popUpRanks_.end() && known->second > rank) break;
        ++index;
    }
    // The rank is recorded before the pointer is moved into addChildAt, which leaves child empty.
    popUpRanks_[child.get()] = rank;
    addChildAt(std::move(child), index);
}

// A half-transparent black sheet over the whole stage. It is returned hidden and without a parent;
// the caller adds and shows it.
rt::ContainerPtr CaravanMenu::menuWindow() {
    auto window = std::make_shared<rt::Container>();
    window->graphics.beginFill(0x000000, 0.5);
    window->graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    window->graphics.endFill();
    window->visible = false;
    return window;
}

void CaravanMenu::setCat() {
    if (categoriesMask.empty()) return; // removed
    const auto page = std::size_t(category);
    // setCat may run again for the page already shown, as when open gets no page, so the layer is
    // added only if it has no parent yet.
    if (!categoriesMask[page]->parent()) D->addToMask(categoriesMask[page]);
    D->addChild(categoriesNormal[page]); // on top of the frame's other children
    updateData();
    if (GD) GD->lastCaravanMenuCategory = category;
    if (category == overviewPage) {
        updateCollectiveSkills();
        updateData();
    }
    if (category == logPage) updateLog();
    if (category == crewPage) updateCrewList();
    if (category == equipmentPage) showEquipmentPage();
    if (category == cargoPage) setCargoList();
    if (category == rationGroupsPage) groupsUpdateSelected();
    if (category == workshopPage) updateWorkshop();
    if (category == transportPage) setTransportList();
    if (category == cartsPage) setCartsLists();
    if (category == passengersPage) setPassengersLists();
    // A tutorial number of 0 means that the page has none.
    const int tutorial = pageTutorials[page];
    if (visible && tutorial > 0 && GD) GD->displayTutorial(tutorial);
}

// Works on the current category, so it must be called before category changes; otherwise the old
// page's layers would stay attached.
void CaravanMenu::unsetCat() {
    if (categoriesMask.empty()) return;
    const auto page = std::size_t(category);
    categoriesMask[page]->removeFromParent();
    categoriesNormal[page]->removeFromParent();
}

// Turns the old tab off before the new one on, so the result is right even when both are the same.
// An old page out of range is skipped, and a new one out of range changes nothing.
void CaravanMenu::moveHighlight(int from, int to) {
    if (categoryButtonBodies.empty() || !isPage(to)) return;
    if (isPage(from)) {
        categoryButtonShining[std::size_t(from)]->visible = false;
        categoryButtonBodies[std::size_t(from)]->mouseEnabled = true;
    }
    categoryButtonShining[std::size_t(to)]->visible = true;
    categoryButtonBodies[std::size_t(to)]->mouseEnabled = false;
}

// Without a valid page the current one is kept and only refreshed. The menu's visibility is not
// touched here.
void CaravanMenu::open(std::optional<int> page) {
    stopped = false;
    if (page && isPage(*page)) {
        unsetCat();
        moveHighlight(category, *page);
        category = *page;
    }
    setCat();
    if (settingsWindow) settingsWindow->update();
}

void CaravanMenu::categoryButtonEvent(rt::Event* event) {
    sound("SFXMetallicClick");
    // The tab is found by the object the listener was added to. Bodies are stored in tab order, so
    // the position found is the tab number; a null event matches none.
    const rt::DisplayObject* target = event ? event->currentTarget : nullptr;
    const auto found = std::find_if(categoryButtonBodies.begin(), categoryButtonBodies.end(),
                                    [target](const rt::ContainerPtr& body) { return body.get() == target; });
    if (found == categoryButtonBodies.end()) return;
    const int tab = int(found - categoryButtonBodies.begin());
    // Closing returns before category is changed, so the menu keeps its page for the next opening.
    // The game goes back to the mode it came from, or to travelling if none was recorded.
    if (tab == closeTab) {
        if (GD) GD->setMode(GD->cameFromMode.value_or(GameData::travelMode));
        stopped = true;
        return;
    }
    moveHighlight(category, tab);
    unsetCat();
    category = tab;
    setCat();
}

// The bottom line belongs to the frame and is refreshed on any page; the figures and supplies only
// matter while the overview is shown.
void CaravanMenu::updateData() {
    updateBottomLine();
    if (category != overviewPage) return;
    updateOverviewFigures();
    updateSupplies();
}

void CaravanMenu::updateBottomLine() {
    if (!GD || !bottomLineCapacity) return;
    StatusLine::write(*GD, *bottomLineCapacity, *bottomLinemoney, *bottomLineDate, bottomLineX, bottomLineWidth);
}

// playSound is emptied by remove, so a late call stays silent.
void CaravanMenu::sound(const std::string& name) const {
    if (GameData::soundFXOn && playSound) playSound(name);
}

// Light lines along the bottom and right and dark ones along the top and left make the area look
// sunken. The path runs once round from the bottom left corner, changing colour at the top right.
void CaravanMenu::drawConcaveRect(rt::Graphics& target, double x, double y, double width, double height) {
    target.moveTo(x, y + height);
    target.lineStyle(1, 0xFFFFFF, 0.3);
    target.lineTo(x + width, y + height);
    target.lineTo(x + width, y);
    target.lineStyle(1, 0x000000, 0.6);
    target.lineTo(x, y);
    target.lineTo(x, y + height);
    target.lineStyle();
}

// The pages are taken down first, while the frame, the listeners and the game pointer are still in
// place.
void CaravanMenu::remove() {
    removeLog();
    removeCrew();
    removeEquipment();
    removeCargo();
    removeManageContainers();
    removeGroups();
    removeWorkshop();
    removeTransportPage();
    removeCarts();
    removePassengers();
    if (calculator) calculator->remove();
    calculator.reset();
    removeChildren();
    // The list holds plain pointers, so the listeners must go before the tab bodies are released
    // further down; those are still owned by categoryButtonBodies at this point.
    for (const auto& [target, id] : listeners_) target->removeEventListener(id);
    listeners_.clear();
    if (skillsScrollable) skillsScrollable->remove();
    skillsScrollable.reset();
    if (settingsWindow) settingsWindow->remove();
    for (const auto& box : {ConfirmDialogue, messageDialogue})
        if (box) box->remove();
    for (const auto& button : distributeButtons) button->remove();
    for (const auto& button : {skillsButton, settingsButton, weightChartButton, manageContainersButton})
        if (button) button->remove();
    if (D) D->remove();
    settingsWindow.reset();
    ConfirmDialogue.reset();
    messageDialogue.reset();
    distributeButtons.clear();
    overviewFigures.clear();
    supplies.clear();
    collectiveSkillValues.clear();
    // From here on setCat and unsetCat return at once, which keeps them from indexing the emptied
    // lists.
    categoriesMask.clear();
    categoriesNormal.clear();
    categoryButtonBodies.clear();
    categoryButtonShining.clear();
    // The ranks are keyed by address, so old entries must not outlive the objects they were
    // recorded for.
    popUpRanks_.clear();
    playSound = nullptr;
    GD = nullptr;
}

} // namespace q2
