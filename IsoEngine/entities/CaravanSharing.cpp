/*
 * Shares out what a caravan has: seats, experience, weapons, attachments, ammunition, batteries
 * and armor among its people, and carts among its animals. The methods score the candidates, rank
 * them, mostly with sortHighestFirst(), and serve them greedily while weight and room allow.
 * Equipment given through handOut() stays in its cargo stack's amount and is counted in inUse, so
 * freeUnits() tells what is left. distributeAmmo() reads the weapons and attachments that
 * distributeWeapons() sets and so has to follow it. distributePassengers() and
 * distributeTransport() end in update() unless the caller skips it.
 */
#include "IsoEngine/entities/Caravan.h"

#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

// --- sharing-out of seats and experience ---------------------------------------------------------

namespace {

struct SeatEntry {
    Rider ref;
    double score = NAN;
};

double riderSpeed(const Rider& r) { return r.person ? r.person->speed() : r.unit->speed(); }

// The slow, the weak, the small, the light and the wounded come first. A cart has no speed,
// so its score is not a number.
double passengerScoreFormula(const Rider& r) {
    if (r.person) {
        const Character& p = *r.person;
        // A person of speed 5, capacity 20, one seat and weight 70 scores 200 - 20 - 10 - 70 =
        // 100; each point of wounded() adds 10.
        return 1000 / p.speed() - p.capacity() - p.passengerSpaces() * 10 - p.weight() + p.wounded() * 10;
    }
    const TransportUnit& u = *r.unit;
    return 1000 / u.speed() - u.capacity() - u.passengerSpaces() * 10 - u.weight;
}

bool hasPersonAboard(const TransportUnit& unit) {
    return std::any_of(unit.Passengers.begin(), unit.Passengers.end(), [](const Rider& r) { return r.person; });
}

bool needsDriver(const TransportUnit& unit) {
    return unit.category() == TransportCategory::vehicle && !unit.passengerIn && !hasPersonAboard(unit);
}

// The one person aboard a vehicle that needs a driver: moving them elsewhere would only
// swap one driverless vehicle for another.
bool soleDriver(const Character& p) {
    const TransportUnit* in = p.passengerIn;
    if (!in || in->category() != TransportCategory::vehicle || in->passengerIn) return false;
    return std::count_if(in->Passengers.begin(), in->Passengers.end(), [](const Rider& r) { return r.person; }) == 1;
}

// Sets both ends of the link, the carrier's list and the rider's passengerIn, which have to agree.
// It does not check room and does not take the rider out of an earlier seat; both are the caller's
// part.
void seat(TransportUnit& carrier, const Rider& rider, bool first = false) {
    if (first) carrier.Passengers.insert(carrier.Passengers.begin(), rider);
    else carrier.Passengers.push_back(rider);
    rider.setPassengerIn(&carrier);
}

// Highest first; a score that is not a number sorts last. Stable, so ties keep list order.
template <class T, class Key>
void sortHighestFirst(std::vector<T>& list, Key key) {
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) {
        // The NaN branch keeps this a strict order, which stable_sort needs: two NaNs count as
        // equal, and a number goes ahead of a NaN.
        const double ka = key(a), kb = key(b);
        if (std::isnan(kb)) return !std::isnan(ka);
        return ka > kb;
    });
}

} // namespace

// Finds each driverless vehicle the first ranked person who fits or, failing that, the first one
// who can be spared. False means that at least one vehicle is still without a person.
bool Caravan::distributeDrivers() {
    std::vector<TransportUnit*> vehicles;
    for (const auto& u : Transport)
        if (needsDriver(*u)) vehicles.push_back(u.get());
    if (vehicles.empty()) return true;

    std::vector<SeatEntry> riders, walkers;
    for (const auto& p : People) {
        // People already seated come ahead of all walkers in the list of candidates. Among them
        // the lighter is first: weight 50 scores 20, weight 100 scores 10.
        if (p->passengerIn) riders.push_back({p.get(), 1000 / p->weight()});
        else walkers.push_back({p.get(), passengerScoreFormula(p.get())});
    }
    sortHighestFirst(riders, [](const SeatEntry& e) { return e.score; });
    sortHighestFirst(walkers, [](const SeatEntry& e) { return e.score; });
    std::vector<Character*> candidates;
    for (const SeatEntry& e : riders) candidates.push_back(e.ref.person);
    for (const SeatEntry& e : walkers) candidates.push_back(e.ref.person);

    bool allServed = true;
    for (TransportUnit* vehicle : vehicles) {
        // A candidate counts only while taking them leaves no other vehicle without its driver.
        auto eligible = [](Character* c) { return !soleDriver(*c); };
        // Asked anew for each vehicle, since seating a driver changes who is the sole driver
        // somewhere.
        auto first = std::find_if(candidates.begin(), candidates.end(), eligible);
        if (first == candidates.end()) return false;
        const double freeLoad = vehicle->capacityWithCart() - vehicle->passengersWeight();
        const double freeSeats = vehicle->maxPassengersWithCart() - vehicle->passengerSpacesOccupied();
        auto fits = std::find_if(candidates.begin(), candidates.end(), [&](Character* c) {
            return eligible(c) && c->weight() <= freeLoad && c->passengerSpaces() <= freeSeats;
        });
        if (fits != candidates.end()) {
            Character* driver = *fits;
            candidates.erase(fits);
            driver->removeFromPassengers();
            seat(*vehicle, driver);
        } else {
            // Nobody fits beside the present load. The first candidate goes to the head of the
            // passenger list, and normalizePassengers() is left to shed what goes over the limits.
            Character* driver = *first;
            candidates.erase(first);
            driver->removeFromPassengers();
            seat(*vehicle, driver, true);
            vehicle->normalizePassengers();
        }
        // Even the driver alone may be too much for the vehicle; then it still has none.
        if (!hasPersonAboard(*vehicle)) allServed = false;
    }
    return allServed;
}

// Fills free seats with those who gain from riding. Drivers are seated first, so that passengers
// cannot use up the room a driverless vehicle needs for its own. unseatFirst starts from empty
// seats; without it present riders stay, apart from those moved to drive.
void Caravan::distributePassengers(bool unseatFirst, bool skipUpdate) {
    if (unseatFirst) removeAllPassengers();
    distributeDrivers();

    std::vector<SeatEntry> carriers;
    for (const auto& u : Transport) {
        if (u->category() == TransportCategory::cart) continue;
        // Free load, free seats at 100 each and speed make up a carrier's rank: 200 of free load,
        // 3 seats and speed 10 score 510.
        carriers.push_back({u.get(), u->capacity() - u->passengersWeight() +
                                         (u->maxPassengersWithCart() - u->passengerSpacesOccupied()) * 100 +
                                         u->speed()});
    }
    const bool units = GD && GD->transportAsPassengers;
    std::vector<SeatEntry> waiting, spareCarts;
    std::size_t pullers = 0;
    // With transportAsPassengers on, units not yet aboard anything may queue for a seat like
    // people. Carts are held apart at first, because none has to be carried when there are enough
    // pullers for them.
    if (units) {
        for (const auto& u : Transport) {
            if (u->passengerIn) continue;
            if (u->category() == TransportCategory::cart) spareCarts.push_back({u.get()});
            else waiting.push_back({u.get()});
            if (u->canDragCarts()) ++pullers;
        }
    }
    for (const auto& p : People)
        if (!p->passengerIn) waiting.push_back({p.get()});
    for (SeatEntry& e : waiting) e.score = passengerScoreFormula(e.ref);
    if (units) {
        if (pullers >= spareCarts.size()) spareCarts.clear();
        else
            for (SeatEntry& e : spareCarts) e.score = e.ref.unit->multiplication() * 100 - e.ref.unit->weight;
    }
    const auto byScore = [](const SeatEntry& e) { return e.score; };
    sortHighestFirst(carriers, byScore);
    sortHighestFirst(waiting, byScore);

    if (pullers < spareCarts.size()) {
        sortHighestFirst(spareCarts, byScore);
        for (std::size_t i = spareCarts.size(); i-- > 0;) {
            if (spareCarts[i].ref.unit->attachedTo) continue;
            // Put in after the sort, ahead of the people and other units; the infinite score keeps
            // the cart in front if the queue is sorted again below.
            waiting.insert(waiting.begin(), {spareCarts[i].ref, infinity});
            spareCarts.erase(spareCarts.begin() + std::ptrdiff_t(i));
            if (pullers == 0) break;
        }
        for (std::size_t i = pullers; i < spareCarts.size(); ++i) waiting.insert(waiting.begin(), {spareCarts[i].ref});
    }

    // Infinity when nobody waits, which makes the number of passes 0.
    double lightestWaiting = infinity;
    for (const SeatEntry& e : waiting) lightestWaiting = std::min(lightestWaiting, e.ref.weight());

    for (const SeatEntry& carrierEntry : carriers) {
        TransportUnit& carrier = *carrierEntry.ref.unit;
        double freeLoad = carrier.capacityWithCart() - carrier.passengersWeight();
        double freeSeats = carrier.maxPassengersWithCart() - carrier.passengerSpacesOccupied();
        // An upper bound on the passes: 250 of free load, a lightest rider of 60 and 5 seats give
        // min(4, 5) = 4. Each pass goes through the queue and may seat several, so done often ends
        // it sooner.
        const double passes = std::min(std::floor(freeLoad / lightestWaiting), freeSeats);
        const double carrierSpeed = carrier.speed();
        bool done = false;
        for (int pass = 0; pass < passes && !done; ++pass) {
            for (std::size_t i = 0; i < waiting.size() && !done;) {
                // A copy, because the push_back and erase below move the queue's elements.
                const Rider rider = waiting[i].ref;
                const double riderSpeedNow = riderSpeed(rider);
                // Riding has to pay: somebody as fast as the carrier stays on foot. A cart has no
                // speed of its own and passes that test by being NaN.
                if (!(rider.weight() <= freeLoad && rider.passengerSpaces() <= freeSeats &&
                      (std::isnan(riderSpeedNow) || riderSpeedNow < carrierSpeed))) {
                    ++i;
                    continue;
                }
                bool unseated = false;
                // A unit is unloaded before it boards, and its riders go back to the queue with
                // fresh scores to look for seats of their own.
                if (rider.unit && !rider.unit->Passengers.empty()) {
                    for (const Rider& own : rider.unit->Passengers) {
                        own.setPassengerIn(nullptr);
                        waiting.push_back({own, passengerScoreFormula(own)});
                    }
                    rider.unit->Passengers = {};
                    unseated = true;
                }
                seat(carrier, rider);
                waiting.erase(
                    std::find_if(waiting.begin(), waiting.end(), [&](const SeatEntry& e) { return e.ref == rider; }));
                freeLoad -= rider.weight();
                freeSeats -= rider.passengerSpaces();
                if (freeSeats <= 0 || freeLoad < lightestWaiting) done = true;
                // The unloaded riders were appended at the end, out of order, so the queue is
                // ranked again and gone through from the start.
                if (unseated) {
                    sortHighestFirst(waiting, byScore);
                    i = 0;
                }
            }
        }
    }
    if (!skipUpdate) update();
}

// Pays by rank in the skill: of 120 the best gets 120, the second 60 and the third 40, each times
// the person's learning capacity. Slaves take no place in the ranking; prisoners do, but keep a
// fifth of their gain.
void Caravan::distributeExperience(std::string_view skillName, std::string_view experienceField, double amount) {
    std::vector<std::pair<Character*, double>> ranking;
    for (const auto& p : People)
        if (p->category != PersonCategory::slave) ranking.emplace_back(p.get(), p->getSkill(skillName));
    sortHighestFirst(ranking, [](const auto& e) { return e.second; });
    for (std::size_t k = 0; k < ranking.size(); ++k) {
        Character& p = *ranking[k].first;
        double gain = amount / double(k + 1) * p.learningCapacity();
        if (p.category == PersonCategory::prisoner) gain /= 5;
        p.addExperience(experienceField, gain);
    }
}

bool Caravan::hasVehiclesWithoutDrivers() const {
    return std::any_of(Transport.begin(), Transport.end(), [](const auto& u) { return needsDriver(*u); });
}

// --- sharing-out of equipment and carts -------------------------------------------------------------

namespace {

constexpr int chargedBatteryType = 219;

bool armed(const Character& p) {
    return p.category == PersonCategory::volunteer || p.category == PersonCategory::mercenary;
}
double freeUnits(const Item& stack) { return stack.amount() - stack.inUse; }

const WeaponType* kindOf(const WeaponData& w) { return WeaponsData::WeaponTypes[w.type]; }
int kindCategory(const WeaponData* w) {
    const WeaponType* k = w ? kindOf(*w) : nullptr;
    return k ? k->category : WeaponCategory::unarmed;
}

// The rounds one weapon is meant to carry.
double basicLoad(const WeaponData& w) {
    const WeaponType* k = kindOf(w);
    if (!k) return 0;
    switch (k->category) {
    case WeaponCategory::firearm:
        switch (k->subCategory) {
        case 1: return 5;
        case 2: return w.type == 15 ? 5 : 3;
        case 3: return 30;
        case 4: return 10;
        case 5: return 3;
        default: return 0;
        }
    case WeaponCategory::launcher: return k->subCategory == 1 ? 5 : 3;
    case WeaponCategory::flamethrower: return 30;
    case WeaponCategory::thrown: return 3;
    default: return 0;
    }
}

// Group of a weapon for the choice of a second one; none for the fists.
std::optional<int> weaponKind(const WeaponData* w) {
    // Launchers of subcategory 1 fall in with firearms and the others with thrown weapons, so a
    // pair from one such group earns no bonus as first and second weapon.
    const WeaponType* k = w ? kindOf(*w) : nullptr;
    if (!k) return std::nullopt;
    switch (k->category) {
    case WeaponCategory::melee: return 1;
    case WeaponCategory::firearm: return 2;
    case WeaponCategory::launcher: return k->subCategory == 1 ? 2 : 3;
    case WeaponCategory::flamethrower: return 4;
    case WeaponCategory::thrown: return 3;
    default: return std::nullopt;
    }
}

int weaponItem(int row) { return Item::itemNumFromCatSubCat(ItemCategory::weapon, row).value_or(0); }

// Hands one free unit of a stack to a person; the stack's inUse keeps count.
void handOut(Character& p, Item& stack, double units = 1) {
    // The person gets an Item of their own while the stack's amount stays as it was. No check for
    // free units is made here; callers see to that.
    p.addItemToEquipment(Item(stack.type, units));
    stack.inUse += units;
}

void unequipCategory(Character& p, int category) {
    // Listed first and removed afterwards, so that no loop runs over p.equipment while unequip()
    // may be changing it.
    std::vector<std::pair<int, double>> carried;
    for (const auto& e : p.equipment)
        if (e->category() == category) carried.emplace_back(e->type, e->_amount);
    for (const auto& [type, amount] : carried) p.unequip(type, amount);
}

// weightReserved is the weight of rounds kept for the first weapon. It stays NaN for a person
// without one, and a capacity comparison with NaN fails, so nobody gets a second weapon before a
// first.
struct PersonState {
    bool receivedPrimary = false;
    bool receivedSecondary = false;
    double weightReserved = NAN;
};

struct WeaponPretender {
    Character* person;
    std::size_t index; // in People, for the person's state
    double score;
};

// One free unit of a weapon stack looking for an owner. Each offer has its own pretenders, since
// the second round changes their scores offer by offer. minWeight covers the weapon and its
// rounds.
struct WeaponOffer {
    const WeaponData* weapon;
    int row;
    Item* cargoReference;
    double price;
    double minWeight;
    std::vector<WeaponPretender> pretenders;
};

} // namespace

// Takes back the armed crew's weapons and attachments, turns the free weapons into offers and
// deals them in two rounds, dearest first: a first weapon to the best scorer, then a second one
// with scores adjusted to the first. Attachments come last because they are matched to the weapons
// held. Rounds are only reckoned with here; distributeAmmo() hands them out.
void Caravan::distributeWeapons() {
    for (const auto& p : People) {
        if (!armed(*p)) continue;
        for (int slot = 0; slot < 2; ++slot) {
            const int row = p->weapons[std::size_t(slot)];
            if (row <= 0) continue;
            const bool thrown = kindCategory(WeaponsData::Weapons[row]) == WeaponCategory::thrown;
            // The rows and grenade counts are needed here and are cleared only afterwards. A
            // grenade slot gives back its whole count, other weapons one unit.
            p->unequip(weaponItem(row), thrown ? p->grenadeAmounts[std::size_t(slot)] : 1);
        }
        p->grenadeAmounts = {0, 0};
        p->attachments = {};
        p->weapons = {0, 0};
        unequipCategory(*p, ItemCategory::attachment);
    }

    // Ammunition of a caliber that people outside the armed crew carry is theirs to keep.
    auto carriedByOthers = [&](int caliber) {
        double rounds = 0;
        for (const auto& p : People) {
            if (p->category < PersonCategory::prisoner) continue;
            for (const auto& e : p->equipment)
                if (e->category() == ItemCategory::ammo)
                    if (const AmmoData* ammoRow = WeaponsData::Ammo[e->subCategory()];
                        ammoRow && ammoRow->type == caliber)
                        rounds += e->amount();
        }
        return rounds;
    };

    std::vector<WeaponOffer> offers;
    for (const auto& stack : Cargo) {
        if (stack->category() != ItemCategory::weapon) continue;
        const int row = stack->subCategory();
        const WeaponData* weapon = WeaponsData::Weapons[row];
        if (!weapon) continue;
        const int kind = kindCategory(weapon);
        const double freeCount = freeUnits(*stack);
        double offeredUnits = 0, priceFactor = 2, roundsPerWeapon = 0, weightPerRound = 0;
        if (kind == WeaponCategory::unarmed || kind == WeaponCategory::melee) {
            offeredUnits = freeCount;
        } else if (weapon->ammo == Character::moneyCaliber) {
            // The caravan's money stands in for rounds: 3.7 of it and 5 free weapons make 3
            // offers.
            offeredUnits = std::min(freeCount, std::floor(money));
        } else {
            double roundsAvailable = 0;
            if (kind == WeaponCategory::thrown) {
                // Each grenade is a round as well as a weapon, so the stack is its own supply,
                // reckoned at 3 a person.
                roundsAvailable = freeCount;
                roundsPerWeapon = 3;
                weightPerRound = stack->weightPerUnit();
            } else {
                roundsPerWeapon = basicLoad(*weapon);
                const double others = carriedByOthers(weapon->ammo);
                double weight = 0;
                for (const auto& ammo : Cargo) {
                    if (ammo->category() != ItemCategory::ammo) continue;
                    const AmmoData* ammoRow = WeaponsData::Ammo[ammo->subCategory()];
                    if (!ammoRow || ammoRow->type != weapon->ammo) continue;
                    const double count = ammo->amount() - others;
                    roundsAvailable += count;
                    weight += ammo->weightPerUnit() * count;
                }
                weightPerRound = roundsAvailable > 0 ? weight / roundsAvailable : 0;
            }
            if (roundsAvailable > 0) {
                // Offers no more weapons than the rounds can feed. With a load of 30, 5 free
                // weapons and 100 rounds, 3 are offered and the price factor is 100 / 90, about
                // 1.11; 300 rounds offer all 5 at 2.
                offeredUnits = roundsAvailable >= roundsPerWeapon * freeCount
                                   ? freeCount
                                   : std::floor(roundsAvailable / roundsPerWeapon);
                // A third of a load still makes one offer: 12 rounds for a load of 30 give a
                // factor of 0.4, and the weight is then reckoned with 12 rounds.
                if (offeredUnits == 0 && roundsAvailable >= roundsPerWeapon / 3 && freeCount >= 1) offeredUnits = 1;
                if (offeredUnits > 0) priceFactor = std::min(roundsAvailable / (offeredUnits * roundsPerWeapon), 2.0);
                if (offeredUnits == 1 && roundsAvailable < roundsPerWeapon) roundsPerWeapon = roundsAvailable;
                if (kind == WeaponCategory::thrown) priceFactor *= 7;
            }
        }
        if (!(offeredUnits >= 1)) continue;
        const double minWeight = stack->weightPerUnit() + weightPerRound * roundsPerWeapon;
        // Every unit of a stack draws the same pretenders with the same scores.
        std::vector<WeaponPretender> pretenders;
        const std::string skill =
            kind == WeaponCategory::melee ? std::string() : WeaponsData::detectWeaponSkill(*weapon) + "Skill";
        for (std::size_t i = 0; i < People.size(); ++i) {
            Character* p = People[i].get();
            if (!armed(*p) || !(p->availableCapacity() >= minWeight)) continue;
            const double base = kind == WeaponCategory::melee ? p->meleeDamage(*weapon) * p->meleeHitChance(*weapon)
                                                              : p->getSkill(skill);
            pretenders.push_back({p, i, base * p->maxAP() + p->maxHP()});
        }
        for (int copy = 0; copy < int(offeredUnits); ++copy)
            offers.push_back({weapon, row, stack.get(), weapon->price * priceFactor, minWeight, pretenders});
    }
    sortHighestFirst(offers, [](const WeaponOffer& offer) { return offer.price; });

    std::vector<PersonState> state(People.size());
    auto best = [&](const WeaponOffer& offer, auto qualifies) -> const WeaponPretender* {
        const WeaponPretender* chosen = nullptr;
        double top = -infinity;
        // Needs a score strictly above minus infinity, so a pretender marked that way below is
        // never chosen; of equals the first in the order of People wins.
        for (const WeaponPretender& pretender : offer.pretenders)
            if (pretender.score > top && qualifies(*pretender.person, state[pretender.index])) {
                top = pretender.score;
                chosen = &pretender;
            }
        return chosen;
    };

    // Offers that found their person are marked rather than erased; the list is long.
    std::vector<bool> taken(offers.size(), false);
    for (std::size_t k = 0; k < offers.size(); ++k) {
        const WeaponOffer* it = &offers[k];
        const WeaponPretender* chosen = best(*it, [&](const Character& c, const PersonState& st) {
            return !st.receivedPrimary && c.availableCapacity() >= it->minWeight;
        });
        Character* p = chosen ? chosen->person : nullptr;
        if (!p || !(p->availableCapacity() >= it->cargoReference->weightPerUnit())) continue;
        handOut(*p, *it->cargoReference);
        p->weapons = {it->row, 0};
        // The slot starts with the one grenade handed out; distributeAmmo() adds to this count.
        if (kindCategory(it->weapon) == WeaponCategory::thrown) p->grenadeAmounts[0] = 1;
        state[chosen->index].receivedPrimary = true;
        // What the rounds will weigh: a minWeight of 4.6 less a weapon of 4 keeps 0.6 back when
        // the second weapon is chosen.
        state[chosen->index].weightReserved = it->minWeight - it->weapon->weight;
        taken[k] = true;
    }

    // The first weapons are settled now; look each one up once, not once per offer.
    struct FirstWeapon {
        int row;
        const WeaponData* data;
        std::optional<int> group;
        int kindCategory;
    };
    std::vector<FirstWeapon> firsts;
    firsts.reserve(People.size());
    for (const auto& p : People) {
        const int row = p->weapons[0];
        const WeaponData* data = WeaponsData::Weapons[row];
        firsts.push_back({row, data, weaponKind(data), kindCategory(data)});
    }
    for (std::size_t k = 0; k < offers.size(); ++k) {
        if (taken[k]) continue;
        WeaponOffer& offer = offers[k];
        const std::optional<int> group = weaponKind(offer.weapon);
        const bool melee = kindCategory(offer.weapon) == WeaponCategory::melee;
        for (WeaponPretender& pretender : offer.pretenders) {
            const FirstWeapon& first = firsts[pretender.index];
            // A first weapon of another group adds 100, so a mixed pair is favoured. Two of one
            // group score as before unless both are melee.
            if (first.group != group) {
                pretender.score += 100;
            } else if (first.kindCategory == WeaponCategory::melee && melee) {
                // Two melee weapons are discouraged, two of one melee kind never happen.
                pretender.score -= 100;
                if (first.data->type == offer.weapon->type) pretender.score = -infinity;
            }
            const double firstWeight = first.data ? first.data->weight : NAN;
            // The sum is the first weapon with its rounds. A pair that differs by more than 5
            // gains 50, so heavy goes with light: 4.6 beside 12 qualifies. With no first weapon
            // the sum is NaN and nothing is added.
            if (std::abs(firstWeight + state[pretender.index].weightReserved - offer.minWeight) > 5)
                pretender.score += 50;
            if (first.row == offer.row) pretender.score = -infinity;
        }
    }
    for (std::size_t k = 0; k < offers.size(); ++k) {
        if (taken[k]) continue;
        const WeaponOffer& offer = offers[k];
        const WeaponPretender* chosen = best(offer, [&](const Character& c, const PersonState& st) {
            // Room must remain for the rounds of both weapons, as the first one's are not in the
            // equipment yet.
            return !st.receivedSecondary && c.availableCapacity() >= offer.minWeight + st.weightReserved;
        });
        Character* p = chosen ? chosen->person : nullptr;
        if (!p || !(p->availableCapacity() >= offer.cargoReference->weightPerUnit()) ||
            !(p->availableCapacity() >= offer.minWeight))
            continue;
        handOut(*p, *offer.cargoReference);
        p->weapons[1] = offer.row;
        if (kindCategory(offer.weapon) == WeaponCategory::thrown) p->grenadeAmounts[1] = 1;
        state[chosen->index].receivedSecondary = true;
    }

    // Attachments: every matching slot of anybody, best skill first, one per slot per round.
    struct AttachmentPretender {
        Character* charRef;
        int slot;
        double score;
    };
    struct AttachmentOffer {
        const AttachmentData* attachment;
        int row;
        Item* item;
        std::vector<AttachmentPretender> pretenders;
    };
    std::vector<AttachmentOffer> attachmentOffers;
    // An empty slot is matched through the skill of row 0, so an attachment that lists it can go
    // to bare hands.
    const WeaponData* fists = WeaponsData::Weapons[0];
    for (const auto& stack : Cargo) {
        if (stack->category() != ItemCategory::attachment) continue;
        const AttachmentData* attachment = WeaponsData::Attachments[stack->subCategory()];
        if (!attachment) continue;
        AttachmentOffer offer{attachment, stack->subCategory(), stack.get(), {}};
        for (const std::string& prefix : attachment->applicable)
            for (const auto& p : People)
                for (int slot = 0; slot < 2; ++slot) {
                    const int row = p->weapons[std::size_t(slot)];
                    const WeaponData* weapon = row > 0 ? WeaponsData::Weapons[row] : fists;
                    if (!weapon || WeaponsData::detectWeaponSkill(*weapon) != prefix) continue;
                    offer.pretenders.push_back({p.get(), slot, p->getSkill(prefix + "Skill") * p->maxAP()});
                }
        sortHighestFirst(offer.pretenders, [](const AttachmentPretender& pretender) { return pretender.score; });
        attachmentOffers.push_back(std::move(offer));
    }
    sortHighestFirst(attachmentOffers, [](const AttachmentOffer& offer) { return offer.attachment->price; });

    // Looks through both slots, so one person is not given two attachments of the same type.
    auto holdsSameType = [](const Character& p, int attachmentType) {
        for (const auto& slot : p.attachments)
            for (int row : slot)
                if (const AttachmentData* attachment = row > 0 ? WeaponsData::Attachments[row] : nullptr;
                    attachment && attachment->type == attachmentType)
                    return true;
        return false;
    };
    // The fewest attachments that any slot in the caravan has. Only slots at this level take
    // another, so while one slot anywhere is empty no slot gets its second.
    std::size_t fill = 0;
    for (const AttachmentOffer& offer : attachmentOffers) {
        for (const AttachmentPretender& pretender : offer.pretenders) {
            Character& p = *pretender.charRef;
            auto& list = p.attachments[std::size_t(pretender.slot)];
            if (!(freeUnits(*offer.item) >= 1) || list.size() != fill || holdsSameType(p, offer.attachment->type) ||
                !(p.availableCapacity() >= offer.item->weightPerUnit()))
                continue;
            list.push_back(offer.row);
            handOut(p, *offer.item);
        }
        fill = std::size_t(Character::maxAttachments);
        for (const auto& p : People)
            for (const auto& slot : p->attachments) fill = std::min(fill, slot.size());
        if (fill >= std::size_t(Character::maxAttachments)) break;
    }
}

// Collects the armed crew's rounds, splits the free ones among the weapons by weighted need and
// deals them one by one in turns; then batteries go to attachments, if GD asks for it. Expects
// weapons, grenadeAmounts and attachments to be settled.
void Caravan::distributeAmmo() {
    for (const auto& p : People)
        if (armed(*p)) unequipCategory(*p, ItemCategory::ammo);

    // A pool is keyed by caliber for rounds and by weapon row for grenades.
    using Key = std::pair<bool, int>;
    struct AmmoShare {
        Character* owner;
        int slot;
        bool grenade;
        Key key;
        double relPart;
        double ammoReceived = 0;
        double desiredAmount = NAN;
    };
    struct PoolStack {
        Item* cargoRef;
        double units;
    };
    struct Pool {
        std::vector<PoolStack> stacks;
        double units = 0;
    };
    std::vector<AmmoShare> shares;
    std::map<Key, double> totals;
    for (const auto& p : People) {
        if (!armed(*p)) continue;
        for (int slot = 0; slot < 2; ++slot) {
            const int row = p->weapons[std::size_t(slot)];
            const WeaponData* weapon = row > 0 ? WeaponsData::Weapons[row] : nullptr;
            const int kind = kindCategory(weapon);
            // Leans on firearm to thrown being one run in the category order, which leaves out the
            // unarmed and melee kinds.
            if (kind < WeaponCategory::firearm || kind > WeaponCategory::thrown) continue;
            const bool grenade = kind == WeaponCategory::thrown;
            const Key key{grenade, grenade ? row : weapon->ammo};
            // A bigger load and more maxAP() earn more: loads of 30 at 10 and 5 maxAP() weigh 300
            // and 150, so a pool of 90 rounds splits into 60 and 30.
            const double relPart = basicLoad(*weapon) * p->maxAP();
            totals[key] += relPart;
            shares.push_back({p.get(), slot, grenade, key, relPart});
        }
    }
    std::map<Key, Pool> pools;
    for (const auto& stack : Cargo) {
        const double units = std::floor(freeUnits(*stack));
        if (!(units > 0)) continue;
        std::optional<Key> key;
        if (stack->category() == ItemCategory::ammo) {
            if (const AmmoData* ammoRow = WeaponsData::Ammo[stack->subCategory()]) key = Key{false, ammoRow->type};
        } else if (stack->category() == ItemCategory::weapon &&
                   kindCategory(WeaponsData::Weapons[stack->subCategory()]) == WeaponCategory::thrown) {
            key = Key{true, stack->subCategory()};
        }
        if (!key) continue;
        Pool& pool = pools[*key];
        pool.stacks.push_back({stack.get(), units});
        pool.units += units;
    }
    for (AmmoShare& share : shares)
        if (auto it = pools.find(share.key); it != pools.end())
            share.desiredAmount = share.relPart * (it->second.units / totals[share.key]);

    while (!shares.empty()) {
        // When everybody has their share and rounds are left, as after a claim was dropped for
        // lack of capacity, the rest is dealt on in turns beyond the desired amounts.
        const bool allServed = std::all_of(shares.begin(), shares.end(), [](const AmmoShare& share) {
            return share.ammoReceived >= share.desiredAmount;
        });
        for (auto it = shares.begin(); it != shares.end();) {
            auto pool = pools.find(it->key);
            if (pool == pools.end() || pool->second.units <= 0) {
                it = shares.erase(it);
                continue;
            }
            if (!(it->ammoReceived < it->desiredAmount) && !allServed) {
                ++it;
                continue;
            }
            Character& owner = *it->owner;
            // The first stack with a unit this person can still carry. If there is none the claim
            // is dropped, and what it would have drawn stays for the others.
            auto unit =
                std::find_if(pool->second.stacks.begin(), pool->second.stacks.end(), [&](const PoolStack& poolStack) {
                    return poolStack.units > 0 && poolStack.cargoRef->weightPerUnit() <= owner.availableCapacity() &&
                           freeUnits(*poolStack.cargoRef) >= 1;
                });
            if (unit == pool->second.stacks.end()) {
                it = shares.erase(it);
                continue;
            }
            handOut(owner, *unit->cargoRef);
            --unit->units;
            --pool->second.units;
            // Counted per slot as well, since distributeWeapons() takes back as many grenades as
            // this says.
            if (it->grenade) ++owner.grenadeAmounts[std::size_t(it->slot)];
            ++it->ammoReceived;
            ++it;
        }
    }

    if (!GD || !GD->distributeBatteries) return;
    // Taken back from everybody, not just the armed crew. The total is summed first, so the
    // equipment is not changed inside the loop over it.
    for (const auto& p : People) {
        double carried = 0;
        for (const auto& e : p->equipment)
            if (e->type == chargedBatteryType) carried += e->_amount;
        if (carried > 0) p->reduceItemFromEquipment(chargedBatteryType, carried, false, true);
    }
    struct BatteryNeed {
        Character* person;
        double amount;
        double score;
        // Puts slot 0 ahead of slot 1 and, within a slot, the earlier attachment first: the second
        // one of slot 1 gets 3.
        int index;
    };
    std::vector<BatteryNeed> needs;
    for (const auto& p : People) {
        const double price = p->price();
        for (int slot = 0; slot < 2; ++slot) {
            const auto& list = p->attachments[std::size_t(slot)];
            for (std::size_t i = 0; i < list.size(); ++i) {
                const AttachmentData* attachment = list[i] > 0 ? WeaponsData::Attachments[list[i]] : nullptr;
                if (attachment && attachment->batteries > 0)
                    needs.push_back({p.get(), attachment->batteries, price, slot * 2 + int(i)});
            }
        }
    }
    std::stable_sort(needs.begin(), needs.end(), [](const BatteryNeed& a, const BatteryNeed& b) {
        // Unpriced people last; the comparison must stay a strict order for the sort.
        const bool na = std::isnan(a.score), nb = std::isnan(b.score);
        if (na != nb) return nb;
        // With equal prices the index decides, so the first attachments of all such people are
        // served before anybody's second.
        if (!na && a.score != b.score) return a.score > b.score;
        return a.index < b.index;
    });
    Item* stack = findCargo(chargedBatteryType);
    if (!stack) return;
    // Everything people carried is back by now; counting only free units still keeps
    // inUse within the stack should anything else hold batteries.
    double left = freeUnits(*stack);
    for (const BatteryNeed& need : needs) {
        if (!(left > 0)) break;
        // All or nothing: with 3 left a need of 4 is skipped, yet a later need of 2 is still met.
        if (left < need.amount) continue;
        handOut(*need.person, *stack, need.amount);
        left -= need.amount;
    }
}

// Deals in two rounds: each of the armed crew is offered the best piece left, neediest first, and
// then those who still lack a jacket or headgear are offered another.
void Caravan::distributeArmor() {
    for (const auto& p : People) {
        if (!armed(*p)) continue;
        p->Jacket = 0;
        p->Headgear = 0;
        unequipCategory(*p, ItemCategory::armor);
    }
    struct ArmorPiece {
        Item* itemRef;
        const ArmorType* row;
        double armor;
    };
    std::vector<ArmorPiece> pieces;
    for (const auto& stack : Cargo) {
        if (stack->category() != ItemCategory::armor) continue;
        const ArmorType* row = Item::Armor[stack->subCategory()];
        if (!row) continue;
        for (int n = 0; n < int(freeUnits(*stack)); ++n) pieces.push_back({stack.get(), row, row->armor});
    }
    sortHighestFirst(pieces, [](const ArmorPiece& a) { return a.armor; });
    struct ArmorCandidate {
        Character* person;
        double need;
    };
    std::vector<ArmorCandidate> candidates;
    // More AP and experience raise the need, and so does a low HP(): an AP of 50, experience of
    // 400 and HP() of 100 give 50 * 20 / 10000 = 0.1.
    for (const auto& p : People)
        if (armed(*p)) candidates.push_back({p.get(), p->AP * std::sqrt(p->generalBattleExperience) / (100 * p->HP())});
    const auto byNeed = [](const ArmorCandidate& candidate) { return candidate.need; };
    sortHighestFirst(candidates, byNeed);

    auto wear = [](Character& p, const ArmorPiece& piece) {
        handOut(p, *piece.itemRef);
        if (piece.row->type == 1) p.Jacket = piece.itemRef->subCategory();
        else p.Headgear = piece.itemRef->subCategory();
    };
    for (ArmorCandidate& candidate : candidates) {
        if (pieces.empty()) break;
        const ArmorPiece piece = pieces.front();
        // Too heavy for this person, so the piece stays first in line for the next one, and this
        // one waits for the second round.
        if (!(piece.itemRef->weightPerUnit() <= candidate.person->availableCapacity())) continue;
        pieces.erase(pieces.begin());
        wear(*candidate.person, piece);
        candidate.need -= piece.armor;
    }
    if (pieces.empty()) return;
    sortHighestFirst(candidates, byNeed);
    for (const ArmorCandidate& candidate : candidates) {
        if (pieces.empty()) break;
        Character& p = *candidate.person;
        if (p.Jacket != 0 && p.Headgear != 0) continue;
        // Starts at the best piece of either type; somebody already half dressed looks for the
        // first one of the other type, 2 beside a jacket and 1 beside headgear.
        auto taken = pieces.begin();
        if (p.Jacket != 0)
            taken = std::find_if(pieces.begin(), pieces.end(), [](const ArmorPiece& a) { return a.row->type == 2; });
        else if (p.Headgear != 0)
            taken = std::find_if(pieces.begin(), pieces.end(), [](const ArmorPiece& a) { return a.row->type == 1; });
        if (taken == pieces.end()) continue;
        const ArmorPiece piece = *taken;
        pieces.erase(taken);
        if (piece.itemRef->weightPerUnit() <= p.availableCapacity()) wear(p, piece);
    }
}

bool Caravan::hasUnattachedCarts() const {
    return std::any_of(Transport.begin(), Transport.end(), [](const auto& u) {
        return u->category() == TransportCategory::cart && !u->passengerIn && !u->attachedTo;
    });
}

// Hooks free carts to free animals, starting with the highest capacity on both sides. With
// unhookAll every pair is split and matched anew; otherwise only units still unhooked take part.
void Caravan::distributeTransport(bool unhookAll, bool skipUpdate) {
    std::vector<TransportUnit*> pullers, carts;
    std::vector<std::pair<TransportUnit*, TransportUnit*>> hadCart; // animal, its cart before
    for (const auto& u : Transport) {
        // Noted before the links are cut, so the last step can tell whose cart was lost or
        // changed.
        if (u->cart) hadCart.emplace_back(u.get(), u->cart);
        if (unhookAll) {
            u->cart = nullptr;
            u->attachedTo = nullptr;
        }
        if (u->cart || u->attachedTo || u->passengerIn) continue;
        if (u->category() == TransportCategory::animal && u->canDragCarts()) pullers.push_back(u.get());
        else if (u->category() == TransportCategory::cart) carts.push_back(u.get());
    }
    sortHighestFirst(pullers, [](const TransportUnit* u) { return u->capacity(); });
    // Capacity decides, then multiplication, then weight, each highest first, with a number ahead
    // of NaN.
    std::stable_sort(carts.begin(), carts.end(), [](const TransportUnit* a, const TransportUnit* b) {
        const double ka[] = {a->capacity(), a->multiplication(), a->weight};
        const double kb[] = {b->capacity(), b->multiplication(), b->weight};
        for (int i = 0; i < 3; ++i)
            if (ka[i] != kb[i]) return ka[i] > kb[i] || (std::isnan(kb[i]) && !std::isnan(ka[i]));
        return false;
    });
    std::size_t next = 0;
    for (TransportUnit* cart : carts) {
        if (next >= pullers.size()) break;
        TransportUnit* animal = pullers[next];
        // The pair must carry more than nothing: capacity 100 * multiplication 3 - weight 120
        // leaves 180, while multiplication 1 leaves -20. In that case the cart stays unhooked and
        // the same animal is tried on the next one.
        if (animal->capacity() * cart->multiplication() - cart->weight > 0) {
            animal->cart = cart;
            cart->attachedTo = animal;
            ++next;
        }
    }
    // An animal that lost or changed its cart sheds the riders it can no longer seat or carry,
    // as hooking by hand does; left alone they would ride over its limits.
    for (const auto& [animal, before] : hadCart)
        if (animal->cart != before) animal->normalizePassengers();
    if (!skipUpdate) update();
}

} // namespace q2
