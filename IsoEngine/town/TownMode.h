#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/Container.h"

namespace q2 {

class Calculator;
class Character;
class ConsProdGraph;
class EngineText;
class GameData;
class Industry;
struct ConsProdSummary;
class List;
class ScrollableArea;
class Town;
class FacilityPanel;
class HealingFacility;
class PoliceStation;
class School;
class TradeWindow;
class YesNoDialogue;
struct ListObject;
struct TownLocationPreset;

// What a trade location hands the barter window: the arguments of its setPartner, worked
// out apart from the window so that each kind of location can be checked.
struct TradeOpening {
    enum class Partner { town, playersStorage };
    Partner partner = Partner::town;
    int symbol = 0; // the location's sign, drawn by getLocationSymbol
    std::optional<int> shop; // index of the location whose stock is traded
    std::optional<int> shopType;
    bool free = false;
    std::optional<std::vector<std::string>> blockedFilters;
    std::string name;
    std::optional<double> setLimit; // kg
    bool keepLists = false;
    std::optional<std::string> dealButtonText; // none: the window's own
    bool tradingTutorial = false; // the first visit to a shop explains trading
    bool operator==(const TradeOpening&) const = default;
};

// One location's pin on the town map: the sign, its outline that takes the pointer, and
// the highlight laid over the sign while it is pointed at.
struct LocationSign {
    rt::ContainerPtr sign, outline, highlight;
    rt::ListenerId clickListener = 0;
};

// One layer of the screen: a tinted copy of the foreground that shows only where the stencil
// has content, less the cuts; plain content lies on top.
struct TownLayer {
    rt::ContainerPtr disp, group, stencil, cuts, content;
    rt::DisplayObjectPtr foreground;
};

// The town screen (game mode 4): the frame with its menu and status line, and the pages of
// the town map, the statistics and the people for hire. Built on entering a town, held while
// the caravan menu, the route planner or a conversation is shown, torn down on leaving.
// Definitions by concern: the frame, menu, tooltip and tear-down (TownModeFrame.cpp), the
// town map (TownModeMap.cpp), its trade locations (TownModeTrade.cpp), the statistics
// (TownModeStats.cpp), hiring (TownModeHiring.cpp), the industries page
// (TownModeIndustries.cpp) and its deals (TownModeIndustryDeals.cpp).
class TownMode : public rt::Container {
public:
    static constexpr std::array<double, 7> buttonPositions = {22, 92, 152, 212, 282, 342, 412};
    static constexpr std::array<int, 7> buttonTexts = {1261, 1262, 1263, 1264, 34, 1265, 1266};
    static constexpr double pageWidth = 660, pageHeight = 462;
    static constexpr double pictureX = 20, pictureY = 82;
    static constexpr int pages = 4;

    // A town missing from the world builds an empty screen that can only be left (the
    // screen switch refuses it before it gets here).
    TownMode(GameData* game, int town, int currScreen = 1);
    ~TownMode() override;

    GameData* GD; // never owns
    int town;
    int currScreen = 1;
    int statsScreen = 0;
    int industriesPage = 0;
    std::shared_ptr<Character> selectedPerson;
    bool stopped = false;

    std::shared_ptr<TradeWindow> tradeWindow;
    std::shared_ptr<HealingFacility> healingFacility;
    std::shared_ptr<PoliceStation> policeStation;
    std::shared_ptr<School> school;
    std::shared_ptr<Calculator> calculator;
    std::shared_ptr<YesNoDialogue> confirmDialogue, messageDialogue;
    std::shared_ptr<ConsProdGraph> recentDataGraph, playersGraph;
    rt::ContainerPtr cursorInfo;
    rt::ShapePtr categoryMarker;
    std::array<TownLayer, 5> screens;

    // The frame.
    std::array<rt::ContainerPtr, 7> menuButtons, menuPlates; // click areas, captions cut out of plates
    std::shared_ptr<EngineText> title, cargoText, moneyText, dateText;
    // The last trade location opened, as the barter window was given it.
    std::optional<TradeOpening> lastTradeOpening;

    void setScreen(std::optional<int> page = std::nullopt);
    void pressMainMenuButton(int k);
    void updateBottomLine();
    void EF();
    void remove();
    // Beside the pointer, kept on the stage.
    void placeTooltip(double pointerX, double pointerY);

    // --- page 1: the town map ------------------------------------------------------------
    std::vector<LocationSign> locationSigns; // by location index
    rt::DisplayObjectPtr townPicture;
    static rt::ContainerPtr getLocationSymbol(int symbol);
    void updateTownScreen();
    void clickOnLocationSign(int index);
    // The location under the stage point: the first visible one whose outline holds it.
    std::optional<int> hoveredLocation(double stageX, double stageY) const;
    // One frame of pointing at the map; the tooltip's line, if any.
    std::optional<std::string> hoverStep();
    // The text of the location's name as the tooltip shows it.
    std::string locationName(int index) const;

    // --- trade locations ---------------------------------------------------------------
    // The barter window's arguments for trade location `index`; none for another kind.
    static std::optional<TradeOpening> tradeOpening(const Town& town, int index);
    void openTradeLocation(int index);

    // --- page 2: statistics --------------------------------------------------------------
    std::shared_ptr<EngineText> populationText, wealthText;
    std::array<rt::ContainerPtr, 3> statsButtons, statsPlates, statsButtonFrames;
    std::array<rt::ContainerPtr, 3> statsViews;
    std::shared_ptr<ScrollableArea> statsTable;
    void updateStats();
    void updateStatsPage();
    void clickOnStatsButton(int index);
    // A daily figure of the table: "-" for none, else one decimal with trailing zeros dropped.
    static std::string statsFigure(double value);
    // Production less consumption, "+" in front of a surplus that shows.
    static std::string statsBalance(double production, double consumption);

    // --- page 3: hiring ------------------------------------------------------------------
    rt::ContainerPtr photoFrame, portraitHolder, hiringDetails;
    std::shared_ptr<EngineText> nameText, salaryText, noMoneyText, hostileText, noPeopleText;
    rt::ContainerPtr hireButton, hirePlate;
    std::shared_ptr<ScrollableArea> infoArea;
    std::shared_ptr<List> peopleList;
    void updateHiring();
    void selectPersonToHire(const ListObject& person);
    void hirePerson();
    // Which of the hire button and its two notices a person gets.
    enum class HireState { hire, noMoney, hostile };
    HireState hireState(const Character& person) const;

private:
    Town* townObject() const;
    const TownLocationPreset* locationPreset(int index) const;
    void buildLayers();
    void buildFrame();
    void buildMenu();
    void buildPanels();
    void buildTownMap();
    void buildLocationSign(int index, const TownLocationPreset& preset);
    void buildStats();
    void buildStatsTable();
    void buildHiring();
    void addStatsRow(double y, const std::string& name, double production, double consumption);
    void addInfoRow(double y, int title, const std::string& value);
    void refreshPage();
    void closePanel();
    std::array<std::shared_ptr<FacilityPanel>, 3> facilities() const;
    void showTooltip(const std::optional<std::string>& line);
    void drawTooltip(const std::string& line);
    void showMessage(const std::string& text);
    void installStoryItem(int site);
    void setBomb();
    rt::ListenerId frameListener_ = 0;
    std::optional<std::string> tooltipLine_; // what the tooltip shows

    // Industries page ------------------------------------------------------------------
public:
    // One card of the page: its display and the buttons it shows (null where not shown).
    struct IndustryCard {
        rt::ContainerPtr disp, buyButton, downsizeButton, sellButton, expandButton;
        std::shared_ptr<Industry> industry; // tab 2: the candidate
    };
    static constexpr std::array<int, 3> labelNames = {1293, 1292, 4171};
    std::array<rt::ContainerPtr, 3> labelButtons, labelPlates, labelScreens;
    std::shared_ptr<EngineText> labelText;
    rt::ShapePtr labelFolder;
    std::shared_ptr<ScrollableArea> townsIndustriesArea, playersIndustriesArea, newIndustryArea;
    std::shared_ptr<EngineText> playersIndustriesStorageText, playersIndustriesMoneyText,
        playersIndustriesUnemployedText, noNewIndustriesText;
    std::array<rt::ContainerPtr, 4> playersIndustriesButtons, playersIndustriesPlates;
    std::vector<IndustryCard> townIndustryItems, playersIndustryItems, newIndustryItems;
    // The industry of the deal under way, from its button to the approval.
    std::shared_ptr<Industry> buyingIndustry, changingIndustry, startingIndustry;

    void updateIndustries();
    void clickLabel(int index);
    void buyIndustry(int card);
    void startIndustry(int card);
    void expandIndustry(int card);
    void downsizeIndustry(int card);
    void doDownsize(double workers);
    void sellIndustry(int card);
    void pressPlayersIndustriesButton(int index);

    // Whether the town would run short of one of the industry's outputs without it.
    static bool isEssential(const Town& town, const Industry& industry);
    // Whether the town's own surplus covers every input of the player's industry.
    static bool canSellBack(const ConsProdSummary& summary, const Industry& industry);
    // The types the player may start here, in offer order.
    static std::vector<int> industryCandidates(const Town& town);
    // A card's text lines: name, workers (storage for a new one), expenses, consumption, production.
    static std::vector<std::string> industryLines(const Industry& industry, bool newIndustry);
    // A deal's text: each placeholder replaced once, the whole upper-cased; a gendered one in
    // the leader's form.
    static std::string industryText(int id, const std::vector<std::pair<std::string, std::string>>& values,
                                    bool gendered = false);

private:
    void buildIndustries();
    void removeIndustries();
    void fillTownIndustries();
    void fillPlayersIndustries();
    void fillNewIndustries();
    IndustryCard industryCard(const Industry& industry, bool newIndustry, double y, ScrollableArea& area);
    rt::ContainerPtr cardButton(rt::Container& card, double x, double y, double width, int caption,
                                std::function<void()> click);
    void openIndustriesPad(double max, int info, std::function<std::string(double)> side,
                           std::function<void(double)> done);
    void confirmDeal(const std::string& text, std::function<void()> approve);
    void dealDone();
    rt::DisplayObjectPtr storageSymbol() const;
};

} // namespace q2
