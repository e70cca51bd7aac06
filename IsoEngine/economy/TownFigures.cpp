#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

#include "Data/ContentRevision.h"
#include "Data/Texts.h"
#include "IsoEngine/economy/EconomyItem.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

namespace {

// Towns whose people wear little on the upper body.
bool lightlyDressed(int type) { return type >= 17 && type <= 20; }
constexpr int drinkingTown = 69; // drinks four times the usual spirits
constexpr int hempTown = 44; // smokes its own hemp

constexpr std::size_t food = 0; // the index of "food" among the consumption categories

// The first consumption category whose flag the item's row sets, by index; none for none.
std::optional<std::size_t> categoryOf(const CatalogueRow& row) {
    for (std::size_t i = 0; i < GameData::itemCategories.size(); ++i)
        if (row.categoryFlag(i)) return i;
    return std::nullopt;
}

ProductBalance& balanceOf(std::vector<ProductBalance>& list, int item) {
    for (auto& b : list)
        if (b.item == item) return b;
    return list.emplace_back(ProductBalance{item, 0, 0});
}

} // namespace

std::string Town::name() const { return altName ? *altName : Texts::fetch(preset_.name); }

double Town::occupiedPlayersStorageSpace() const {
    double kg = 0;
    for (const auto& entry : playersStorage) {
        if (const auto* item = std::get_if<std::shared_ptr<Item>>(&entry))
            kg += (*item)->weightPerUnit() * (*item)->amount();
        else kg += std::get<std::shared_ptr<TransportUnit>>(entry)->weight;
    }
    return kg;
}

double Town::storagePrice() const { return preset_.storagePrice * wealthFactor(); }

double Town::wealthFactor() const {
    const double gdp = std::isnan(GDPperCapita) ? 0 : GDPperCapita;
    return std::clamp(gdp / 300, 0.5, 2.5);
}

double Town::perfectFoodPrice() const { return GameData::foodAveragePrice * wealthFactor(); }

double Town::totalFoodConsumption() const { return population * (1500 + 200 * std::sqrt(wealthFactor())); }

double Town::totalWaterConsumption() const { return population * 2; }

double Town::upperBodyClothingConsumption() const {
    return population * (lightlyDressed(type) ? 0.02 : 0.05) * wealthFactor();
}

double Town::lowerBodyClothingConsumption() const { return population * 0.03 * wealthFactor(); }

double Town::shoesConsumption() const { return population * 0.007 * wealthFactor(); }

double Town::hatConsumption() const { return population * 0.002 * wealthFactor() * wealthFactor(); }

double Town::categoryConsumption(const std::string& category) const {
    for (std::size_t i = 0; i < consumptionCategoryNames.size(); ++i)
        if (category == consumptionCategoryNames[i]) return categoryConsumption(i);
    return 0;
}

double Town::categoryConsumption(std::size_t category) const {
    switch (category) {
    case 0: return foodConsumption();
    case 1: return upperBodyClothingConsumption();
    case 2: return lowerBodyClothingConsumption();
    case 3: return shoesConsumption();
    case 4: return hatConsumption();
    default: return 0;
    }
}

double Town::slavePrices() const { return std::isnan(preset_.slavePrices) ? 1 : preset_.slavePrices; }

double Town::getItemBasePrice(int itemType) const {
    const auto own = prices.find(itemType);
    double price = own != prices.end() ? own->second : Item::rowOf(itemType).price();
    const auto& special = specialPrices();
    if (const auto factor = special.find(itemType); factor != special.end()) price *= factor->second;
    return price;
}

std::vector<ItemAmount> Town::generatePopulationConsumption(double days) const {
    const double wf = wealthFactor();
    const double p = population;
    std::vector<ItemAmount> out;
    out.reserve(13);
    const auto add = [&](int item, double daily) { out.push_back({item, daily * days}); };

    double medicine = p * 0.2 * wf;
    if (wf < 0.6) medicine *= (0.7 - wf) * 10; // poor towns fall ill more
    if (medicine > 0) add(63, medicine);
    if (type == drinkingTown) add(104, p * wf * 0.8);
    else if (wf > 0.2 && p > 0) add(104, p * wf * 0.2);
    add(165, p * wf * (type == hempTown ? 0.1 : 0.007));
    add(64, p * wf * 0.25);
    add(79, p * wf * 0.025);
    add(184, p * std::pow(wf, 1.5) * 0.016);
    add(185, p * wf * wf * 0.001);
    add(187, p * wf * 0.1);
    add(188, p * wf * wf * 0.0025);
    add(190, p * p * wf * 0.00001);
    add(197, p * wf * 0.06);
    if (p > 500 && wf > 1) add(205, p * 0.04 * wf);
    return out;
}

// Food that one works makes and another uses is counted in the product list as made and used
// alike, and only what is left over goes to the food balance in kcal. Each unit used is
// matched once, whichever works makes it, so two users or two makers of one food neither
// hide a surplus nor show a shortage that is not there.
ConsProdSummary Town::buildSummary(const std::vector<const Industry*>& leaveOut) const {
    ConsProdSummary s;
    std::vector<const Industry*> counted;
    for (const auto& industry : industries)
        if (std::find(leaveOut.begin(), leaveOut.end(), industry.get()) == leaveOut.end())
            counted.push_back(industry.get());

    // Each category's entry, made the first time it is met (the map holds only those met).
    std::array<CategoryBalance*, consumptionCategoryNames.size()> balances{};
    const auto balance = [&](std::size_t category) -> CategoryBalance& {
        CategoryBalance*& b = balances[category];
        if (!b) b = &s.categoryProducts[GameData::itemCategories[category]];
        return *b;
    };

    // A works' amounts are its row's per unit times its size, read from the row without a copy.
    std::vector<ItemAmount> unmatchedFoodInputs;
    for (const Industry* industry : counted)
        for (const auto& perUnit : industry->row().consumption) {
            const ItemAmount in{perUnit.item, perUnit.amount * industry->employees};
            if (Item::rowOf(in.item).categoryFlag(food)) GameData::addItemToArray(unmatchedFoodInputs, in);
            balanceOf(s.productsList, in.item).consumption += in.amount;
        }

    for (const Industry* industry : counted)
        for (const auto& perUnit : industry->row().production) {
            const ItemAmount out{perUnit.item, perUnit.amount * industry->employees};
            const CatalogueRow& row = Item::rowOf(out.item);
            const auto category = categoryOf(row);
            const bool isFood = category == food;
            double matched = 0;
            const auto input = std::find_if(unmatchedFoodInputs.begin(), unmatchedFoodInputs.end(),
                                            [&](const ItemAmount& e) { return e.item == out.item; });
            const bool foodInput = isFood && input != unmatchedFoodInputs.end();
            if (foodInput) {
                matched = std::min(out.amount, input->amount);
                input->amount -= matched;
            }
            if (category) {
                const double surplus = out.amount - matched;
                const double kcal = row.goods && std::isfinite(row.goods->calories) ? row.goods->calories : 0;
                balance(*category).production += isFood ? surplus * kcal : surplus;
                if (!foodInput) continue;
                balanceOf(s.productsList, out.item).production += matched;
            } else {
                balanceOf(s.productsList, out.item).production += out.amount;
            }
        }

    for (std::size_t c = 0; c < GameData::itemCategories.size(); ++c)
        if (const double figure = categoryConsumption(c); figure > 0) balance(c).consumption += figure;
    for (const auto& household : generatePopulationConsumption(1))
        balanceOf(s.productsList, household.item).consumption += household.amount;
    balanceOf(s.productsList, EconomyItem::water).consumption += totalWaterConsumption();
    return s;
}

Town::SummaryInputs::Works Town::SummaryInputs::worksOf(const Industry* industry) {
    return {industry, industry ? industry->type : 0, industry ? std::bit_cast<std::uint64_t>(industry->employees) : 0};
}

// Every price at the market reads the summary, and the fields it is made from are open to
// any caller: so the cache compares those fields themselves rather than trusting anyone to
// report a change. Stock and people do not enter the summary.
Town::SummaryInputs Town::summaryInputs() const {
    SummaryInputs in{ContentRevision::current(),
                     std::bit_cast<std::uint64_t>(population),
                     std::bit_cast<std::uint64_t>(GDPperCapita),
                     type,
                     {}};
    in.industries.reserve(industries.size());
    for (const auto& industry : industries) in.industries.push_back(SummaryInputs::worksOf(industry.get()));
    return in;
}

// Every price at the market asks, so the kept inputs are compared with the fields in place.
bool Town::summaryCurrent() const {
    if (!summaryInputs_) return false;
    const SummaryInputs& in = *summaryInputs_;
    if (in.content != ContentRevision::current() || in.population != std::bit_cast<std::uint64_t>(population) ||
        in.GDPperCapita != std::bit_cast<std::uint64_t>(GDPperCapita) || in.type != type ||
        in.industries.size() != industries.size())
        return false;
    for (std::size_t i = 0; i < industries.size(); ++i)
        if (!(in.industries[i] == SummaryInputs::worksOf(industries[i].get()))) return false;
    return true;
}

const ConsProdSummary& Town::getConsumptionProduction() const {
    if (!summaryCurrent()) {
        summary_ = buildSummary({});
        summaryInputs_ = summaryInputs();
    }
    return summary_;
}

ConsProdSummary Town::getConsumptionProduction(const std::vector<const Industry*>& leaveOut) const {
    return buildSummary(leaveOut);
}

} // namespace q2
