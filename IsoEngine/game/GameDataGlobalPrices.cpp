/*
 * Derives item prices from what it costs industries to make them, then averages those prices into
 * figures for the whole game. A full updateEconomy clears the old prices and calls
 * calculatePriceForItem, which first prices the inputs by recursion, then the towns that make the
 * item, then the towns that must bring it in. The results land in each town's prices and in
 * globalPrices, from which globalItemPrice feeds the food and clothing averages. The recursion
 * shares itemsToUpdate and inProgress, so both must be up to date before an input is visited.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

double GameData::averageGDPperCapita = 400;

namespace {

std::string firstCategory(const CatalogueRow& row) {
    // The order of itemCategories decides when a row carries several flags. An empty result means
    // the item has no category and is looked up by its own type.
    for (const auto& category : GameData::itemCategories)
        if (row.categoryFlag(category)) return category;
    return {};
}

double surplusOf(const ConsProdSummary& summary, int itemType, const std::string& category) {
    // An item with a category is judged by the surplus of the whole category, so one product can
    // count as surplus because its siblings are plentiful.
    if (!category.empty()) {
        const auto it = summary.categoryProducts.find(category);
        return it == summary.categoryProducts.end() ? 0 : it->second.production - it->second.consumption;
    }
    for (const auto& entry : summary.productsList)
        if (entry.item == itemType) return entry.production - entry.consumption;
    return 0;
}

double amountIn(const std::vector<ItemAmount>& list, int itemType) {
    for (const auto& e : list)
        if (e.item == itemType) return e.amount;
    return 0;
}

double catalogueWeight(const CatalogueRow& row) {
    const double w = row.weight();
    // The comparison also turns NaN into 0, so such goods travel without freight cost.
    return w > 0 ? w : 0;
}

struct Offer {
    double price, amount;
};

// Items whose derivation is under way: a content loop in the industry graph would otherwise
// recurse without end, so an input met again is read at its catalogue price.
std::set<int> inProgress;

} // namespace

double GameData::globalItemPrice(int itemType) const {
    const auto it = globalPrices.find(itemType);
    return it != globalPrices.end() ? it->second : Item::rowOf(itemType).price();
}

void GameData::newHistoricalPoint(Town& holder, double time) {
    HistoryPoint point;
    point.time = time;
    // New points go to the front, so the list runs from newest to oldest.
    holder.historicalData.insert(holder.historicalData.begin(), std::move(point));
}

void GameData::newHistoricalPoint(Caravan& holder, double time) {
    HistoryPoint point;
    point.time = time;
    holder.historicalData.insert(holder.historicalData.begin(), std::move(point));
}

void GameData::calculatePriceForItem(int itemType) {
    // Leaving the queue first keeps the recursion below from taking this item for a stale one
    // again.
    std::erase(itemsToUpdate, itemType);
    const CatalogueRow& row = Item::rowOf(itemType);
    const double cataloguePrice = row.price();
    const std::string category = firstCategory(row);
    inProgress.insert(itemType);

    struct Maker {
        std::size_t at; // in Towns
        Town* town;
        const Industry* industry;
        double output;
    };
    std::vector<double> surplus(Towns.size(), 0);
    std::vector<Maker> makers;
    for (std::size_t i = 0; i < Towns.size(); ++i) {
        Town* town = Towns[i].get();
        if (!town) continue;
        surplus[i] = surplusOf(town->getConsumptionProduction(), itemType, category);
        // Only a town with a positive surplus counts as a maker; one that uses up its own output
        // is priced as a buyer further down.
        if (!(surplus[i] > 0)) continue;
        for (const auto* list : {&town->industries, &town->playersIndustries})
            for (const auto& industry : *list) {
                // The headcount is a divisor in the cost below, so an idle industry must not get
                // through.
                if (!industry || !(industry->employees > 0)) continue;
                const double output = amountIn(industry->row().production, itemType);
                if (output > 0) makers.push_back({i, town, industry.get(), output});
            }
    }
    // With nobody making the item there is no cost to derive, so the catalogue price stands in
    // every town.
    if (makers.empty()) {
        for (const auto& town : Towns)
            if (town) town->prices[itemType] = cataloguePrice;
        globalPrices[itemType] = cataloguePrice;
        inProgress.erase(itemType);
        return;
    }

    // By the town's place in Towns, not its address: the sum below must come out the same in
    // every run.
    std::map<std::size_t, std::pair<double, double>> weighted; // town -> (price x output, output)
    for (const Maker& m : makers) {
        const IndustryType& type = m.industry->row();
        double inputCost = 0;
        for (const auto& input : type.consumption) {
            // An input still in the queue has an outdated price, so it is derived anew even if the
            // town already holds one.
            const bool queued =
                std::find(itemsToUpdate.begin(), itemsToUpdate.end(), input.item) != itemsToUpdate.end();
            if ((!m.town->prices.contains(input.item) || queued) && !inProgress.contains(input.item))
                calculatePriceForItem(input.item);
            const auto known = m.town->prices.find(input.item);
            const double price = known != m.town->prices.end() ? known->second : Item::rowOf(input.item).price();
            inputCost += price * input.amount * (1 + m.town->tax);
        }
        double cost = inputCost + m.industry->totalExpenses() / m.industry->employees;
        if (type.production.size() > 1) {
            double sum = 0;
            // Joint products split the cost by catalogue price: with outputs priced 30 and 10, the
            // first bears 30/40, or three quarters.
            for (const auto& out : type.production) sum += Item::rowOf(out.item).price();
            // Outputs without a catalogue price share the cost equally.
            cost *= sum > 0 ? cataloguePrice / sum : 1.0 / static_cast<double>(type.production.size());
        }
        // The price is three times the cost per unit: a cost of 10 for an output of 5 gives 10 / 5
        // * 3 = 6.
        const double unitPrice = cost / m.output * 3;
        auto& w = weighted[m.at];
        w.first += unitPrice * m.output;
        w.second += m.output;
    }
    double globalSum = 0;
    for (auto& [at, w] : weighted) {
        // Within a town the price is weighted by output, but the global price is the plain mean
        // over the maker towns: 4 and 6 give 5 whatever each produces.
        Towns[at]->prices[itemType] = w.first / w.second;
        globalSum += Towns[at]->prices[itemType];
    }
    globalPrices[itemType] = globalSum / static_cast<double>(weighted.size());

    const double weight = catalogueWeight(row);
    for (std::size_t i = 0; i < Towns.size(); ++i) {
        Town* town = Towns[i].get();
        if (!town || weighted.contains(i)) continue;
        std::vector<Offer> offers;
        for (std::size_t j = 0; j < Towns.size(); ++j) {
            Town* maker = Towns[j].get();
            if (!maker || !weighted.contains(j)) continue;
            const double D = std::hypot(maker->x() - town->x(), maker->y() - town->y());
            // Freight grows more slowly than distance: for a distance of 32 and a weight of 5 it
            // is 32^0.8 * 5 * 0.1 = 16 * 0.5 = 8.
            offers.push_back({maker->prices[itemType] + std::pow(D, 0.8) * weight * 0.1, surplus[j]});
        }
        std::sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) { return a.price < b.price; });
        // A town without a deficit is priced as if it bought one unit. Purchases are not taken off
        // the makers' surplus, so the order of the towns does not matter.
        double need = surplus[i] < 0 ? -surplus[i] : 1;
        double cost = 0, taken = 0;
        for (const Offer& offer : offers) {
            if (!(need > 0)) break;
            // Cheapest offers go first: a need of 10 met by 6 at 5 and 4 at 8 costs 62, so the
            // price is 6.2.
            const double take = std::min(offer.amount, need);
            cost += take * offer.price;
            taken += take;
            need -= take;
        }
        town->prices[itemType] = taken > 0 ? cost / taken : cataloguePrice;
    }
    inProgress.erase(itemType);
}

void GameData::updateEconomy(bool partial) {
    if (!partial) {
        for (const auto& town : Towns)
            if (town) town->prices.clear();
        // Here -1 means not yet derived. An item priced on the way as someone's input loses the
        // mark and is skipped by the loop below.
        for (auto& [item, price] : globalPrices) price = -1;
        std::vector<int> items;
        for (const auto& [item, price] : globalPrices) items.push_back(item);
        for (int item : items)
            if (globalPrices[item] == -1) calculatePriceForItem(item);
    }

    double foodSum = 0;
    int foodCount = 0;
    for (int row = 1; row < Item::Goods.size(); ++row) {
        const GoodsType* goods = Item::Goods[row];
        if (!goods || !goods->food || !(goods->calories > 0)) continue;
        const auto type = Item::itemNumFromCatSubCat(1, row);
        if (!type) continue;
        foodSum += globalItemPrice(*type) / goods->calories;
        ++foodCount;
    }
    // Food is averaged per calorie. With no edible goods the previous average stays, which also
    // spares a division by zero.
    if (foodCount > 0) foodAveragePrice = foodSum / foodCount;

    const std::pair<const char*, double*> clothing[] = {{"upperBodyClothing", &upperBodyClothingAveragePrice},
                                                        {"lowerBodyClothing", &lowerBodyClothingAveragePrice},
                                                        {"shoes", &shoesAveragePrice},
                                                        {"hat", &hatAveragePrice}};
    for (const auto& [name, average] : clothing) {
        double sum = 0;
        int count = 0;
        for (int type = 1; type < Item::Items.size(); ++type) {
            if (!Item::Items[type] || !Item::rowOf(type).categoryFlag(name)) continue;
            sum += globalItemPrice(type);
            ++count;
        }
        if (count > 0) *average = sum / count;
    }

    double gdpSum = 0;
    int towns = 0;
    for (const auto& town : Towns) {
        // Towns count equally whatever their population; a single NaN would spoil the whole sum.
        if (!town || town->preset().storyOnly || !(town->population > 0) || std::isnan(town->GDPperCapita)) continue;
        gdpSum += town->GDPperCapita;
        ++towns;
    }
    if (towns > 0) averageGDPperCapita = gdpSum / towns;
}

} // namespace q2
