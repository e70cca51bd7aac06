#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Interface/List.h"
#include "IsoEngine/town/ProblemDisplay.h"
#include "IsoEngine/town/TradePartner.h"
#include "IsoEngine/town/TradeSide.h"
#include "platform/display/Container.h"

namespace q2 {

class Button;
class Calculator;
class Caravan;
class Dialogue;
class EngineText;
class GameData;
class ImportedBitmap;
class Item;
class RepeatedGraphics;
class TransportUnit;
struct TownLocation;
class YesNoDialogue;

// The barter window: every exchange of goods, animals, carts, cars and slaves between the
// player's caravan and someone else. What lies on the table has already changed owner, so
// prices are reckoned on the stocks as they would be after the deal; leaving without a deal
// moves everything back.
class TradeWindow : public rt::Container {
public:
    static constexpr int cashItem = 97;
    static constexpr int humanMeatItem = 174;
    static constexpr int humanMeatShop = 7; // the shop type that takes nothing else
    static constexpr int marketShop = 1; // trades the town's own stock

    explicit TradeWindow(GameData* game, TradePartner partner = {}, rt::DisplayObjectPtr symbol = nullptr,
                         TownLocation* shop = nullptr, std::optional<int> shopType = std::nullopt, bool free = false,
                         std::optional<std::vector<std::string>> blockedFilters = std::nullopt,
                         const std::string& name = "");
    ~TradeWindow() override;

    GameData* GD; // never owns

    // --- the partner (setPartner) --------------------------------------------------------------
    TradePartner partner;
    rt::DisplayObjectPtr partnerSymbol;
    TownLocation* shop = nullptr; // never owns
    std::optional<int> shopType;
    TownLocation* realShop = nullptr; // the shop, except for the market
    bool free = false;
    std::vector<std::string> blockedFilters;
    std::string partnersName;
    std::optional<double> setLimit; // kg a list partner can hold
    std::string tradeButtonText;
    std::optional<double> partnersAvailableSpace; // kg, by every refresh
    double playersAvailableSpace = 0;
    std::function<void()> onExit = [] {};
    std::shared_ptr<Calculator> calculator;
    std::shared_ptr<YesNoDialogue> ConfirmDialogue;
    std::shared_ptr<YesNoDialogue> MessageDialogue;
    ProblemDisplay problemDisplay;
    std::array<TradeSide, 2> partners; // 0 the player's offer, 1 the partner's

    // --- the screen ----------------------------------------------------------------------------
    std::shared_ptr<Dialogue> D;
    std::shared_ptr<EngineText> bottomLineCapacity, bottomLineMoney, bottomLineDate;
    std::shared_ptr<Button> exitButton, closeDealButton, takeAllButton, clearButton;
    rt::ContainerPtr mainCharPic;
    std::shared_ptr<EngineText> yourCaption, yourPrice, yourWeight;
    std::shared_ptr<EngineText> partnerName, partnerPrice, partnerWeight;
    rt::ContainerPtr currentPartnerSymbol; // the framed box the symbol sits in
    std::shared_ptr<EngineText> moneyText;
    std::shared_ptr<RepeatedGraphics> moneyDirection;
    rt::ShapePtr crossMoney;
    std::array<std::shared_ptr<ImportedBitmap>, 6> bulbBases, bulbs;
    std::array<std::shared_ptr<EngineText>, 6> bulbTexts;
    rt::ContainerPtr cursorInfo; // the tooltip

    void setPartner(TradePartner partner, rt::DisplayObjectPtr symbol, TownLocation* shop = nullptr,
                    std::optional<int> shopType = std::nullopt, bool free = false,
                    std::optional<std::vector<std::string>> blockedFilters = std::nullopt, const std::string& name = "",
                    std::optional<double> setLimit = std::nullopt, bool keepLists = false,
                    std::optional<std::string> dealButtonText = std::nullopt);

    // --- the table (TradeWindowTable.cpp) ------------------------------------------------------
    void selectPlayerItem(const ListObject& x);
    void selectPartnerItem(const ListObject& x);
    // A unit or a person goes whole; goods a unit a click while little can move, else through
    // the number pad, cut (unless advancedTrading) to what the receiver can carry, hold and pay.
    void takeItem(int side, const ListObject& x);
    void doMove(int side, const ListObject& x, double amount, bool quiet = false);
    void returnItem(int side, int index, double amount, bool quiet = false);
    // A table card's click: one unit of goods (the number pad for more), or the unit or
    // person, goes back.
    void clickBarterItem(const rt::DisplayObject* card);
    void takeAll();
    void pressClear();
    void takeMoney();
    void clearAll(std::optional<int> side = std::nullopt, bool quiet = false);
    void exit();
    void remove();

    // Goods, a unit or a person leave or join an owner (the player's caravan or the partner).
    void reduceFromPartner(const TradePartner& owner, const ListObject& x, double amount, bool keepLinks = false,
                           bool fromInUse = false);
    void addToPartner(const TradePartner& owner, const ListObject& x, double amount);

    double totalPrice(int side) const;
    double totalWeight(int side) const;

    // --- prices (TradeWindowPrices.cpp) ---------------------------------------------------------
    // Buying is the player's: true for the partner's side. Goods are priced on the partner's
    // stock as the deal leaves it; units and people by how much of their kind the partner holds.
    void recalculateItemPrices();
    // What the entry's goods would cost at another amount; the stocks are left as they were.
    double recalculatePrice(int side, int index, double amount);
    void updateTransportCharacterPrices(const ListObject& x);
    double transportCharacterPrice(const ListObject& x, bool buying) const;
    double transportCharacterPricePerMoneyUnit(const ListObject& x, bool buying, bool onTable = false) const;
    static double priceIntegral(double a, double b, double c);
    double meatPrice(const TransportUnit& x) const;
    double applyTaxes(double value, bool buying) const;

    // --- the deal (TradeWindowDeal.cpp) ---------------------------------------------------------
    // The deal button: refuses, asks, or settles.
    void doBarter(bool skipFirst = false);
    void finishBarter();

    // --- the screen (TradeWindowScreen.cpp, TradeWindowCursor.cpp) ----------------------------
    void update();
    void updateBottomLine();
    void cursorControl();
    // Shows a problem over the table for 50 frames, the last 25 fading.
    void showProblem(const std::string& text);

private:
    rt::ListenerId frameListener_ = 0;
    double tooltipAlpha_ = 0;

    TradePartner player() const;
    std::shared_ptr<List> makeList(int side, double height, std::optional<std::vector<std::string>> switches,
                                   const std::vector<std::string>& blocked);
    List::Objects playersOffer() const;
    List::Objects partnersOffer() const;
    void filterOffer(List::Objects& offer, bool partnersSide) const;
    std::vector<std::string> playersSwitches() const;
    int findOffer(int side, const ListObject& x) const;
    int findGoodsEntry(int side, int itemType) const;
    int findEntry(int side, const void* identity) const;
    Item* ownerStack(const TradePartner& owner, int itemType) const;
    void recordLinks(TradeEntry& entry, TransportUnit& unit, const TradePartner& owner);
    void restoreLinks(int side, TradeEntry& entry, TransportUnit& unit);
    rt::ContainerPtr makeCard(const ListObject& x, TradeEntry& entry);
    void dropCard(TradeEntry& entry);

    void buildScreen();
    void buildLamps();
    void buildTable();
    void showMoneyParts(bool show);
    void layTable(int side);
    void updateLines();
    void updateLamps();
    void updateBalance();
    bool playerLacksContainers() const;
    bool partnerLacksContainers() const;
    std::vector<std::string> liquidShortfalls(const Caravan& caravan) const;
    double partnersCash() const;
    void placeTooltip(double x, double y);

    double goodsPrice(int itemType, double amount, bool buying) const;
    void moveGoodsBack(int side, const TradeEntry& entry);
    void moveGoodsForward(int side, const TradeEntry& entry);
    void reprice(const ListObject& moved, bool quiet);
    std::optional<double> spareWeight(int side) const;
    double liquidRoom(int side, int itemType) const;
    std::string padParagraphs(int side, const Item& stack, bool forReturn) const;
    void openPad(double min, double max, int decimals, int prompt, std::function<std::string(double)> sideText,
                 std::function<void(double)> done);
    void refuse(const std::string& text);
    void ask(const std::string& text, std::function<void()> approve);
};

} // namespace q2
