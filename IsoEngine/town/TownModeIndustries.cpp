/*
 * Runs the town's industries page, which has three tabs: the town's industries to buy, the
 * player's own to sell, expand or downsize, and new types to start. clickLabel stores the tab in
 * industriesPage and updateIndustries redraws it, calling the one fill method that belongs to it.
 * Each fill method clears its area and builds fresh cards through industryCard, which takes its
 * text from industryLines. The click handlers on the cards hold an index into the list shown, so
 * cards must be refilled when that list changes. buildIndustries has to run first, and
 * removeIndustries drops the areas and cards again.
 */
#include "IsoEngine/town/TownMode.h"

#include <algorithm>
#include <cmath>

#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/economy/ConsProdSummary.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"
#include "shell/CutOut.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {

constexpr int workersCaption = 1294, sizeCaption = 1316, storageCaption = 1317, expensesCaption = 1299;
constexpr int dayCaption = 941, consumptionCaption = 922, productionCaption = 921, noneCaption = 949;
constexpr int priceCaption = 1296, notOfferedCaption = 1297, buyCaption = 1298, noMoneyCaption = 1273;
constexpr int moneyCaption = 1318, unemployedCaption = 1324;
constexpr int firstSummaryButton = 1319, downsizeCaption = 1323, sellCaption = 1328, expandCaption = 1320;
constexpr int noCandidatesCaption = 4179, noWorkersCaption = 4210, startCaption = 4172;
constexpr int bannedTobacco = 104, tobaccoWorks = 21; // a town that bans the leaf grows none
constexpr std::size_t shortenedFrom = 4; // outputs from which long names are cut

constexpr unsigned textColour = screenParts::parchment;
constexpr double tabX = 20, tabStep = 210, tabY = 68, tabWidth = 200, tabHeight = 22, folderY = 94;
constexpr double areaX = 20, areaY = 102, areaWidth = 620, areaHeight = 352;
constexpr double summaryY = 102, summaryStep = 26, summaryButtonWidth = 150, summaryButtonHeight = 20;
constexpr std::array<double, 2> summaryButtonX = {330, 490};
// The player's list starts below three summary rows, at 102 + 3 * 26 = 180, and its height of 274
// brings it down to 454, where the other two areas end.
constexpr double playersAreaY = summaryY + 3 * summaryStep, playersAreaHeight = areaY + areaHeight - playersAreaY;
constexpr double cardWidth = 600, cardHeight = 116, cardStep = 122;
constexpr double iconX = 6, iconY = 6, iconSize = 90, iconFit = 80;
constexpr double textX = 106, textWidth = 440, lineY = 4, lineStep = 17, offerY = 92, buttonHeight = 18;
// Left edges 106, 234 and 362 leave 8 between buttons 120 wide; the last one ends at 482.
constexpr std::array<double, 3> bottomButtonX = {textX, textX + 128, textX + 256}; // sell, expand, downsize
constexpr double bottomButtonWidth = 120, offerButtonX = 446, offerButtonWidth = 146;

std::string plain(double v) { return rt::numberToString(v); }
// places is the multiplier, not a count of digits: 10 keeps tenths, so 2.34 gives floor(23.9) / 10
// = 2.3, and 100 keeps hundredths.
double rounded(double v, double places) { return std::floor(v * places + 0.5) / places; }

// The first consumption category the item belongs to, if any.
const std::string* categoryOf(int item) {
    const CatalogueRow& row = Item::rowOf(item);
    for (std::size_t i = 0; i < GameData::itemCategories.size(); ++i)
        if (row.categoryFlag(i)) return &GameData::itemCategories[i];
    return nullptr;
}

// A long name with its first word cut to an initial: "Wool yarn" reads "W. yarn".
std::string initialled(const std::string& name) {
    const std::size_t blank = name.find(' ');
    if (blank == std::string::npos || blank == 0) return name;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the initial grows past them and a
    // two-byte letter is kept whole instead of being split.
    std::size_t letter = 1;
    while (letter < blank && (static_cast<unsigned char>(name[letter]) & 0xC0) == 0x80) ++letter;
    return name.substr(0, letter) + "." + name.substr(blank);
}

// An empty list still gives a line, with the text of noneCaption after the caption, so the card
// keeps its number of rows. Amounts are rounded to tenths, so 0.04 reads as 0.
std::string amountsLine(int caption, const std::vector<ItemAmount>& amounts, bool shorten) {
    std::string line = screenParts::upper(caption) + ": ";
    if (amounts.empty()) return line + screenParts::upper(noneCaption);
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        std::string name = rt::toUpper(Item(amounts[i].item).name());
        if (shorten) name = initialled(name);
        line += (i ? "; " : "") + name + " x " + plain(rounded(amounts[i].amount, 10));
    }
    return line;
}

// Returns the text so that a caller can move it: a refusal has its x set to offerButtonX, which
// puts it where the button would be.
std::shared_ptr<EngineText> cardLine(rt::Container& card, const std::string& text, double y, bool bold = false,
                                     double size = 12) {
    auto t = std::make_shared<EngineText>(text, textColour, size, "left", textX, y, textWidth, NAN, false, false, "",
                                          bold ? "bold" : "");
    card.addChild(t);
    return t;
}

// The industry's icon, cut out of a box at the card's left.
rt::ContainerPtr iconBox(const Industry& industry) {
    auto box = std::make_shared<rt::Container>();
    // Erase cuts the icon's shape out of the box's own drawing; the Layer mode on the parent is
    // what confines the erasing to the box and spares the page behind.
    box->blendMode = rt::BlendMode::Layer;
    box->x = iconX;
    box->y = iconY;
    box->graphics.beginFill(textColour);
    box->graphics.drawRect(0, 0, iconSize, iconSize);
    box->graphics.endFill();
    auto icon = industry.picture();
    const double w = icon->width(), h = icon->height();
    // An empty picture skips this, as the scale would divide by zero. The smaller ratio keeps the
    // whole icon within 80: a 160 by 100 picture gets 0.5 and becomes 80 by 50.
    if (w > 0 && h > 0) {
        const double scale = std::min(iconFit / w, iconFit / h);
        icon->scaleX *= scale;
        icon->scaleY *= scale;
        const rt::Rect bounds = icon->getBounds(box.get());
        // Bounds are measured after scaling; taking off bounds.x allows for pictures whose drawing
        // does not start at their own origin. An 80 by 50 icon ends up 5 from the sides and 20
        // from top and bottom.
        icon->x += (iconSize - bounds.width) / 2 - bounds.x;
        icon->y += (iconSize - bounds.height) / 2 - bounds.y;
    }
    icon->blendMode = rt::BlendMode::Erase;
    box->addChild(icon);
    return box;
}

} // namespace

// Tells whether the town would run short if this industry were gone, reading the balance without
// it. An item in a category is judged by the category's total, so other goods in it count as
// substitutes; an item with no category is judged alone. The test is strict: consumption 12
// against production 10 makes the industry essential, 10 against 10 does not.
bool TownMode::isEssential(const Town& town, const Industry& industry) {
    const ConsProdSummary without = town.getConsumptionProduction(std::vector<const Industry*>{&industry});
    std::vector<std::string> categories;
    for (const ItemAmount& out : industry.production()) {
        if (const std::string* category = categoryOf(out.item)) {
            categories.push_back(*category);
            continue;
        }
        const auto entry = std::find_if(without.productsList.begin(), without.productsList.end(),
                                        [&](const ProductBalance& b) { return b.item == out.item; });
        if (entry != without.productsList.end() && entry->consumption > entry->production) return true;
    }
    return std::any_of(categories.begin(), categories.end(), [&](const std::string& c) {
        const auto it = without.categoryProducts.find(c);
        return it != without.categoryProducts.end() && it->second.consumption > it->second.production;
    });
}

// Each input must have a surplus of at least the amount this industry uses: 20 produced and 16
// consumed leaves 4, which fails an input of 5. An input missing from the balance fails too, and
// an industry with no inputs passes.
bool TownMode::canSellBack(const ConsProdSummary& summary, const Industry& industry) {
    for (const ItemAmount& in : industry.consumption()) {
        const auto entry = std::find_if(summary.productsList.begin(), summary.productsList.end(),
                                        [&](const ProductBalance& b) { return b.item == in.item; });
        if (entry == summary.productsList.end() || entry->production - entry->consumption < in.amount) return false;
    }
    return true;
}

// Lists the types the player could start, the town's possible industries first and then those of
// its preset. A type already run by the town or the player is left out, so a preset industry comes
// up here when it no longer exists in town. A town with stableEmployment offers nothing.
std::vector<int> TownMode::industryCandidates(const Town& town) {
    if (town.preset().stableEmployment) return {};
    auto present = [&](int type) {
        auto ofType = [type](const std::shared_ptr<Industry>& i) { return i && i->type == type; };
        return std::any_of(town.industries.begin(), town.industries.end(), ofType) ||
               std::any_of(town.playersIndustries.begin(), town.playersIndustries.end(), ofType);
    };
    std::vector<int> types;
    for (int type : town.possibleIndustries())
        if (!present(type)) types.push_back(type);
    for (const IndustryPreset& preset : town.preset().industries)
        if (!present(preset.type)) types.push_back(preset.type);
    const auto& banned = town.bannedGoods();
    // Runs after both sources are gathered, so the ban applies whichever of them supplied the
    // type.
    if (std::find(banned.begin(), banned.end(), bannedTobacco) != banned.end()) {
        const auto first = std::find(types.begin(), types.end(), tobaccoWorks);
        if (first != types.end()) types.erase(first);
    }
    return types;
}

std::vector<std::string> TownMode::industryLines(const Industry& industry, bool newIndustry) {
    std::vector<std::string> lines;
    lines.push_back(rt::toUpper(industry.name()));
    // An industry not yet started has no workforce to report, so it shows storage per unit
    // instead. For a running one replaceEmployeesBySize changes the caption alone; the number is
    // employees either way.
    if (newIndustry) lines.push_back(screenParts::upper(storageCaption) + ": " + plain(industry.storagePerUnit()));
    else
        lines.push_back(screenParts::upper(industry.row().replaceEmployeesBySize ? sizeCaption : workersCaption) +
                        ": " + plain(industry.employees));
    lines.push_back(screenParts::upper(expensesCaption) + ": " + plain(rounded(industry.totalExpenses(), 100)) + " €/" +
                    screenParts::upper(dayCaption));
    const auto production = industry.production();
    lines.push_back(amountsLine(consumptionCaption, industry.consumption(), false));
    lines.push_back(amountsLine(productionCaption, production, production.size() >= shortenedFrom));
    return lines;
}

void TownMode::buildIndustries() {
    TownLayer& page = screens[4];
    labelFolder = page.content->make<rt::Shape>();
    for (std::size_t i = 0; i < labelButtons.size(); ++i) {
        const double x = tabX + tabStep * double(i);
        labelPlates[i] = CutOut::plate(tabWidth, tabHeight, screenParts::upper(labelNames[i]), 13, 0xFFFFFF);
        labelPlates[i]->x = x;
        labelPlates[i]->y = tabY;
        page.cuts->addChild(labelPlates[i]);
        labelButtons[i] = CutOut::hitArea(x, tabY, tabWidth, tabHeight, [this, i] { clickLabel(int(i)); });
        page.content->addChild(labelButtons[i]);
    }
    labelText =
        std::make_shared<EngineText>("", 0xFFFFFF, 15, "center", 0, tabY, tabWidth, NAN, false, false, "", "bold");
    page.cuts->addChild(labelText);

    auto area = [](double height) {
        return std::make_shared<ScrollableArea>(areaWidth, height, areaWidth, height, true, false, true, 1, 15,
                                                0xD8B57A, 0x5A3621);
    };
    for (auto& screen : labelScreens) screen = page.content->make<rt::Container>();
    townsIndustriesArea = area(areaHeight);
    playersIndustriesArea = area(playersAreaHeight);
    newIndustryArea = area(areaHeight);
    townsIndustriesArea->y = newIndustryArea->y = areaY;
    playersIndustriesArea->y = playersAreaY;
    for (const auto& a : {townsIndustriesArea, playersIndustriesArea, newIndustryArea}) a->x = areaX;
    labelScreens[0]->addChild(townsIndustriesArea);
    labelScreens[1]->addChild(playersIndustriesArea);
    labelScreens[2]->addChild(newIndustryArea);

    rt::Container& players = *labelScreens[1];
    auto summary = [&](double y) {
        auto t =
            std::make_shared<EngineText>("", textColour, 13, "left", areaX + 5, y, 300, NAN, false, false, "", "bold");
        players.addChild(t);
        return t;
    };
    playersIndustriesStorageText = summary(summaryY);
    playersIndustriesMoneyText = summary(summaryY + summaryStep);
    playersIndustriesUnemployedText = summary(summaryY + 2 * summaryStep);
    for (std::size_t i = 0; i < playersIndustriesButtons.size(); ++i) {
        // Two columns filled row by row: button 3 has i % 2 = 1 and i / 2 = 1, so it sits at x 490
        // and y 102 + 26 - 2 = 126. Its caption id is 1319 + 3 = 1322.
        const double x = summaryButtonX[i % 2], y = summaryY + summaryStep * double(i / 2) - 2;
        auto plate = CutOut::plate(summaryButtonWidth, summaryButtonHeight,
                                   screenParts::upper(firstSummaryButton + int(i)), 12, textColour);
        plate->x = x;
        plate->y = y;
        players.addChild(plate);
        playersIndustriesPlates[i] = plate;
        playersIndustriesButtons[i] = CutOut::hitArea(x, y, summaryButtonWidth, summaryButtonHeight,
                                                      [this, i] { pressPlayersIndustriesButton(int(i)); });
        players.addChild(playersIndustriesButtons[i]);
    }
    noNewIndustriesText =
        std::make_shared<EngineText>(screenParts::upper(noCandidatesCaption), textColour, 16, "center", areaX + 60,
                                     areaY + 120, areaWidth - 120, NAN, true, true, "", "bold");
    labelScreens[2]->addChild(noNewIndustriesText);
}

// The click handlers hold this object's pointer, so they are taken off here. The null tests let
// the method run on a page that was never built.
void TownMode::removeIndustries() {
    for (auto& button : labelButtons)
        if (button) button->removeEventListeners(rt::events::CLICK);
    for (auto& button : playersIndustriesButtons)
        if (button) button->removeEventListeners(rt::events::CLICK);
    for (const auto& a : {townsIndustriesArea, playersIndustriesArea, newIndustryArea})
        if (a) a->remove();
    townsIndustriesArea.reset();
    playersIndustriesArea.reset();
    newIndustryArea.reset();
    townIndustryItems.clear();
    playersIndustryItems.clear();
    newIndustryItems.clear();
    buyingIndustry.reset();
    changingIndustry.reset();
    startingIndustry.reset();
}

void TownMode::clickLabel(int index) {
    if (GameData::soundFXOn) rt::Sound::play("SFXPage");
    if (index < 0 || std::size_t(index) >= labelNames.size()) return;
    industriesPage = index;
    updateIndustries();
}

void TownMode::updateIndustries() {
    Town* place = townObject();
    if (!place || !GD || !labelText) return;
    // Raises maxSize to the present workforce where it is lower: 3 with 5 employed becomes 5. The
    // negated test also catches a maxSize that is NaN, which a plain less-than would miss.
    // fillPlayersIndustries relies on this when it compares employees with maxSize.
    for (const auto* list : {&place->industries, &place->playersIndustries})
        for (const auto& industry : *list)
            if (industry && !(industry->maxSize >= industry->employees)) industry->maxSize = industry->employees;

    if (industriesPage < 0 || std::size_t(industriesPage) >= labelNames.size()) industriesPage = 0;
    const std::size_t open = std::size_t(industriesPage);
    const double openX = tabX + tabStep * double(open);
    for (std::size_t i = 0; i < labelButtons.size(); ++i) {
        labelPlates[i]->visible = labelButtons[i]->visible = i != open;
        labelScreens[i]->visible = i == open;
    }
    labelText->setText(screenParts::upper(labelNames[open]));
    labelText->x = openX;
    labelText->centreGlyphsOn(tabY + tabHeight / 2);
    // The folder: the open tab stands out of the rule the cards hang from.
    labelFolder->graphics.clear();
    // One stroke runs along the rule, up and over the open tab and back down. With tab 1 open it
    // leaves the rule at x 226, rises from y 94 to 64, and comes down at x 434.
    labelFolder->graphics.lineStyle(2, textColour, 0.8);
    labelFolder->graphics.moveTo(areaX - 5, folderY);
    labelFolder->graphics.lineTo(openX - 4, folderY);
    labelFolder->graphics.lineTo(openX - 4, tabY - 4);
    labelFolder->graphics.lineTo(openX + tabWidth + 4, tabY - 4);
    labelFolder->graphics.lineTo(openX + tabWidth + 4, folderY);
    labelFolder->graphics.lineTo(areaX + areaWidth + 5, folderY);
    labelFolder->graphics.lineStyle(1, textColour, 0.5);
    for (std::size_t i = 0; i < labelButtons.size(); ++i)
        if (i != open)
            labelFolder->graphics.drawRect(tabX + tabStep * double(i) - 3, tabY - 3, tabWidth + 6, tabHeight + 6);

    // Just the open tab is filled; the others keep their old cards until clickLabel opens them and
    // they are rebuilt.
    switch (industriesPage) {
    case 0: fillTownIndustries(); break;
    case 1: fillPlayersIndustries(); break;
    default: fillNewIndustries(); break;
    }
    updateBottomLine();
}

// The click area is added after the plate, so it lies above it, and both are children of the card,
// so they scroll with it.
rt::ContainerPtr TownMode::cardButton(rt::Container& card, double x, double y, double width, int caption,
                                      std::function<void()> click) {
    auto plate = CutOut::plate(width, buttonHeight, screenParts::upper(caption), 11, textColour);
    plate->x = x;
    plate->y = y;
    card.addChild(plate);
    auto button = CutOut::hitArea(x, y, width, buttonHeight, std::move(click));
    card.addChild(button);
    return button;
}

// Makes the part common to the three lists: frame, icon and text. The row at offerY is left for
// the caller, which can still add to card.disp once it is in the area, since both refer to the
// same container.
TownMode::IndustryCard TownMode::industryCard(const Industry& industry, bool newIndustry, double y,
                                              ScrollableArea& area) {
    IndustryCard card;
    card.disp = std::make_shared<rt::Container>();
    card.disp->graphics.lineStyle(1, textColour, 0.6);
    card.disp->graphics.drawRect(0, 0, cardWidth, cardHeight);
    card.disp->addChild(iconBox(industry));
    const auto lines = industryLines(industry, newIndustry);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The heading is larger, so the lines after it start 2 lower: their tops fall at 4, 23,
        // 40, 57 and 74, above the offer row at 92.
        auto text = cardLine(*card.disp, lines[i], lineY + lineStep * double(i) + (i ? 2 : 0), i == 0, i ? 12 : 14);
        if (i >= 3) GameData::makeLineFit(*text, textWidth);
    }
    area.addContent(card.disp, 0, y, NAN, NAN, true);
    return card;
}

void TownMode::fillTownIndustries() {
    Town* place = townObject();
    townsIndustriesArea->clearAll();
    townIndustryItems.clear();
    const double money = GD->Caravans.empty() ? 0 : GD->Caravans[0]->money;
    // Once the story is finished, and with canBreakEconomy set, this lifts both the for-sale and
    // the essential test.
    const bool economyOpen = GD->canBreakEconomy && GD->Story && GD->Story->finishedTheGame;
    double y = 0;
    for (std::size_t i = 0; i < place->industries.size(); ++i) {
        Industry& x = *place->industries[i];
        // Recomputed at each fill, and before the offer test below, because a change in the town's
        // other industries can alter the balance.
        x.essential = isEssential(*place, x);
        IndustryCard card = industryCard(x, false, y, *townsIndustriesArea);
        if ((x.forSale && !x.essential) || economyOpen) {
            const double price = x.price();
            cardLine(*card.disp, screenParts::upper(priceCaption) + ": " + MathFunctions::NumberFormat(price, 2) + " €",
                     offerY, true);
            if (money >= price)
                card.buyButton = cardButton(*card.disp, offerButtonX, offerY, offerButtonWidth, buyCaption,
                                            [this, i] { buyIndustry(int(i)); });
            else cardLine(*card.disp, screenParts::upper(noMoneyCaption), offerY, true)->x = offerButtonX;
        } else {
            cardLine(*card.disp, screenParts::upper(notOfferedCaption), offerY, true);
        }
        townIndustryItems.push_back(std::move(card));
        y += cardStep;
    }
    townsIndustriesArea->updateSize();
}

void TownMode::fillPlayersIndustries() {
    Town* place = townObject();
    playersIndustriesArea->clearAll();
    playersIndustryItems.clear();
    const double money = GD->Caravans.empty() ? 0 : GD->Caravans[0]->money;
    playersIndustriesStorageText->setText(screenParts::upper(storageCaption) + ": " +
                                          MathFunctions::NumberFormat(place->occupiedPlayersStorageSpace(), 1, true) +
                                          " / " + MathFunctions::NumberFormat(place->playersStorageSpace, 0));
    playersIndustriesMoneyText->setText(screenParts::upper(moneyCaption) + ": " +
                                        MathFunctions::NumberFormat(place->playersMoney, 2) + " € ");
    playersIndustriesUnemployedText->setText(screenParts::upper(unemployedCaption) + ": " +
                                             plain(std::max(0.0, place->unemployed)));
    // Order matters: entry i switches plate and button i, whose captions count up from
    // firstSummaryButton.
    const std::array<bool, 4> shown = {place->playersStorageSpace > 0, !place->preset().cantExpandStorage,
                                       !place->playersIndustries.empty(), place->playersMoney > 0};
    for (std::size_t i = 0; i < shown.size(); ++i)
        playersIndustriesPlates[i]->visible = playersIndustriesButtons[i]->visible = shown[i];

    const ConsProdSummary& summary = place->getConsumptionProduction();
    double y = 0;
    for (std::size_t i = 0; i < place->playersIndustries.size(); ++i) {
        const Industry& x = *place->playersIndustries[i];
        IndustryCard card = industryCard(x, false, y, *playersIndustriesArea);
        const int k = int(i);
        if (canSellBack(summary, x))
            card.sellButton = cardButton(*card.disp, bottomButtonX[0], offerY, bottomButtonWidth, sellCaption,
                                         [this, k] { sellIndustry(k); });
        // Growing needs the price of one unit in the caravan and someone unemployed. An industry
        // on a natural resource is also capped: with maxSize 5 and 5 employed it gets no button,
        // while others have no such limit here.
        if (x.pricePerUnit() <= money && place->unemployed > 0 && (!x.naturalResource() || x.employees < x.maxSize))
            card.expandButton = cardButton(*card.disp, bottomButtonX[1], offerY, bottomButtonWidth, expandCaption,
                                           [this, k] { expandIndustry(k); });
        if (!x.cantDownsize())
            card.downsizeButton = cardButton(*card.disp, bottomButtonX[2], offerY, bottomButtonWidth, downsizeCaption,
                                             [this, k] { downsizeIndustry(k); });
        playersIndustryItems.push_back(std::move(card));
        y += cardStep;
    }
    playersIndustriesArea->updateSize();
}

void TownMode::fillNewIndustries() {
    Town* place = townObject();
    newIndustryArea->clearAll();
    newIndustryItems.clear();
    const double money = GD->Caravans.empty() ? 0 : GD->Caravans[0]->money;
    const std::vector<int> types = industryCandidates(*place);
    noNewIndustriesText->visible = types.empty();
    double y = 0;
    for (std::size_t i = 0; i < types.size(); ++i) {
        // A real Industry is built for each type so that its price and text can be read from it
        // before anything is started. The card keeps it, as the local pointer ends with the loop
        // pass.
        auto candidate = std::make_shared<Industry>(types[i], 1, place);
        IndustryCard card = industryCard(*candidate, true, y, *newIndustryArea);
        card.industry = candidate;
        const double price = candidate->price() * GameData::startIndustryMultiplier;
        cardLine(*card.disp, screenParts::upper(priceCaption) + ": " + MathFunctions::NumberFormat(price, 2) + " €",
                 offerY, true);
        // Money is tested first, so when both money and workers are lacking the card names the
        // money.
        if (money < price) cardLine(*card.disp, screenParts::upper(noMoneyCaption), offerY, true)->x = offerButtonX;
        else if (place->unemployed <= 0)
            cardLine(*card.disp, screenParts::upper(noWorkersCaption), offerY, true)->x = offerButtonX;
        else
            card.buyButton = cardButton(*card.disp, offerButtonX, offerY, offerButtonWidth, startCaption,
                                        [this, i] { startIndustry(int(i)); });
        newIndustryItems.push_back(std::move(card));
        y += cardStep;
    }
    newIndustryArea->updateSize();
}

} // namespace q2
