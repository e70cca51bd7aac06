/*
 * Turns a click on a trading location into a filled barter window. tradeOpening decides from the
 * town's preset what kind of deal it is and returns plain data, or nothing if the location does
 * not trade; openTradeLocation turns that data into pointers to the live town, storage and shop
 * and hands them to the window.
 */
#include "IsoEngine/town/TownMode.h"

#include "Data/Presets.h"
#include "Data/Texts.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/text/TextUtil.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {

constexpr int tradeCategory = 1;
constexpr int storageShop = 5, freeShop = 6;
constexpr int dealText = 4170;
constexpr int tradingTutorial = 25;

} // namespace

std::optional<TradeOpening> TownMode::tradeOpening(const Town& town, int index) {
    const auto& presets = town.preset().locations;
    // The index has to fit both lists, since the preset gives the kind of shop and the town's own
    // location gives its name and state.
    if (index < 0 || std::size_t(index) >= presets.size() || std::size_t(index) >= town.locations.size())
        return std::nullopt;
    const TownLocationPreset& preset = presets[std::size_t(index)];
    if (preset.category != tradeCategory) return std::nullopt;
    TradeOpening o;
    o.symbol = preset.symbol;
    switch (preset.subCategory) {
    case storageShop:
        // No shop is set here, so the window gets a null shop and the storage space as its weight
        // limit.
        o.partner = TradeOpening::Partner::playersStorage;
        o.free = true;
        o.blockedFilters = std::vector<std::string>{"animals", "slaves"};
        o.name = rt::toUpper(Texts::fetch(town.locations[std::size_t(index)].name));
        o.setLimit = town.playersStorageSpace;
        o.dealButtonText = screenParts::upper(dealText);
        break;
    case freeShop:
        o.shop = index;
        o.shopType = 1;
        o.free = true;
        o.blockedFilters = preset.hasFilters ? preset.filters : std::vector<std::string>{};
        o.dealButtonText = screenParts::upper(dealText);
        break;
    default:
        o.shop = index;
        o.shopType = preset.subCategory;
        o.tradingTutorial = preset.subCategory >= 1 && preset.subCategory <= 3;
        break;
    }
    return o;
}

void TownMode::openTradeLocation(int index) {
    Town* place = townObject();
    const std::optional<TradeOpening> opening = place ? tradeOpening(*place, index) : std::nullopt;
    if (!opening || !tradeWindow) return;
    lastTradeOpening = opening;
    // The storage goes in as a pointer to the town's own list, so the deal changes it in place.
    const TradePartner partner = opening->partner == TradeOpening::Partner::playersStorage
                                     ? TradePartner(&place->playersStorage)
                                     : TradePartner(GD->Towns[std::size_t(town)]);
    // tradeOpening has already checked this index against the locations. The window keeps the
    // pointer without owning it, so the locations must stay in place while it is in use.
    TownLocation* shop = opening->shop ? &place->locations[std::size_t(*opening->shop)] : nullptr;
    tradeWindow->setPartner(partner, getLocationSymbol(opening->symbol), shop, opening->shopType, opening->free,
                            opening->blockedFilters, opening->name, opening->setLimit, opening->keepLists,
                            opening->dealButtonText);
    tradeWindow->visible = true;
    if (opening->tradingTutorial && GD) GD->displayTutorial(tradingTutorial);
}

} // namespace q2
