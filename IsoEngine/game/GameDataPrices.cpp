/*
 * Turns an amount of an item into money and money back into an amount, for towns, their shops and
 * caravans. The price is the area under a curve that falls as stock grows, so a trade costs the
 * difference between the integrals at the stock before and after it. Each kind of place first
 * gathers its reference price, production, consumption, stock and tax, then hands them to one
 * shared routine that applies factors, caps, tax and margin. That routine runs in both directions,
 * so a change to a step on the forward path needs its counterpart on the reverse path.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

// An average of 0 counts as unknown: priced() then leaves the steepness of the curve alone for
// items of that category.
double GameData::upperBodyClothingAveragePrice = 0;
double GameData::lowerBodyClothingAveragePrice = 0;
double GameData::shoesAveragePrice = 0;
double GameData::hatAveragePrice = 0;

namespace {

// A consumption category's average price by its index in `itemCategories`.
double averagePriceOf(std::size_t category) {
    // The cases have to keep the order of the category list. Index 0 must stay food, because
    // priced() scales that average by calories.
    switch (category) {
    case 0: return GameData::foodAveragePrice;
    case 1: return GameData::upperBodyClothingAveragePrice;
    case 2: return GameData::lowerBodyClothingAveragePrice;
    case 3: return GameData::shoesAveragePrice;
    case 4: return GameData::hatAveragePrice;
    default: return 0;
    }
}

} // namespace

// The position in the name list is used directly as the category index, so the two lists must run
// in the same order. An unknown name gives 0.
double GameData::categoryAveragePrice(const std::string& category) {
    for (std::size_t i = 0; i < consumptionCategoryNames.size(); ++i)
        if (category == consumptionCategoryNames[i]) return averagePriceOf(i);
    return 0;
}

namespace {

// Stands in for a stock or production of zero. It lies far below makesThreshold, so a replaced
// zero never counts as real production.
constexpr double tiny = 1e-13;
constexpr double makesThreshold = 0.0001;

double round10(double x) { return std::round(x * 1e10) / 1e10; }

// kcal per unit, or nothing when the row gives no usable figure.
std::optional<double> caloriesOf(const CatalogueRow& row) {
    if (row.goods && row.goods->food && row.goods->calories > 0) return row.goods->calories;
    return std::nullopt;
}

// The index of the row's first consumption category; none when it has no category.
std::optional<std::size_t> firstCategory(const CatalogueRow& row) {
    for (std::size_t i = 0; i < GameData::itemCategories.size(); ++i)
        if (row.categoryFlag(i)) return i;
    return std::nullopt;
}

// Plain goods that a place does not use fetch the least when sold: containers, devices
// and first-aid kits keep some worth.
bool plainGoods(const CatalogueRow& row) {
    return row.category == 1 && row.goods && !row.goods->liquidsContainer && !row.goods->device &&
           !row.goods->firstAidKit;
}

// Working figures in units of the traded item: reference price p, consumption c, production q,
// comparable stock S and steepness s of the scarcity part.
struct PriceFigures {
    double p = 0, c = 0, q = 0, S = 0, s = 1;
};

// What a market, shop or caravan brings to a price, before the curve's own adjustments.
struct PlaceFigures {
    // Filled by position at both call sites, in the order price, production, consumption, which
    // differs from PriceFigures. The stock is borrowed and must outlive the call.
    double p, q, c;
    const std::vector<std::shared_ptr<Item>>* stock;
    double wealthFactor;
    double tax;
    bool caravan; // buying from a caravan costs twenty times as much
    std::optional<double> fixedConsumption{};
};

// With forward set, value is an amount and the result is money; otherwise value is money and the
// result is an amount. The curve figures are prepared once for both directions, so they agree on
// stock, steepness and thresholds.
double priced(PlaceFigures at, const TownLocation* shop, int itemType, double value, bool buying, bool forward,
              int difficulty) {
    const CatalogueRow& row = Item::rowOf(itemType);
    const auto calories = caloriesOf(row);
    PriceFigures f;
    f.p = at.p;
    f.q = at.q;
    f.c = at.c;
    // Food figures are counted in kcal, so they are divided by the item's own: 20000 kcal at 2000
    // per unit is 10 units.
    if (calories) {
        f.q /= *calories;
        f.c /= *calories;
    }
    if (f.q == 0) f.q = tiny;
    if (f.c < 0) f.c = 0;
    // Applied after the calorie division, so the fixed figure is already in units of the item.
    if (at.fixedConsumption) f.c = *at.fixedConsumption;

    const auto category = firstCategory(row);
    // Goods of a shared category compete, so their stock lowers the price too. Foods are weighed
    // by energy: 10 units of 500 kcal count as 5 units of an item with 1000. A food with calories
    // and an item without them are not added together.
    for (const auto& stack : *at.stock) {
        if (!stack) continue;
        if (stack->type == itemType) {
            f.S += stack->amount();
            continue;
        }
        // An item of no category shares its stock with no other: no need to read the other rows.
        if (!category) continue;
        const CatalogueRow& other = Item::rowOf(stack->type);
        if (!other || !row.sharesCategoryWith(other)) continue;
        const auto otherCalories = caloriesOf(other);
        if (calories && otherCalories) f.S += stack->amount() * *otherCalories / *calories;
        else if (!calories && !otherCalories) f.S += stack->amount();
    }

    // Holds only if the category step below does not replace it.
    if (itemType == 1) f.s = 8;
    if (category) {
        // The food average is a price per kcal, so it is multiplied by the item's calories before
        // the comparison with a unit price.
        const double avg = averagePriceOf(*category) * (*category == 0 ? calories.value_or(1) : 1); // 0: food
        // Without an average to compare with, the item keeps the plain curve.
        if (avg > 0) {
            // Compares the item's price, adjusted for the town's wealth, with its category
            // average. At twice the average the steepness is 1 / (5 * 2 - 4) = 1/6, so scarcity
            // adds much less to a dear item.
            const double R = f.p * at.wealthFactor / avg;
            f.s = R > 1 ? 1 / (5 * R - 4) : R < 1 ? 1 - R : 1;
        }
    }

    const bool used = f.c >= makesThreshold;
    const bool makes = f.q > makesThreshold;
    const double unusedFactor = plainGoods(row) ? 0.02 : 0.01;
    const double shopSaleFactor = (row.category >= 2 && row.category <= 5) ? 1.2 : 0.6;
    const double difficultyFactor = difficulty == 1 ? 0.2 : 0.05;

    if (forward) {
        double n = value;
        double S = f.S;
        // Stock after the trade: with 10 in stock, buying 4 leaves 6 and selling 4 makes 14.
        double A = buying ? S - n : S + n;
        // Buying more than there is gets priced as if the stock were just large enough: 15 out of
        // 10 is charged as going from 15 down to 0.
        if (A < 0) {
            S = n;
            A = 0;
        }
        if (A <= 0) A = tiny;
        if (S <= 0) S = tiny;
        double P = GameData::priceEquation(S, A, f.p, f.c, f.q, f.s);
        // A place that makes the item does not sell it below 90 percent of the reference price,
        // however large its stock.
        if (buying && makes) P = std::max(P, 0.9 * f.p * n);
        if (!buying && !used) {
            if (shop) {
                P *= shopSaleFactor;
            } else {
                P *= unusedFactor;
                P = std::min(P, f.p * 0.1 * n);
            }
        }
        if (!buying && shop) P *= difficultyFactor;
        // Caps come after the sale factors and before tax and margin, so the final sum can exceed
        // them. In a shop the 1.1 cap below is the one that counts. A capped 110 with tax 0.1 and
        // margin 0.2 costs a buyer 110 * 1.1 * 1.2 = 145.2.
        if (!buying) P = std::min(P, 1.5 * f.p * n);
        if (shop) P = std::min(P, 1.1 * f.p * n);
        P = buying ? P * (1 + at.tax) : P / (1 + at.tax);
        if (shop) P = buying ? P * (1 + shop->margin) : P / (1 + shop->margin);
        if (buying && at.caravan) P *= 20;
        return round10(P);
    }

    // Strips tax, margin and the caravan surcharge to get back to the sum the caps worked on.
    double M = buying ? value / (1 + at.tax) : value * (1 + at.tax);
    if (shop) M = buying ? M / (1 + shop->margin) : M * (1 + shop->margin);
    if (buying && at.caravan) M /= 20;
    // What the caps below compare with: the money the curve and its factors must make.
    const double target = M;
    if (!buying && !used) M /= shop ? shopSaleFactor : unusedFactor;
    if (!buying && shop) M /= difficultyFactor;
    const double S = f.S <= 0 ? tiny : f.S;
    // Here money beyond the cost of the whole stock yields the whole stock; the lines below may
    // still change that.
    double n = GameData::reversePriceEquation(S, std::max(M, 0.0), f.p, f.c, f.q, f.s, !buying);
    // Each cap is a straight line through 0, so its inverse is exact and keeps n monotone.
    if (!buying && !used && !shop && n * 0.1 * f.p < target) n = target / (0.1 * f.p);
    // A cap lowers the price, so its inverse can only raise the amount: at a reference price of
    // 10, a target of 110 gives at least 110 / 11 = 10 units. The 0.9 floor works the other way
    // and lowers it.
    if (shop && n * 1.1 * f.p < target) n = target / (1.1 * f.p);
    if (!buying && n * 1.5 * f.p < target) n = target / (1.5 * f.p);
    if (buying && makes && n * 0.9 * f.p > target) n = target / (0.9 * f.p);
    return round10(n);
}

} // namespace

// Integral of the unit price from an empty stock up to this level: a flat minimum part plus a
// scarcity part that grows with the root. In the scarcity part the first unit is worth as much as
// the next three, since the root goes from 0 to 1 and then from 1 to 2. Consumption raises that
// part and production lowers it. Negative stock counts as 0 to keep the root defined.
double GameData::oneIntegral(double stockLevel, double referencePrice, double consumption, double production,
                             double steepness) {
    const double x = std::max(stockLevel, 0.0);
    return minPricePercentage * referencePrice * x + priceAmplification * referencePrice * steepness * std::sqrt(x) *
                                                         std::sqrt((2 + 20 * consumption) / (1 + 10 * production));
}

// Symmetric in its two stocks, so going from 10 to 6 costs the same as going from 6 to 10; buying
// and selling differ only in the steps around it.
double GameData::priceEquation(double stockA, double stockB, double referencePrice, double consumption,
                               double production, double steepness) {
    const double hi = std::max(stockA, stockB), lo = std::min(stockA, stockB);
    return oneIntegral(hi, referencePrice, consumption, production, steepness) -
           oneIntegral(lo, referencePrice, consumption, production, steepness);
}

// Finds the stock level whose integral differs from the present one by the given money, and
// returns the distance to it. Both sides are multiplied by 1 + 10 * production, which clears the
// fraction under the root, so a, b and K must all carry that factor.
double GameData::reversePriceEquation(double stock, double money, double referencePrice, double consumption,
                                      double production, double steepness, bool increase) {
    const double I = oneIntegral(stock, referencePrice, consumption, production, steepness);
    const double a = minPricePercentage * referencePrice * (1 + 10 * production);
    const double b =
        priceAmplification * referencePrice * steepness * std::sqrt((1 + 10 * production) * (2 + 20 * consumption));
    // A free item: any money buys the whole stock and no sale raises anything.
    if (!(a > 0)) return increase ? 0 : std::max(stock, 0.0);
    // Spending more than the present integral stops at 0, which stands for an empty stock.
    const double K = (increase ? I + money : std::max(I - money, 0.0)) * (1 + 10 * production);
    // a x + b sqrt(x) = K, solved for sqrt(x) in the form that keeps its digits when b^2 >> aK.
    const double root = 2 * K / (b + std::sqrt(b * b + 4 * a * K));
    return std::abs(root * root - stock);
}

double GameData::calculatePrice(const Town& place, int itemType, double amount, bool buying,
                                const TownLocation* shop) const {
    return commonPriceFunction(place, itemType, amount, buying, true, shop);
}

double GameData::itemAmountFromPrice(const Town& place, int itemType, double money, bool buying,
                                     const TownLocation* shop) const {
    return commonPriceFunction(place, itemType, money, buying, false, shop);
}

double GameData::commonPriceFunction(const Town& place, int itemType, double value, bool buying, bool forward,
                                     const TownLocation* shop) const {
    PlaceFigures at{place.getItemBasePrice(itemType),
                    0,
                    0,
                    &(shop ? shop->stock : place.stock),
                    place.wealthFactor(),
                    place.tax,
                    false};
    // A shop's consumption is what its assortment lists for the item. Its production stays 0, so
    // the 90 percent floor for makers does not apply in shops.
    if (shop) {
        for (const auto& entry : shop->assortment)
            if (entry.item == itemType) at.c += entry.amount;
    } else {
        const ConsProdSummary& summary = place.getConsumptionProduction();
        // Real production is preferred once there is history; consumption is still taken from the
        // summary.
        at.q = place.historicalData.empty() ? summaryItemFigure(summary, itemType, true)
                                            : getActualItemProduction(place, itemType);
        at.c = summaryItemFigure(summary, itemType, false);
    }
    // Overrides the computed figure, in shops too, and keeps this item above the threshold for
    // being used, so sales there escape the unused factors.
    if (place.type == 46 && itemType == 174) at.fixedConsumption = 5;
    return priced(at, shop, itemType, value, buying, forward, difficulty);
}

double GameData::commonPriceFunction(const Caravan& place, int itemType, double value, bool buying,
                                     bool forward) const {
    // The reference price is the nearest town's, active or not; the first of equals wins.
    const Town* nearest = nullptr;
    double best = 0;
    for (const auto& town : Towns) {
        if (!town) continue;
        const double d = std::hypot(town->x() - place.x, town->y() - place.y);
        if (!nearest || d < best) {
            nearest = town.get();
            best = d;
        }
    }
    // With no town at all, the item's own data supplies the price.
    const double p = nearest ? nearest->getItemBasePrice(itemType) : Item::getDataFromType(itemType).price();
    // A caravan has neutral wealth and no tax, and without a shop no margin applies.
    PlaceFigures at{p,
                    getActualItemProduction(place, itemType),
                    getTheoricalItemProductionOrConsumption(place, itemType, false),
                    &place.Cargo,
                    1,
                    0,
                    true};
    return priced(at, nullptr, itemType, value, buying, forward, difficulty);
}

double GameData::calculatePrice(const Caravan& place, int itemType, double amount, bool buying) const {
    return commonPriceFunction(place, itemType, amount, buying, true);
}

double GameData::itemAmountFromPrice(const Caravan& place, int itemType, double money, bool buying) const {
    return commonPriceFunction(place, itemType, money, buying, false);
}

} // namespace q2
