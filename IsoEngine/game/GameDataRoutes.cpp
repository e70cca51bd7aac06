/*
 * Creates caravans that travel a preset route, settles what happens at each stop, steers caravans
 * to towns and keeps a list of known prices. A new route caravan is outfitted and then handled at
 * once as if it had just arrived at point 0. Arrival sells, charges the supplies used since the
 * last stop, refills them, buys trade goods, leaves some cash in the town and picks the next stop.
 * The order matters, because each step works with the cargo and cash the one before it left.
 * routePoint, lastConsumption and the step fields carry the state from one stop to the next.
 */
#include "IsoEngine/game/GameData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Data/Categories.h"
#include "Data/Presets.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/map/MapMode.h"

namespace q2 {

namespace {

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
double rounded(double x) { return std::floor(x + 0.5); }

constexpr int routeCaravanType = 40;
constexpr double moneyPerCrewMember = 100000;
constexpr int draughtAnimal = 9;
constexpr int cartType = 10;
constexpr int bodyArmour = 200;
constexpr int burstFireGun = 120;
constexpr int burstFireRounds = 121;
constexpr double roundsPerGun = 40;
constexpr int smallContainer = 168; // 20 litres
// A fixed number for the whole caravan, unlike the gear that grows with the crew.
constexpr double smallContainers = 4;
constexpr int drum = 169; // 208 litres
constexpr double waterPerPerson = 50; // litres held after a stop
constexpr double foragePerPerson = 20; // kg
constexpr double foodPerPerson = 20000; // kcal
// What a visit leaves in the town of the caravan's cash: a tenth, and at most this per member
// of the crew. It changes hands; the caravan keeps only the rest.
constexpr double visitShare = 0.1;
constexpr double visitLimitPerMember = 10000;

bool hasFlag(int itemType, const std::string& flag) { return Item::getDataFromType(itemType).categoryFlag(flag); }

// 0 stands for "not food": a type without a goods row, or one with no positive calories. Callers
// skip such types before they divide by the result.
double caloriesOf(int itemType) {
    const CatalogueRow row = Item::getDataFromType(itemType);
    return row.goods && row.goods->calories > 0 ? row.goods->calories : 0;
}

bool isLiquid(int itemType) {
    const CatalogueRow row = Item::getDataFromType(itemType);
    return row.goods && row.goods->liquid;
}

// A sell or buy entry names an item type, or a category by its flag.
bool fits(const Item& stack, const RouteGoods& goods) {
    // A category, when set, decides alone; the item number is looked at only without one.
    return goods.category.empty() ? stack.type == goods.item : hasFlag(stack.type, goods.category);
}

// The result is a copy of the list that shares ownership of its stacks. Callers can therefore
// change the cargo or stock while walking it: no iterator is invalidated, and a stack dropped from
// the list stays alive until they are done.
std::vector<std::shared_ptr<Item>> stacksFitting(const std::vector<std::shared_ptr<Item>>& list,
                                                 const RouteGoods& goods) {
    std::vector<std::shared_ptr<Item>> out;
    for (const auto& stack : list)
        if (fits(*stack, goods)) out.push_back(stack);
    return out;
}

// The route comes as a double because a caravan stores it so. The negated comparison also turns
// away NaN, and a fraction names no route. The pointer leads into the preset tables and is not the
// caller's to free.
const CaravanRoute* routeRow(double route) {
    if (!(route >= 0) || route != std::floor(route)) return nullptr;
    const auto& routes = Presets::tables().caravanRoutes;
    const auto it = routes.find(int(route));
    return it == routes.end() ? nullptr : &it->second;
}

Item* stockStack(Town& town, int itemType) {
    for (const auto& stack : town.stock)
        if (stack->type == itemType) return stack.get();
    return nullptr;
}

// Null for NaN, a fraction or an index out of range, and also for a slot of Towns that is empty,
// so callers need just the one check.
Town* townAt(const GameData& game, double index) {
    if (!(index >= 0) || index >= double(game.Towns.size()) || index != std::floor(index)) return nullptr;
    return game.Towns[std::size_t(index)].get();
}

// --- trading at the market ------------------------------------------------------------------

void buyForCaravan(GameData& game, Caravan& caravan, Town& town, int itemType, double amount) {
    // Never more than the market holds, though two buying entries may name the same goods.
    const Item* offer = stockStack(town, itemType);
    if (!offer) return;
    amount = std::min(amount, offer->_amount);
    // Liquids only as far as the containers and tanks still have room.
    if (isLiquid(itemType)) amount = std::min(amount, caravan.maxLiquidAmount(itemType));
    // Written as a negation so that NaN ends the purchase too, not just 0 or less.
    if (!(amount > 0)) return;
    // The price is asked for while the goods still lie in the market; goods and money move after
    // that.
    const double price = game.calculatePrice(town, itemType, amount, true);
    caravan.addCargo(itemType, amount);
    town.removeFromStock(itemType, amount);
    caravan.money -= price;
    town.money += price;
}

void sellFromCaravan(GameData& game, Caravan& caravan, Town& town, const Item& stack, double percent) {
    // A percentage of the stack, in whole pieces if it can't be divided, and then at least one. 10
    // percent of 3 pieces is 0.3, which rounds to 0 and is raised to 1; 50 percent of 5 is 2.5 and
    // sells 3. The cap below keeps this within what the stack holds.
    double amount = stack.amount() * percent / 100;
    if (!stack.divisible()) amount = std::max(rounded(amount), 1.0);
    amount = std::min(amount, stack._amount);
    const int itemType = stack.type;
    const double price = game.calculatePrice(town, itemType, amount, false);
    town.addToStock(itemType, amount);
    caravan.reduceCargo(itemType, amount);
    town.money -= price;
    caravan.money += price;
}

// Shares the free cargo room among the buying entries and fills each share from the market. The
// whole plan is made against the stock as found, and buying starts only afterwards, so one entry's
// purchases do not shift the shares of the next.
void buyAtRoutePoint(GameData& game, Caravan& caravan, const RoutePoint& point, Town& town) {
    struct Purchase {
        int itemType;
        double amount;
    };
    double weights = 0;
    for (const RouteGoods& b : point.buy) weights += b.amount;
    const double free = caravan.maxCargo() - caravan.totalCargo();

    std::vector<Purchase> planned;
    for (const RouteGoods& b : point.buy) {
        // The entries' amounts are weights, not quantities: with 300 kg free and amounts 1 and 2,
        // the shares are 100 kg and 200 kg.
        const double allowance = free / weights * b.amount;
        double kg = 0;
        for (const auto& stack : stacksFitting(town.stock, b)) {
            double amount = stack->amount();
            // A stack too heavy for the rest of the share is cut to whole units. With a share of
            // 100 kg, 40 kg of it used and 7 kg a unit, floor(60 / 7) gives 8 units. The walk goes
            // on, since a lighter kind may still fit into the 4 kg left.
            if (kg + stack->totalWeight() > allowance) amount = std::floor((allowance - kg) / stack->weightPerUnit());
            if (!(amount > 0)) continue;
            planned.push_back({stack->type, amount});
            kg += amount * stack->weightPerUnit();
        }
    }
    // Bought whether or not the caravan has the money: its cash may go below 0.
    for (const Purchase& p : planned) buyForCaravan(game, caravan, town, p.itemType, p.amount);
}

void spendAtRoutePoint(Caravan& caravan, Town& town) {
    // Buying may have left the cash below 0, and then nothing is handed over.
    if (!(caravan.money > 0)) return;
    // For a crew of 8 the limit is 80000: from 500000 the town gets the tenth, 50000, but from
    // 2000000 it gets 80000 instead of 200000.
    const double spent = std::min(caravan.money * visitShare, visitLimitPerMember * double(caravan.People.size()));
    caravan.money -= spent;
    town.money += spent;
}

// Relies on routePoint being a valid index into the route, which arriveAtRoutePoint has checked.
void headForNextRoutePoint(GameData& game, Caravan& caravan, const CaravanRoute& route) {
    const std::size_t count = route.points.size();
    const std::size_t here = std::size_t(caravan.routePoint);
    // Every other point once, wrapping past the end; the first whose town is active wins.
    for (std::size_t step = 1; step < count; ++step) {
        // With 4 points and the caravan at 2, this tries 3, 0 and 1.
        const std::size_t next = (here + step) % count;
        const Town* town = townAt(game, route.points[next].town);
        if (!town || !town->active) continue;
        // Set on departure, not on arrival: from now on it names the stop ahead, and
        // arriveAtRoutePoint reads it there.
        caravan.routePoint = double(next);
        game.directCaravanToTown(caravan, route.points[next].town);
        return;
    }
    // Nowhere else to go: it stays a day, then trades here again and looks once more.
    game.directCaravanToTown(caravan, route.points[here].town);
    // These must follow the call above, which works out its own movement and step count for a
    // route caravan and would overwrite the wait.
    caravan.moveX = 0;
    caravan.moveY = 0;
    caravan.stepsLeft = GameData::routeWaitSteps;
}

// Eats through the food stacks in cargo order until the energy is covered. If the food runs out
// first, the rest of the need is simply dropped.
void eatFromCargo(Caravan& caravan, double kcal) {
    for (const auto& stack : stacksFitting(caravan.Cargo, RouteGoods{0, "food", 0})) {
        if (!(kcal > 0)) return;
        const double calories = caloriesOf(stack->type);
        if (!(calories > 0)) continue;
        const double energy = stack->amount() * calories;
        if (energy > kcal) {
            const double amount = kcal / calories;
            // For 5000 kcal from goods of 2000 kcal a unit this takes 2.5 units, or 3 if they come
            // only whole.
            caravan.reduceCargo(stack->type, stack->divisible() ? amount : std::ceil(amount));
            return;
        }
        caravan.reduceCargo(stack->type, stack->_amount);
        kcal -= energy;
    }
}

} // namespace

// Tops up to the target instead of adding it: with 400 wanted and 150 aboard, 250 are bought. A
// short market or a lack of room for liquids means less, without any sign to the caller.
void GameData::refillSupply(Caravan& caravan, int itemType, double target, Town& town) {
    const Item* held = caravan.findCargo(itemType);
    const double need = target - (held ? held->amount() : 0);
    if (!(need > 0)) return;
    buyForCaravan(*this, caravan, town, itemType, need);
}

void GameData::refillSupply(Caravan& caravan, const std::string& category, double target, Town& town) {
    // Food is counted in kilocalories, everything else in its own units.
    const bool food = category == "food";
    auto unitWorth = [&](int itemType) { return food ? caloriesOf(itemType) : 1.0; };
    double need = target;
    // Everything aboard that has the flag counts towards the target, so need may start at 0 or
    // below, and then nothing is bought.
    for (const auto& stack : caravan.Cargo)
        if (hasFlag(stack->type, category)) need -= stack->amount() * unitWorth(stack->type);
    for (const auto& stack : stacksFitting(town.stock, RouteGoods{0, category, 0})) {
        if (!(need > 0)) return;
        const double worth = unitWorth(stack->type);
        if (!(worth > 0)) continue;
        double amount = std::min(need / worth, stack->amount());
        // Whole goods are rounded up, so the target may be passed a little: 5000 kcal at 1500 a
        // piece is 3.33, so 4 are asked for and need ends at -1000, which stops the loop.
        if (!stack->divisible()) amount = std::ceil(amount);
        need -= amount * worth;
        buyForCaravan(*this, caravan, town, stack->type, amount);
    }
}

// --- route caravans -----------------------------------------------------------------------------

void GameData::createCaravanOnRoute(int route) {
    // An unknown route, one without points or one whose first town is missing makes no caravan at
    // all.
    const CaravanRoute* row = routeRow(route);
    if (!row || row->points.empty()) return;
    const Town* first = townAt(*this, row->points.front().town);
    if (!first) return;

    // One made before the map is built gets its symbol placed when the map adopts them.
    auto caravan = std::make_shared<Caravan>(routeCaravanType, mapMode ? mapMode->mapSymbols : nullptr, this);
    Caravans.push_back(caravan);
    caravan->x = first->x();
    caravan->y = first->y();
    caravan->category = CaravanCategory::route;
    const double size = row->size;
    caravan->money = size * moneyPerCrewMember;

    // Each member of the crew brings one animal and one cart, so size 6 means 6 people and 12
    // transport units.
    for (int i = 0; i < row->size; ++i) {
        CharacterSettings settings;
        settings.experienceModifier = 3;
        settings.savePointer = true;
        caravan->addPerson(std::make_shared<Character>(settings));
        caravan->addTransport(std::make_shared<TransportUnit>(draughtAnimal, true));
        caravan->addTransport(std::make_shared<TransportUnit>(cartType, true));
    }

    // For size 6 this is 6 armours, 6 guns, 240 rounds, 4 small containers and, as 1.5 rounds up,
    // 2 drums. The kit is handed out further down, once all of it is aboard.
    caravan->addCargo(bodyArmour, size);
    caravan->addCargo(burstFireGun, size);
    caravan->addCargo(burstFireRounds, size * roundsPerGun);
    caravan->addCargo(smallContainer, smallContainers);
    caravan->addCargo(drum, rounded(size / 4));
    for (const ItemAmount& e : row->extraEquipment) caravan->addCargo(e.item, e.amount);

    caravan->fearless = true;
    caravan->distributeWeapons();
    caravan->distributeArmor();
    caravan->distributeAmmo();
    caravan->distributeTransport();

    // Route and point have to be set before the arrival below, which looks them up and does
    // nothing without them.
    caravan->route = route;
    caravan->routePoint = 0;
    // Its supplies are accounted for from its first stop, which is here.
    caravan->lastConsumption = Caravan::NaN;
    arriveAtRoutePoint(*caravan);
    caravan->staticMode = true;
    caravan->update();
}

// Does the whole visit to the stop routePoint names. If route, point or town can't be found, the
// caravan is left untouched and gets no new course.
void GameData::arriveAtRoutePoint(Caravan& caravan) {
    const CaravanRoute* route = routeRow(caravan.route);
    if (!route || !(caravan.routePoint >= 0) || caravan.routePoint >= double(route->points.size())) return;
    const RoutePoint& point = route->points[std::size_t(caravan.routePoint)];
    Town* town = townAt(*this, point.town);
    if (!town) return;

    caravan.staticMode = false;
    // Selling comes first, as it frees room and brings in cash for the steps after it.
    for (const RouteGoods& s : point.sell)
        for (const auto& stack : stacksFitting(caravan.Cargo, s))
            sellFromCaravan(*this, caravan, *town, *stack, s.amount);

    // Usage is charged before the refill, so the refill sees what is really left. Supplies in turn
    // come before trade goods, which share out only the room still free.
    consumeFromLastPoint(caravan);
    const double people = double(caravan.People.size());
    refillSupply(caravan, ItemType::water, waterPerPerson * people, *town);
    refillSupply(caravan, ItemType::forage, foragePerPerson * people, *town);
    refillSupply(caravan, "food", foodPerPerson * people, *town);

    buyAtRoutePoint(*this, caravan, point, *town);
    spendAtRoutePoint(caravan, *town);

    caravan.staticMode = true;
    caravan.update();
    // Comes last, so the step count is worked out from the map speed after trading.
    headForNextRoutePoint(*this, caravan, *route);
}

void GameData::consumeFromLastPoint(Caravan& caravan) {
    const double days = (Time - caravan.lastConsumption) / 86400;
    // False also for NaN, which a new caravan carries in lastConsumption: its first stop charges
    // nothing and just starts the clock. Time is in seconds, so a gap of 129600 is 1.5 days.
    if (days > 0) {
        const CaravanConsProd daily = caravan.getConsumptionProduction();
        for (const ItemAmount& e : daily.consumption) caravan.reduceCargo(e.item, e.amount * days);
        eatFromCargo(caravan, daily.foodConsumption * days);
    }
    caravan.lastConsumption = Time;
}

// --- steering -----------------------------------------------------------------------------------

void GameData::directCaravanToTown(Caravan& caravan, int town) {
    const Town* target = townAt(*this, town);
    if (!target) return;
    caravan.nowGoingToTown = town;
    caravan.direction = MathFunctions::CalcRevYAngle(caravan.x, caravan.y, target->x(), target->y());
    if (caravan.category == CaravanCategory::route) {
        // The way is cut into whole steps that end exactly on the town: distance 95 at speed 10
        // gives 9 steps, each a ninth of the way. Closer than one step there are 0 steps, and the
        // guard below avoids dividing by that.
        const double distance = MathFunctions::CalcDistance(caravan.x, caravan.y, target->x(), target->y());
        caravan.stepsLeft = std::floor(distance / caravan.mapSpeed());
        const bool under = caravan.stepsLeft > 0;
        caravan.moveX = under ? (target->x() - caravan.x) / caravan.stepsLeft : 0;
        caravan.moveY = under ? (target->y() - caravan.y) / caravan.stepsLeft : 0;
    }
    caravan.lastFlicker = Caravan::infinity;
    caravan.guardPosition.reset();
    caravan.moving = true;
}

bool GameData::directCaravanToNearestTown(const Caravan& caravan) {
    const auto it = std::find_if(Caravans.begin(), Caravans.end(), [&](const auto& c) { return c.get() == &caravan; });
    // The search goes by address, so a caravan that is not in Caravans gives false.
    return it != Caravans.end() && directCaravanToNearestTown(int(it - Caravans.begin()));
}

// True means that the caravan exists, not that a town was found: if none qualifies, it keeps its
// course.
bool GameData::directCaravanToNearestTown(int index) {
    if (index < 0 || index >= int(Caravans.size()) || !Caravans[std::size_t(index)]) return false;
    Caravan& caravan = *Caravans[std::size_t(index)];
    int nearest = -1;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < Towns.size(); ++i) {
        const Town* town = Towns[i].get();
        if (!town || !town->active || town->constantPopulation()) continue;
        // Distance along the axes, not the straight line: a town 3 and 4 away counts as 7 and
        // loses to one 0 and 6 away. On a tie the lower index wins, as only a smaller distance
        // replaces the best.
        const double d = std::abs(town->x() - caravan.x) + std::abs(town->y() - caravan.y);
        if (d < best) {
            best = d;
            nearest = int(i);
        }
    }
    if (nearest >= 0) directCaravanToTown(caravan, nearest);
    return true;
}

// --- known prices ---------------------------------------------------------------------------------

void GameData::addKnownPrice(int itemType, const Town& town, const TownLocation& location, double price, bool buying) {
    // Town and location are found by address and kept as indices, so both must be the game's own
    // objects; a copy is ignored.
    const auto townIt = std::find_if(Towns.begin(), Towns.end(), [&](const auto& t) { return t.get() == &town; });
    if (townIt == Towns.end()) return;
    const auto locationIt = std::find_if(town.locations.begin(), town.locations.end(),
                                         [&](const TownLocation& l) { return &l == &location; });
    if (locationIt == town.locations.end()) return;
    const int townIndex = int(townIt - Towns.begin());
    const int locationIndex = int(locationIt - town.locations.begin());

    // One record for each item, town and location, with separate times and prices for buying and
    // selling.
    auto record = std::find_if(knownPrices.begin(), knownPrices.end(), [&](const KnownPrice& k) {
        return k.item == itemType && k.town == townIndex && k.location == locationIndex;
    });
    if (record == knownPrices.end()) {
        knownPrices.push_back(KnownPrice{itemType, townIndex, locationIndex});
        // Fetched again because push_back may have moved the records.
        record = knownPrices.end() - 1;
    }
    double& time = buying ? record->buyTime : record->sellTime;
    // A price noted at a later time than now stays; at the same time the newer call wins.
    if (Time >= time) {
        time = Time;
        (buying ? record->buyPrice : record->sellPrice) = price;
    }
}

} // namespace q2
