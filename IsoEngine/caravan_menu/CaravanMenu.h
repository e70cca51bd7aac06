#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "IsoEngine/caravan_menu/DescriptionEntry.h"
#include "IsoEngine/caravan_menu/EquipmentSlotEntry.h"
#include "IsoEngine/caravan_menu/FoodstuffRow.h"
#include "IsoEngine/caravan_menu/KnownPricesGroup.h"
#include "IsoEngine/caravan_menu/MedicineRow.h"
#include "IsoEngine/caravan_menu/SlotItemData.h"
#include "IsoEngine/caravan_menu/WorkshopItem.h"
#include "IsoEngine/entities/LiquidsContainerEntry.h"
#include "platform/display/Container.h"

namespace rt {
struct Event;
class Graphics;
} // namespace rt

namespace q2 {

class Button;
class Calculator;
class Caravan;
class Character;
class ConsProdGraph;
class Dialogue;
class EngineText;
class GameData;
class Item;
class List;
struct ListObject;
class ScrollableArea;
class SettingsWindow;
class Switch;
class Town;
class TransportUnit;
class YesNoDialogue;

// One line of the pointer info box, placed inside the box.
struct TooltipLine {
    std::string text;
    double y = 0;
    double size = 14;
    std::string align = "left";
    double width = 0;
    double height = 20;
};

// The caravan management screen (game mode 3): a frame with ten pages behind eleven tabs, a
// status line, and the pop-ups the pages share. Built once per game, hidden, and only shown
// and hidden after that. Definitions: the frame, tabs, pop-ups and tear-down
// (CaravanMenuFrame.cpp), the overview page and skills window (CaravanMenuOverview.cpp), the
// per-frame hover handler and its info box (CaravanMenuHover.cpp).
class CaravanMenu : public rt::Container {
public:
    static constexpr int pageCount = 10, tabCount = 11, closeTab = 10;
    static constexpr int overviewPage = 0, logPage = 1, crewPage = 2, equipmentPage = 3, rationGroupsPage = 4,
                         transportPage = 5, cartsPage = 6, passengersPage = 7, cargoPage = 8, workshopPage = 9;
    static constexpr double tabX = 670, tabWidth = 200, tabHeight = 36, grooveX = 660, grooveY = 472;
    static constexpr std::array<double, tabCount> tabTops{12, 52, 102, 142, 182, 232, 272, 312, 362, 402, 452};
    static constexpr int tabLabelLength = 19, transportLabelLength = 20;
    static constexpr double bottomLineX = 10, bottomLineWidth = 640;
    // A page's own tutorial when a tab switches to it (0: none, or asked by the page itself).
    static constexpr std::array<int, pageCount> pageTutorials{7, 8, 0, 10, 11, 0, 0, 0, 15, 16};
    static constexpr int menuTutorial = 9;
    static constexpr std::array<int, 4> logCategoryNames{0, 2176, 2177, 2179}; // by log category

    // The menu's children from bottom to top; a later rank covers the earlier ones.
    enum PopUpRank {
        frameRank = 1,
        manageContainersRank,
        withdrawFromUseRank,
        settingsWindowRank,
        calculatorRank,
        weightChartDialogueRank,
        freeDialogueRank,
        cursorInfoRank,
        confirmDialogueRank,
        messageDialogueRank,
        readDialogueRank,
        transportChangeNameWindowRank,
    };

    // Tooltip box: its text and frame colours, its offset from the pointer and the stage
    // edges it keeps to.
    static constexpr unsigned tooltipText = 0x302820, tooltipFill = 0xC0BCA8;
    static constexpr double tooltipOffsetX = 20, tooltipOffsetY = 10, tooltipBottom = 490, tooltipRight = 875;
    static constexpr double tooltipFade = 0.2; // alpha gained a frame

    // A page of 0 to 9 opens first; none (or any other) keeps the crew page.
    explicit CaravanMenu(GameData* game, std::optional<int> page = std::nullopt);
    ~CaravanMenu() override;

    GameData* GD; // never owns
    int category = crewPage; // the page shown; never the close tab
    bool stopped = false; // behind another screen: the frame and mouse-up handlers stay idle
    std::function<void(const std::string&)> playSound; // a library sound, while effects are on

    std::shared_ptr<Dialogue> D; // the frame panel
    std::vector<rt::ContainerPtr> categoryButtonBodies; // by tab
    std::vector<rt::ContainerPtr> categoryButtonShining; // by tab
    rt::ContainerPtr tabLabels; // the labels, the mask of the dark texture over the tabs
    std::vector<rt::ContainerPtr> categoriesMask; // by page: texts in the frame's mask
    std::vector<rt::ContainerPtr> categoriesNormal; // by page: the controls
    std::shared_ptr<EngineText> bottomLineCapacity, bottomLinemoney, bottomLineDate;
    std::vector<int> logCategories; // the log's bookmarks

    // Shared pop-ups.
    std::shared_ptr<SettingsWindow> settingsWindow;
    std::shared_ptr<Calculator> calculator;
    rt::ContainerPtr cursorInfo;
    std::shared_ptr<YesNoDialogue> ConfirmDialogue;
    std::shared_ptr<YesNoDialogue> messageDialogue;

    // Overview page: a figure is a title and a value sharing one line.
    struct OverviewFigure {
        std::shared_ptr<EngineText> title, value;
    };
    struct SupplyRow {
        std::shared_ptr<EngineText> title, available, produced, consumed;
    };
    std::map<std::string, OverviewFigure, std::less<>> overviewFigures; // by stem ("totalMen")
    std::map<std::string, SupplyRow, std::less<>> supplies; // by supply ("water")
    std::vector<std::shared_ptr<Button>> distributeButtons; // in the box's order
    std::shared_ptr<Button> skillsButton, settingsButton, weightChartButton, manageContainersButton;
    rt::ContainerPtr skillsWindow;
    std::shared_ptr<ScrollableArea> skillsScrollable;
    std::vector<std::shared_ptr<EngineText>> collectiveSkillValues; // by row of the skills list

    // Crew page
    struct CrewSkillRow {
        std::shared_ptr<EngineText> name, value;
    };
    // The pop-up that sets a prisoner or slave free; Buttons by number, 0 cancels.
    struct FreeDialogue {
        rt::ContainerPtr disp;
        rt::ContainerPtr BG; // the menu's dimming backdrop
        std::shared_ptr<Dialogue> D;
        std::array<std::shared_ptr<Button>, 6> Buttons;
        std::shared_ptr<EngineText> Text;
        double topMostButton = 0;
        std::function<void(const std::string&)> setText;
    };
    static constexpr double payPeriod = 604800; // game seconds: a week's wage
    static constexpr int humanMeat = 174;
    std::shared_ptr<List> crewList;
    std::shared_ptr<Character> selectedCrewMember;
    rt::ContainerPtr crewTextLayer, crewControlLayer; // every person widget but the list
    rt::ContainerPtr crewPhotoBG, crewPortrait, crewPhotoFG;
    rt::DisplayObjectPtr crewPortraitInside;
    std::shared_ptr<EngineText> crewName;
    rt::ShapePtr crewNameFrame, crewHealthBar, crewMoraleBar, crewSkillsFrame;
    std::shared_ptr<EngineText> crewHealthText, crewMoraleText, crewStateText, crewStateValue, crewDamagedPartsText,
        crewDamagedPartsValue;
    std::shared_ptr<EngineText> crewPhysicalText, crewPhysicalValue, crewAgilityText, crewAgilityValue,
        crewAccuracyText, crewAccuracyValue, crewIntelligenceText, crewIntelligenceValue;
    std::shared_ptr<EngineText> crewAPText, crewAPValue, crewSpeedText, crewSpeedValue, crewCapacityText,
        crewCapacityValue;
    std::shared_ptr<ScrollableArea> crewSkillsAndExperiencesWindow;
    std::shared_ptr<EngineText> crewLearningCapacityValue, crewTotalExperienceValue, crewBattleExperienceValue,
        crewWeightValue, crewOfIdealValue, crewGDAValue, crewWaterConsumptionValue;
    std::vector<CrewSkillRow> crewSkillsList; // by row of the person's skills table
    std::shared_ptr<EngineText> crewStatusText, crewSalaryText, crewPayDayText, crewAutoPayText, crewMeatLine;
    std::shared_ptr<Switch> crewAutoPaySwitch;
    std::shared_ptr<Button> crewRaiseSalaryButton, crewDismissButton, crewFreeButton, crewSlaughterButton,
        crewEnslaveButton, crewRecruitButton;
    FreeDialogue freeDialogue;

    void buildCrew();
    void buildFreeDialogue();
    void buildFreeDialoguePanel();
    void updateCrewList();
    void selectCrewMember(const std::shared_ptr<Character>& person);
    void placeCrewControls(const Character& P); // the status lines and buttons by category
    void openRaiseSalaryWindow();
    void setSalary(double value);
    void openDismissDialogue();
    void dismissPerson();
    void openFreeDialogue();
    void openEnslaveDialogue();
    void openRecruitDialogue();
    void slaughterSlave();
    void checkSlaverRep();
    void leavePersonWithSupplies();
    void leavePersonWithoutSupplies();
    int createGroupFromPerson();
    // The attribute line under the pointer gives its loss reasons.
    void crewHoverStep(std::vector<TooltipLine>& L, double pointerX, double pointerY) const;
    void removeCrew();
    // The town the caravan stands over when it takes people in (no constant population).
    Town* townTakingPeople() const;

    // Ration groups page
    // Six tabs over the caravan's groupSettings of categories 1 to 6 (CaravanMenuGroups.cpp);
    // group 6 stands for categories 6 to 10.
    static constexpr int rationGroupCount = 6, woundLevels = 4, doseLevels = 4;
    static constexpr int foodNameLength = 13, groupNameLength = 20, consumptionCaptionLength = 23;
    static constexpr double rationsStep = 10, rationsMax = 200;
    int groupsSelected = 0; // group number minus one
    std::vector<std::shared_ptr<Character>> currentGroupPeople;
    std::vector<int> groupsAvailableSameAsOtherOptions; // group numbers
    int groupsSameAsOtherIndex = 0;
    std::vector<rt::ContainerPtr> groupSelectBodies, groupSelectShining; // by tab
    std::vector<std::shared_ptr<EngineText>> groupNameTexts;
    std::shared_ptr<EngineText> groupsTotalPeopleText, currentGroupMoraleText;
    std::shared_ptr<Switch> groupsSameAsOtherSwitch;
    std::shared_ptr<EngineText> groupsSameAsOtherText;
    rt::ShapePtr groupsSameAsOtherFrame;
    std::shared_ptr<EngineText> groupsSameAsOtherGroupName;
    std::shared_ptr<Button> groupsPrevSameAsOtherButton, groupsNextSameAsOtherButton;
    std::shared_ptr<EngineText> groupsSameAsAnotherFoodConsumption, groupsSameAsAnotherWaterConsumption,
        groupsSameAsAnotherMedicineConsumption;
    std::shared_ptr<EngineText> groupsFoodRationsTitle, groupsFoodRationsText, groupsWaterRationsTitle,
        groupsWaterRationsText;
    std::shared_ptr<Button> groupsFoodRationsMinusButton, groupsFoodRationsPlusButton, groupsWaterRationsMinusButton,
        groupsWaterRationsPlusButton;
    std::shared_ptr<EngineText> groupsFoodstuffsText, groupsFoodstuffsHeaderAvailable, groupsFoodstuuffsHeaderConsumed,
        groupsFoodstuuffsHeaderPercent;
    std::shared_ptr<ScrollableArea> groupsFoodstuffsArea;
    rt::ShapePtr groupsFoodstuffsFrame;
    std::vector<FoodstuffRow> groupsFoodstuffs;
    std::shared_ptr<EngineText> groupsFoodConsumption, groupsWaterConsumption, groupsMedicineConsumption;
    std::shared_ptr<EngineText> groupsMedicineDistributionTitle;
    std::array<MedicineRow, woundLevels + 1> groupsMedicineDistribution; // by wound level 1 to 4
    rt::ShapePtr groupsLines, groupsFrame;
    rt::ContainerPtr groupsOwnText, groupsOwnControls, groupsFollowText, groupsFollowControls;

    static std::string getGroupName(int group);
    void buildGroups();
    void groupsUpdateSelected();
    void groupSelectEvent(int tab);
    void groupsSwitchSameAsOther();
    void groupsSameAsOtherIndexSwitch(int step); // -1 back, +1 forward
    void groupsChangeFoodRations(double change);
    void groupsChangeWaterRations(double change);
    void changeFoodstuffRelPart(int row, int change);
    void groupsPressMedicineDistributionSwitch(int woundLevel, int dose);
    void removeGroups();

    // Log page
    // The caravan's record book: bookmarks over a printed sheet with the economy chart and the
    // known prices, the quests and the reputations (CaravanMenuLog.cpp). Everything lies in the
    // page's control layer; the sheets' texts and lines go into the print layer logAlphas.
    static constexpr double logBookmarkGap = 5, logSheetWidth = 640, logSheetHeight = 450, logTabHeight = 30;
    static constexpr int logTutorial = 8;
    struct LogBookmark {
        rt::ContainerPtr disp; // the clickable tab
        rt::ShapePtr darken;
        std::shared_ptr<EngineText> text;
        int category = 0;
    };
    struct LogPage {
        int category = 0;
        rt::ContainerPtr disp;
        // Missions.
        std::shared_ptr<EngineText> inProgressText, completedText, failedText;
        std::shared_ptr<ScrollableArea> acceptedArea, completedArea, failedArea;
        // Relations.
        std::shared_ptr<ScrollableArea> mainArea;
    };
    struct KnownPricesArea {
        rt::ContainerPtr disp;
        std::shared_ptr<EngineText> priceFor, itemName, locationTitle, buyTitle, sellTitle, daysAgoTitle;
        rt::ContainerPtr prevButton, nextButton;
        std::shared_ptr<ScrollableArea> listArea;
    };
    double logBookmarkWidth = 0;
    std::vector<LogBookmark> logBookmarks; // by position in logCategories
    int currLogCategory = 0; // position in logCategories
    rt::ShapePtr logFG; // the sheet
    rt::ContainerPtr logLayer, logAlphas;
    rt::DisplayObjectPtr logNoise;
    std::shared_ptr<EngineText> logCurrName;
    std::vector<LogPage> logPages; // by position in logCategories
    std::shared_ptr<ConsProdGraph> economyGraph;
    KnownPricesArea knownPricesArea;
    std::vector<KnownPricesGroup> knownPricesItems;
    int knownPricesInd = 0;
    std::optional<int> gotoItem; // shown at the next grouping

    void buildLog();
    void updateLog();
    void clickOnLogBookmark(rt::Event* event);
    void fillListWithMissions(ScrollableArea& area, const std::vector<int>& quests);
    void fillRelations(ScrollableArea& area);
    void initKnownPrices();
    void updateKnownPrices();
    void scrollKnownPrices(rt::Event* event);
    void seePricesForCargoItem();
    // "+4", "0", "-2": rounded with halves upward, a sign only before positive values.
    static std::string relationValue(double value);
    void removeLog();

    // Workshop page
    // One row per recipe, producible ones first (CaravanMenuWorkshop.cpp).
    static constexpr double workshopX = 10, workshopY = 10, workshopWidth = 630, workshopHeight = 450;
    static constexpr double workshopRowWidth = 610, workshopRowHeight = 100, workshopRowPitch = 110;
    rt::ContainerPtr workshopBackground;
    std::shared_ptr<ScrollableArea> workshopArea;
    std::vector<WorkshopItem> workshopItems;

    void buildWorkshop();
    void updateWorkshop();
    void clickOnWorkshopItem(rt::Event* event);
    void produceItem(int ind, double amount);
    // Lights the producible row under the pointer while no box or pad is up.
    void workshopHoverStep(double pointerX, double pointerY);
    void removeWorkshop();

    // Transport page
    // One unit of the caravan with its figures and the actions on it, and the window that
    // renames it (CaravanMenuTransport.cpp).
    static constexpr int transportRows = 20, transportSymbolCount = 6, transportTutorial = 12;
    static constexpr int renameLength = 25;
    struct TransportTextLine {
        std::shared_ptr<EngineText> title, value;
    };
    struct TransportChangeNameWindow {
        rt::ContainerPtr display; // the dimming layer the panel sits on
        std::shared_ptr<Dialogue> D;
        rt::ShapePtr textFrame;
        std::shared_ptr<EngineText> textLine; // an input field
        std::shared_ptr<Button> confirmButton, cancelButton;
        std::shared_ptr<EngineText> titleText;
    };
    std::shared_ptr<TransportUnit> selectedTransport;
    std::shared_ptr<List> transportList;
    std::shared_ptr<EngineText> transportNoTransportText;
    rt::ContainerPtr transportPicBG, transportPicHolder;
    rt::DisplayObjectPtr transportPicFG;
    std::array<rt::ContainerPtr, transportSymbolCount> transportPicSymbols;
    std::shared_ptr<EngineText> transportName;
    rt::ShapePtr transportNameFrame, transportHealthFrame, transportHealthBar;
    std::shared_ptr<EngineText> transportHealthText;
    std::array<TransportTextLine, transportRows> transportTextLines;
    std::shared_ptr<EngineText> animalPregnancyLine1, animalPregnancyLine2, transportWindPoweredText;
    rt::ContainerPtr transportAnimalBlock, transportCartBlock, transportCarBlock; // texts and controls
    rt::ContainerPtr transportAnimalControls, transportCartControls, transportCarControls;
    std::shared_ptr<EngineText> transportAnimalAgeTitle, transportAnimalAgeValue, transportAnimalMeatTitle,
        transportAnimalMeatValue, transportAnimalSkinTitle, transportAnimalSkinValue;
    std::shared_ptr<Button> transportAnimalSlaughterButton, transportAnimalRenameButton;
    std::shared_ptr<EngineText> transportCartLubricantText;
    rt::ShapePtr transportCartLubricantFrame, transportCartLubricantBar;
    std::shared_ptr<Button> transportCartLubricantButton;
    std::shared_ptr<EngineText> transportCarWaterText, transportCarLubricantText;
    rt::ShapePtr transportCarFrames, transportCarWaterBar, transportCarLubricantBar;
    std::shared_ptr<Button> transportCarWaterButton, transportCarLubricantButton, transportAbandonButton;
    TransportChangeNameWindow transportChangeNameWindow;

    void buildTransport();
    void buildTransportChangeNameWindow();
    void setTransportList();
    void selectTransport(std::shared_ptr<TransportUnit> unit);
    void updateTransport();
    void fillTransportTable(const TransportUnit& T);
    void fillTransportBlocks(const TransportUnit& T);
    void fillLubricant();
    void fillWater();
    void renameAnimal();
    void confirmRename();
    void abandonTransport();
    void slaughterAnimal();
    void removeTransportPage();
    // A unit's price as the page shows it: to the nearest 5.
    static int nearestFive(double price);

    // Carts page
    // Draught animals on the left, free carts on the right; hooking and unhooking between
    // them (CaravanMenuCarts.cpp).
    static constexpr int cartsTutorial = 13;
    struct FigurePair {
        std::shared_ptr<EngineText> title, value;
    };
    std::shared_ptr<TransportUnit> cartsSelectedAnimal, cartsSelectedCart;
    std::shared_ptr<List> cartsAnimalsList, cartsCartsList;
    std::shared_ptr<EngineText> cartsNoCartsText;
    rt::ShapePtr cartsLines;
    rt::ContainerPtr cartsAnimalPanel, cartsAttachedCartPanel, cartsSelectedCartPanel; // texts and holders
    rt::ContainerPtr cartsAnimalPicHolder, cartsAttachedCartPicHolder, cartsSelectedCartPicHolder;
    rt::ContainerPtr cartsAnimalPic, cartsAttachedCartPic, cartsSelectedCartPic;
    std::shared_ptr<EngineText> cartsAnimalName, cartsAnimalHealthText, cartsAttachedCartName,
        cartsAttachedCartHealthText, cartsSelectedCartName, cartsSelectedCartHealthText;
    rt::ShapePtr cartsAnimalHealthFrame, cartsAnimalHealthBar, cartsAttachedCartHealthFrame, cartsAttachedCartHealthBar,
        cartsSelectedCartFrame, cartsSelectedCartHealthFrame, cartsSelectedCartHealthBar;
    FigurePair cartsAnimalCapacity, cartsAnimalPassengers, cartsAnimalSpeed;
    FigurePair cartsAttachedCartCapacity, cartsAttachedCartPassengers, cartsAttachedCartCapacityMultiplier,
        cartsAttachedCartWeight;
    FigurePair cartsSelectedCartCapacity, cartsSelectedCartPassengers, cartsSelectedCartCapacityMultiplier,
        cartsSelectedCartWeight;
    std::shared_ptr<EngineText> cartsCombinedCapacityText, cartsCombinedPassengersText,
        cartsSelectedCartExpectedCapacityValue, cartsTooHeavyText;
    std::shared_ptr<Button> cartsDetachButton, cartsSelectedCartAttachButton;

    void buildCarts();
    void setCartsAnimalsList();
    void setCartsCartsList();
    void setCartsLists(); // both, on entering the page
    void cartsSelectAnimal(std::shared_ptr<TransportUnit> unit);
    void cartsSelectCart(std::shared_ptr<TransportUnit> unit);
    void updateCarts();
    void attachCart();
    void detachCart();
    // What the animal would carry with the cart: the pair is allowed above 0.
    static double expectedLoad(const TransportUnit& animal, const TransportUnit& cart);
    void removeCarts();

    // Passengers page
    // Carrying units on the left, riders to seat on the right, the carrier's seats as cells
    // (CaravanMenuPassengers.cpp).
    static constexpr int passengersTutorial = 14, seatColumns = 8;
    static constexpr double seatAreaX = 120, seatAreaY = 172, seatAreaWidth = 410, seatAreaHeight = 120;
    static constexpr double seatPitchX = 50, seatPitchY = 60, seatMargin = 10, seatSize = 40;
    // A rider shown on the page: a person or a unit.
    struct PassengerCandidate {
        std::shared_ptr<Character> person;
        std::shared_ptr<TransportUnit> unit;
        explicit operator bool() const { return person || unit; }
    };
    struct PassengerCell {
        rt::ContainerPtr disp, BG, outerPortrait;
        rt::DisplayObjectPtr portrait;
        std::shared_ptr<EngineText> num;
    };
    std::shared_ptr<TransportUnit> passengersSelectedTransport;
    PassengerCandidate passengersSelectedPassenger;
    std::shared_ptr<List> passengersTransportList, passengersPassengersList;
    std::vector<PassengerCell> passengersTransportPassengers;
    std::shared_ptr<EngineText> passengersNoTransportText;
    rt::ShapePtr passengersLines, passengersTransportNameFrame, passengersPassengerNameFrame;
    rt::ContainerPtr passengersTransportPanel, passengersTransportControls, passengersPassengerPanel,
        passengersPassengerControls;
    rt::ContainerPtr passengersTransportPicBG, passengersTransportPic, passengersCartPicBG, passengersCartPic,
        passengersPassengerPicBG, passengersPassengerPic;
    std::shared_ptr<EngineText> passengersTransportName, passengersPlusSign, passengersTransportPassengersText,
        passengersTransportCapacityText;
    std::shared_ptr<Button> passengersTransportNoPassengersButton, passengersPassengerSeatButton;
    rt::ShapePtr passengersTransportAreaFrame;
    std::shared_ptr<ScrollableArea> passengersTransportArea;
    std::shared_ptr<EngineText> passengersPassengerName, passengersPassengerHealthText, passengersPassengerWeightText,
        passengersPassengerCantSeatText;
    rt::ShapePtr passengersPassengerHealthFrame, passengersPassengerHealthBar;
    FigurePair passengersPassengerSpeed, passengersPassengerCapacity, passengersPassengerPassengers,
        passengersPassengerSpaces;

    void buildPassengers();
    void setPassengersTransportList();
    void setPassengersPassengersList();
    void setPassengersLists(); // both, on entering the page
    void passengersSelectTransport(std::shared_ptr<TransportUnit> unit);
    void passengersSelectPassenger(const ListObject& item);
    void updatePassengers();
    void updatePassengerCandidate(const TransportUnit& T);
    void seatPassanger();
    void clickOnPassenger(rt::Event* event);
    void passengersClear();
    // The rider under the pointer describes itself.
    void passengersHoverStep(std::vector<TooltipLine>& L, double pointerX, double pointerY) const;
    void removePassengers();

    // Opening by game mode 3: on the page given (0 to 9), else on the page shown last.
    void open(std::optional<int> page = std::nullopt);
    // The highlight and the unclickable tab go from one tab to the other.
    void moveHighlight(int from, int to);

    // Pages.
    void setCat();
    void unsetCat();
    void categoryButtonEvent(rt::Event* event);
    void updateData();
    void updateBottomLine();
    void updateOverviewValue(std::string_view stem, const std::string& title, const std::string& value,
                             double width = 200);
    void updateCollectiveSkills();
    // The tab label as shown, before the labels are upper-cased.
    static std::string tabLabel(int tab);

    // Overview buttons.
    void distributeWeaponsAndAmmoFunction();
    void distributeAmmoOnlyFunction();
    void distributeArmorFunction();
    void distributeCartsFunction();
    void distributePassengersFunction();
    void distributeNoPassengersFunction();
    void seeSkillsFunction();
    void closeSkillsWindow();

    // Cargo page: the caravan's stacks in a picture list with the chosen stack's details and
    // actions (CaravanMenuCargo.cpp), the withdraw-from-use and read windows
    // (CaravanMenuCargoWindows.cpp) and the weight chart (CaravanMenuWeightChart.cpp). The
    // windows' panels are made on first use, as the free dialog's are.
    struct CargoOwner {
        std::shared_ptr<Character> owner;
        double amount = 0; // what the person holds
        std::shared_ptr<Button> withdrawSomeButton, withdrawAllButton;
    };
    struct WithdrawFromUse {
        rt::ContainerPtr disp, BG;
        std::shared_ptr<Dialogue> D;
        std::shared_ptr<Button> doneButton, withdrawAllButton;
        rt::ShapePtr darkerArea, listFrame;
        std::shared_ptr<ScrollableArea> listArea;
        std::shared_ptr<EngineText> nameText, inUseText;
        std::vector<CargoOwner> owners;
    };
    struct ReadDialogue {
        rt::ContainerPtr disp, BG;
        std::shared_ptr<Dialogue> D;
        std::shared_ptr<EngineText> nameText;
        std::shared_ptr<Button> closeButton;
        rt::ContainerPtr readAreaBG;
        std::shared_ptr<ScrollableArea> readArea;
    };
    struct WeightChartDialogue {
        rt::ContainerPtr disp, BG;
        std::shared_ptr<Dialogue> d;
        std::shared_ptr<Button> closeButton;
        rt::DisplayObjectPtr chart, legend;
    };
    static constexpr int withdrawTutorial = 20;
    static constexpr int cargoChartGroups = 10;
    static constexpr std::array<unsigned, cargoChartGroups> weightChartColours{
        0xE5EEF8, 0xDED224, 0x6A6599, 0x986921, 0x88B0AF, 0xFFF0A7, 0xD5D1FF, 0x793434, 0x956581, 0xD4A867};
    static constexpr std::array<int, cargoChartGroups> weightChartTexts{1204, 298, 1205, 926,  15,
                                                                        1206, 197, 1207, 1208, 1200};
    std::shared_ptr<List> cargoList;
    std::shared_ptr<Item> cargoSelected;
    rt::ContainerPtr cargoPicBG, cargoPic;
    rt::DisplayObjectPtr cargoPicInside;
    std::shared_ptr<EngineText> cargoName;
    rt::ShapePtr cargoNameFrame;
    std::shared_ptr<EngineText> weightPerUnitTitle, weightPerUnitValue, totalWeightTitle, totalWeightValue,
        pricePerUnitTitle, pricePerUnitValue;
    std::shared_ptr<Button> seePricesButton;
    std::shared_ptr<EngineText> warningText, additionalInfoText;
    rt::ShapePtr additionalInfoFrame;
    std::shared_ptr<ScrollableArea> cargoInfoArea;
    std::vector<std::shared_ptr<EngineText>> cargoInfoTitles, cargoInfoValues;
    std::shared_ptr<EngineText> cargoCategoryText, cargoAvailableVolumeText, availableAmountText, inUseText,
        cargoNotInUseText;
    std::shared_ptr<Button> cargoRemoveFromUseButton, cargoReadButton, cargoDeviceOnOffButton,
        cargoManageContainersButton, cargoThrowAwayButton, cargoWeightChartButton;
    WithdrawFromUse withdrawFromUse;
    ReadDialogue readDialogue;
    WeightChartDialogue weightChartDialogue;

    void buildCargo();
    void buildCargoWindows();
    void setCargoList();
    void cargoSelectItem(std::shared_ptr<Item> item);
    void updateCargo();
    void fillCargoInfo(const Item& S);
    void cargoThrowAway();
    void doThrowAway(double amount);
    void cargoRead();
    void cargoSwitchOnOff();
    void cargoRemoveFromUse();
    void updateWithdrawFromUse();
    void withdrawSome(const Button& button);
    void withdrawAll(const Button& button);
    void withdrawAllGlobal();
    void cargoWeightChart();
    // The overview's button draws it with no stack picked out.
    void redrawWeightChart(const Item* item = nullptr);
    // What the chart's groups weigh, by filterCategory.
    std::array<double, cargoChartGroups> cargoGroupWeights() const;
    void showWeightChart();
    void removeCargo();

    // Equipment page: one volunteer's or mercenary's armour, two weapons with their
    // attachments and the inventory, filled from the cargo (CaravanMenuEquipment.cpp), the
    // rules of which slot a stack may go to (CaravanMenuEquipping.cpp) and the panel that
    // describes the stack (CaravanMenuEquipmentItem.cpp).
    static constexpr int equipmentSlotCount = 9, inventorySlot = 8;
    std::array<EquipmentSlotEntry, equipmentSlotCount> equipmentSlots;
    std::array<rt::ContainerPtr, 4> attachmentBatterySymbols; // over slots 3, 4, 6, 7
    std::array<std::shared_ptr<EngineText>, 2> defaultAmmoTitles, defaultAmmoTexts; // by weapon
    std::array<rt::ShapePtr, 2> defaultAmmoFrames;
    std::array<std::shared_ptr<Button>, 4> defaultAmmoButtons; // previous, next; per weapon
    std::array<std::shared_ptr<Button>, 3> equipmentButtons; // swap, clear equipment, clear inventory
    std::shared_ptr<List> equipmentPeopleList, equipmentItemsList, equipmentList;
    std::shared_ptr<EngineText> equipmentInventoryTitle;
    rt::ContainerPtr equipmentPersonPic;
    std::shared_ptr<EngineText> equipmentPersonName, equipmentPersonLoad;
    std::shared_ptr<EngineText> equipmentArmorInfo1, equipmentArmorInfo2, equipmentArmorInfo3;
    rt::ContainerPtr equipmentArmorSymbol1, equipmentArmorSymbol2, equipmentArmorSymbol3;
    std::shared_ptr<ScrollableArea> equipmentPersonData;
    rt::ShapePtr equipmentPersonDataFrame;
    rt::ShapePtr equipmentLines;
    rt::ContainerPtr equipmentItemPic;
    std::shared_ptr<EngineText> equipmentItemName, equipmentItemEssencial1, equipmentItemEssencial2;
    std::shared_ptr<ScrollableArea> equipmentDescriptionArea;
    rt::ShapePtr equipmentDescriptionFrame;
    std::vector<DescriptionEntry> equipmentDescriptionList;
    std::shared_ptr<Button> equipButton;
    std::shared_ptr<EngineText> equipmentUncompatibleText, equipmentTooHeavyText;
    std::shared_ptr<Character> selectedEquipmentPerson;
    std::shared_ptr<Item> selectedEquipmentItem;
    std::optional<int> selectedEquipmentSlot;
    std::shared_ptr<Item> itemForRemoval;
    std::vector<int> equipmentCandidates; // of the selected stack, in choosing order

    void selectEquipmentPerson(std::shared_ptr<Character> person);
    void selectEquipmentItem(std::shared_ptr<Item> item);
    void doubleClickEquipmentItem();
    void clickOnEquipmentSlot(int slot);
    void doubleClickOnEquipmentSlot(int slot, bool silent = false);
    void updateSlots();
    void updateEquipmentPerson();
    void updateAmmoNames();
    void pressDefaultAmmoArrow(int button);
    void selectEquipmentList(std::shared_ptr<Item> item);
    void removeItemFromEquipment(double count);
    void swapWeapons();
    void clearEquipment();
    void clearInventory();
    bool slotTakesClicks(int slot) const;
    void checkIfSelectedIsPossible();
    void equipItem();
    void equipGrenades(double count);
    void addItemsToEquipment(double count);
    void removeItemFromSlot(int slot, double count = 1);
    void setSlotValue(int slot, int value);
    SlotItemData getSlotItemData(int slot) const;
    void updateEquipmentItem();
    // Estimated damage of one round (of all its pellets), before rounding.
    static double damageEstimate(double mass, double velocity, double diameter, double softTargetDamage, double pallets,
                                 bool arrow);
    void buildEquipment();
    // Returns a slot's content: all of its grenades (their count becomes 0), else one unit.
    void emptySlot(int slot);
    // The shared number pad from 1 to max, at a start value, with a prompt.
    void openEquipmentPad(double max, double start, int info, std::function<void(double)> onDone);
    // How every equipping action ends: attachments that no longer suit go back, then the
    // cargo list and the person are redrawn.
    void finishEquipping();
    // A dark sunken box with a scroll area inside it.
    static std::shared_ptr<ScrollableArea> sunkenScrollBox(rt::Container& into, rt::ShapePtr& frame, double x, double y,
                                                           double width, double height, double barWidth);
    void buildEquipmentItemPanel(rt::Container& text, rt::Container& controls);
    void showEquipmentPage();
    bool equipmentHoverStep(std::vector<TooltipLine>& L);
    void removeEquipment();

    // Liquid containers window
    // Containers are dragged between the liquids, the empty pool (key 0) and the set-aside row
    // (key -1); every move acts on the caravan at once and Cancel puts the opening state back
    // (CaravanMenuContainers.cpp).
    static constexpr int availableKey = 0, prohibitedKey = -1, manageContainersTutorial = 18;
    struct ContainerCell {
        rt::ContainerPtr disp;
        rt::ShapePtr BG;
        rt::ContainerPtr picEnvelope;
        std::shared_ptr<EngineText> num;
    };
    struct LiquidRow {
        int type = 0;
        double amount = 0;
        std::string name;
        rt::DisplayObjectPtr pic;
        double maxAmount = 0;
        rt::ContainerPtr disp;
        rt::ShapePtr light;
        rt::ContainerPtr picBG, picEnvelope;
        std::shared_ptr<EngineText> nameText, amountText;
        rt::ShapePtr bar, containersFrame, bottomLine;
        std::shared_ptr<ScrollableArea> containersArea;
        std::vector<ContainerCell> containers;
    };
    struct ManageContainers {
        rt::ContainerPtr disp, BG;
        std::shared_ptr<Dialogue> D;
        rt::ShapePtr darkerBGs, liquidsFrame, availableFrame, prohibitedFrame, availableLight, prohibitedLight,
            maskLines;
        std::shared_ptr<ScrollableArea> liquidsArea, availableArea, prohibitedArea;
        std::shared_ptr<EngineText> availableText, withdrawnText;
        std::shared_ptr<Button> OKButton, cancelButton;
        rt::ContainerPtr dragSymbol;
        rt::DisplayObjectPtr dragSymbolInside;
        std::map<int, std::vector<LiquidsContainerEntry>> lcCopy;
        std::vector<double> inUseCopy; // by position in the cargo
        std::vector<LiquidRow> liquids;
        std::vector<ContainerCell> availableContainers, prohibitedContainers;
        bool dragging = false, changes = false;
        std::optional<int> overType, overContainer, dragFromType, dragFromContainer, draggingOver;
        double mouseShiftX = 0, mouseShiftY = 0;
        std::vector<std::shared_ptr<Item>> liquidsToSpill;
    };
    ManageContainers manageContainers;

    void buildManageContainers();
    void openManageContainers();
    void updateManageContainers();
    std::vector<ContainerCell> generateContainersList(int key);
    void clickOnContainer(rt::Event* event);
    // The hover and drag step, after the page's; pauses under the pad and the confirmation box.
    void manageContainersHoverStep(std::vector<TooltipLine>& L);
    // The mouse-up part: the drop of a dragged container.
    void manageContainersRelease();
    void manageContainersApprove();
    void manageContainersCancel();
    void removeManageContainers();

    // Hover and pop-ups.
    void cursorControl(rt::Event* event = nullptr);
    void releaseButton(rt::Event* event = nullptr);
    // Builds, fades and places the info box from this frame's lines, at the pointer.
    void updateCursorInfo(const std::vector<TooltipLine>& L, double pointerX, double pointerY);
    // Puts a child at its place among the ranked ones.
    void addPopUp(PopUpRank rank, rt::DisplayObjectPtr child);
    // A full-stage layer of 50 % black that the window's panel goes on.
    static rt::ContainerPtr menuWindow();
    static void drawConcaveRect(rt::Graphics& target, double x, double y, double width, double height);
    void remove();

private:
    void buildBottomLine();
    void buildTabs();
    void buildPageLayers();
    void buildOverview();
    void buildOverviewFigures(rt::Container& text);
    void buildSupplies(rt::Container& text);
    void buildDistributeBox(rt::Container& text, rt::Container& controls);
    void buildOverviewButtons(rt::Container& controls);
    void buildSkillsWindow(rt::Container& controls);
    void buildPopUps();
    void updateOverviewFigures();
    void updateSupplies();
    // The page's own steps add their lines; false ends the frame with the box as it was.
    bool pageHoverStep(std::vector<TooltipLine>& L);
    void sound(const std::string& name) const;
    Caravan* player() const; // the player's caravan; null before the world has one

    std::map<const rt::DisplayObject*, int> popUpRanks_;
    std::vector<std::pair<rt::DisplayObject*, rt::ListenerId>> listeners_;
};

} // namespace q2
