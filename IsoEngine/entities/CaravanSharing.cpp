#include "IsoEngine/entities/Caravan.h"

#include <algorithm>
#include <cmath>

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
        return 1000 / p.speed() - p.capacity() - p.passengerSpaces() * 10 - p.weight() + p.wounded() * 10;
    }
    const TransportUnit& u = *r.unit;
    return 1000 / u.speed() - u.capacity() - u.passengerSpaces() * 10 - u.weight;
}

bool hasPersonAboard(const TransportUnit& unit) {
    return std::any_of(unit.Passengers.begin(), unit.Passengers.end(), [](const Rider& r) { return r.person; });
}

bool needsDriver(const TransportUnit& unit) {
    return unit.category() == 3 && !unit.passengerIn && !hasPersonAboard(unit);
}

// The one person aboard a vehicle that needs a driver: moving them elsewhere would only
// swap one driverless vehicle for another.
bool soleDriver(const Character& p) {
    const TransportUnit* in = p.passengerIn;
    if (!in || in->category() != 3 || in->passengerIn) return false;
    return std::count_if(in->Passengers.begin(), in->Passengers.end(), [](const Rider& r) { return r.person; }) == 1;
}

void seat(TransportUnit& carrier, const Rider& rider, bool first = false) {
    if (first) carrier.Passengers.insert(carrier.Passengers.begin(), rider);
    else carrier.Passengers.push_back(rider);
    rider.setPassengerIn(&carrier);
}

// Highest first; a score that is not a number sorts last. Stable, so ties keep list order.
template <class T, class Key>
void sortHighestFirst(std::vector<T>& list, Key key) {
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) {
        const double ka = key(a), kb = key(b);
        if (std::isnan(kb)) return !std::isnan(ka);
        return ka > kb;
    });
}

} // namespace

bool Caravan::distributeDrivers() {
    std::vector<TransportUnit*> vehicles;
    for (const auto& u : Transport)
        if (needsDriver(*u)) vehicles.push_back(u.get());
    if (vehicles.empty()) return true;

    std::vector<SeatEntry> riders, walkers;
    for (const auto& p : People) {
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

void Caravan::distributePassengers(bool unseatFirst, bool skipUpdate) {
    if (unseatFirst) removeAllPassengers();
    distributeDrivers();

    std::vector<SeatEntry> carriers;
    for (const auto& u : Transport) {
        if (u->category() == 2) continue;
        carriers.push_back({u.get(), u->capacity() - u->passengersWeight() +
                                         (u->maxPassengersWithCart() - u->passengerSpacesOccupied()) * 100 +
                                         u->speed()});
    }
    const bool units = GD && GD->transportAsPassengers;
    std::vector<SeatEntry> waiting, spareCarts;
    std::size_t pullers = 0;
    if (units) {
        for (const auto& u : Transport) {
            if (u->passengerIn) continue;
            if (u->category() == 2) spareCarts.push_back({u.get()});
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
            waiting.insert(waiting.begin(), {spareCarts[i].ref, infinity});
            spareCarts.erase(spareCarts.begin() + std::ptrdiff_t(i));
            if (pullers == 0) break;
        }
        for (std::size_t i = pullers; i < spareCarts.size(); ++i) waiting.insert(waiting.begin(), {spareCarts[i].ref});
    }

    double W0 = infinity;
    for (const SeatEntry& e : waiting) W0 = std::min(W0, e.ref.weight());

    for (const SeatEntry& c : carriers) {
        TransportUnit& carrier = *c.ref.unit;
        double freeLoad = carrier.capacityWithCart() - carrier.passengersWeight();
        double freeSeats = carrier.maxPassengersWithCart() - carrier.passengerSpacesOccupied();
        const double passes = std::min(std::floor(freeLoad / W0), freeSeats);
        const double carrierSpeed = carrier.speed();
        bool done = false;
        for (int pass = 0; pass < passes && !done; ++pass) {
            for (std::size_t i = 0; i < waiting.size() && !done;) {
                const Rider r = waiting[i].ref;
                const double v = riderSpeed(r);
                if (!(r.weight() <= freeLoad && r.passengerSpaces() <= freeSeats &&
                      (std::isnan(v) || v < carrierSpeed))) {
                    ++i;
                    continue;
                }
                bool unseated = false;
                if (r.unit && !r.unit->Passengers.empty()) {
                    for (const Rider& own : r.unit->Passengers) {
                        own.setPassengerIn(nullptr);
                        waiting.push_back({own, passengerScoreFormula(own)});
                    }
                    r.unit->Passengers = {};
                    unseated = true;
                }
                seat(carrier, r);
                waiting.erase(
                    std::find_if(waiting.begin(), waiting.end(), [&](const SeatEntry& e) { return e.ref == r; }));
                freeLoad -= r.weight();
                freeSeats -= r.passengerSpaces();
                if (freeSeats <= 0 || freeLoad < W0) done = true;
                if (unseated) {
                    sortHighestFirst(waiting, byScore);
                    i = 0;
                }
            }
        }
    }
    if (!skipUpdate) update();
}

void Caravan::distributeExperience(std::string_view skillName, std::string_view experienceField, double amount) {
    std::vector<std::pair<Character*, double>> ranking;
    for (const auto& p : People)
        if (p->category != 4) ranking.emplace_back(p.get(), p->getSkill(skillName));
    sortHighestFirst(ranking, [](const auto& e) { return e.second; });
    for (std::size_t k = 0; k < ranking.size(); ++k) {
        Character& p = *ranking[k].first;
        double gain = amount / double(k + 1) * p.learningCapacity();
        if (p.category == 3) gain /= 5;
        p.addExperience(experienceField, gain);
    }
}

bool Caravan::hasVehiclesWithoutDrivers() const {
    return std::any_of(Transport.begin(), Transport.end(), [](const auto& u) { return needsDriver(*u); });
}

// --- sharing-out of equipment and carts -------------------------------------------------------------

namespace {

constexpr int chargedBatteryType = 219;

bool armed(const Character& p) { return p.category == 1 || p.category == 2; }
double freeUnits(const Item& stack) { return stack.amount() - stack.inUse; }

const WeaponType* kindOf(const WeaponData& w) { return WeaponsData::WeaponTypes[w.type]; }
int kindCategory(const WeaponData* w) {
    const WeaponType* k = w ? kindOf(*w) : nullptr;
    return k ? k->category : 0;
}

// The rounds one weapon is meant to carry.
double basicLoad(const WeaponData& w) {
    const WeaponType* k = kindOf(w);
    if (!k) return 0;
    switch (k->category) {
    case 2:
        switch (k->subCategory) {
        case 1: return 5;
        case 2: return w.type == 15 ? 5 : 3;
        case 3: return 30;
        case 4: return 10;
        case 5: return 3;
        default: return 0;
        }
    case 3: return k->subCategory == 1 ? 5 : 3;
    case 4: return 30;
    case 5: return 3;
    default: return 0;
    }
}

// Group of a weapon for the choice of a second one; none for the fists.
std::optional<int> weaponKind(const WeaponData* w) {
    const WeaponType* k = w ? kindOf(*w) : nullptr;
    if (!k) return std::nullopt;
    switch (k->category) {
    case 1: return 1;
    case 2: return 2;
    case 3: return k->subCategory == 1 ? 2 : 3;
    case 4: return 4;
    case 5: return 3;
    default: return std::nullopt;
    }
}

int weaponItem(int row) { return Item::itemNumFromCatSubCat(2, row).value_or(0); }

// Hands one free unit of a stack to a person; the stack's inUse keeps count.
void handOut(Character& p, Item& stack, double units = 1) {
    p.addItemToEquipment(Item(stack.type, units));
    stack.inUse += units;
}

void unequipCategory(Character& p, int category) {
    std::vector<std::pair<int, double>> carried;
    for (const auto& e : p.equipment)
        if (e->category() == category) carried.emplace_back(e->type, e->_amount);
    for (const auto& [type, amount] : carried) p.unequip(type, amount);
}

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

struct WeaponOffer {
    const WeaponData* weapon;
    int row;
    Item* cargoReference;
    double price;
    double minWeight;
    std::vector<WeaponPretender> pretenders;
};

} // namespace

void Caravan::distributeWeapons() {
    for (const auto& p : People) {
        if (!armed(*p)) continue;
        for (int s = 0; s < 2; ++s) {
            const int row = p->weapons[std::size_t(s)];
            if (row <= 0) continue;
            const bool thrown = kindCategory(WeaponsData::Weapons[row]) == 5;
            p->unequip(weaponItem(row), thrown ? p->grenadeAmounts[std::size_t(s)] : 1);
        }
        p->grenadeAmounts = {0, 0};
        p->attachments = {};
        p->weapons = {0, 0};
        unequipCategory(*p, 4);
    }

    // Ammunition of a caliber that people outside the armed crew carry is theirs to keep.
    auto carriedByOthers = [&](int caliber) {
        double n = 0;
        for (const auto& p : People) {
            if (p->category < 3) continue;
            for (const auto& e : p->equipment)
                if (e->category() == 3)
                    if (const AmmoData* a = WeaponsData::Ammo[e->subCategory()]; a && a->type == caliber)
                        n += e->amount();
        }
        return n;
    };

    std::vector<WeaponOffer> offers;
    for (const auto& stack : Cargo) {
        if (stack->category() != 2) continue;
        const int row = stack->subCategory();
        const WeaponData* w = WeaponsData::Weapons[row];
        if (!w) continue;
        const int kind = kindCategory(w);
        const double F = freeUnits(*stack);
        double N = 0, M = 2, L = 0, R = 0;
        if (kind == 0 || kind == 1) {
            N = F;
        } else if (w->ammo == Character::moneyCaliber) {
            N = std::min(F, std::floor(money));
        } else {
            double A = 0;
            if (kind == 5) {
                A = F;
                L = 3;
                R = stack->weightPerUnit();
            } else {
                L = basicLoad(*w);
                const double others = carriedByOthers(w->ammo);
                double weight = 0;
                for (const auto& ammo : Cargo) {
                    if (ammo->category() != 3) continue;
                    const AmmoData* a = WeaponsData::Ammo[ammo->subCategory()];
                    if (!a || a->type != w->ammo) continue;
                    const double count = ammo->amount() - others;
                    A += count;
                    weight += ammo->weightPerUnit() * count;
                }
                R = A > 0 ? weight / A : 0;
            }
            if (A > 0) {
                N = A >= L * F ? F : std::floor(A / L);
                if (N == 0 && A >= L / 3 && F >= 1) N = 1;
                if (N > 0) M = std::min(A / (N * L), 2.0);
                if (N == 1 && A < L) L = A;
                if (kind == 5) M *= 7;
            }
        }
        if (!(N >= 1)) continue;
        const double minWeight = stack->weightPerUnit() + R * L;
        // Every unit of a stack draws the same pretenders with the same scores.
        std::vector<WeaponPretender> pretenders;
        const std::string skill = kind == 1 ? std::string() : WeaponsData::detectWeaponSkill(*w) + "Skill";
        for (std::size_t i = 0; i < People.size(); ++i) {
            Character* p = People[i].get();
            if (!armed(*p) || !(p->availableCapacity() >= minWeight)) continue;
            const double base = kind == 1 ? p->meleeDamage(*w) * p->meleeHitChance(*w) : p->getSkill(skill);
            pretenders.push_back({p, i, base * p->maxAP() + p->maxHP()});
        }
        for (int n = 0; n < int(N); ++n) offers.push_back({w, row, stack.get(), w->price * M, minWeight, pretenders});
    }
    sortHighestFirst(offers, [](const WeaponOffer& o) { return o.price; });

    std::vector<PersonState> state(People.size());
    auto best = [&](const WeaponOffer& o, auto qualifies) -> const WeaponPretender* {
        const WeaponPretender* chosen = nullptr;
        double top = -infinity;
        for (const WeaponPretender& wp : o.pretenders)
            if (wp.score > top && qualifies(*wp.person, state[wp.index])) {
                top = wp.score;
                chosen = &wp;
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
        if (kindCategory(it->weapon) == 5) p->grenadeAmounts[0] = 1;
        state[chosen->index].receivedPrimary = true;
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
        WeaponOffer& o = offers[k];
        const std::optional<int> group = weaponKind(o.weapon);
        const bool melee = kindCategory(o.weapon) == 1;
        for (WeaponPretender& wp : o.pretenders) {
            const FirstWeapon& first = firsts[wp.index];
            if (first.group != group) {
                wp.score += 100;
            } else if (first.kindCategory == 1 && melee) {
                // Two melee weapons are discouraged, two of one melee kind never happen.
                wp.score -= 100;
                if (first.data->type == o.weapon->type) wp.score = -infinity;
            }
            const double firstWeight = first.data ? first.data->weight : NAN;
            if (std::abs(firstWeight + state[wp.index].weightReserved - o.minWeight) > 5) wp.score += 50;
            if (first.row == o.row) wp.score = -infinity;
        }
    }
    for (std::size_t k = 0; k < offers.size(); ++k) {
        if (taken[k]) continue;
        const WeaponOffer& o = offers[k];
        const WeaponPretender* chosen = best(o, [&](const Character& c, const PersonState& st) {
            return !st.receivedSecondary && c.availableCapacity() >= o.minWeight + st.weightReserved;
        });
        Character* p = chosen ? chosen->person : nullptr;
        if (!p || !(p->availableCapacity() >= o.cargoReference->weightPerUnit()) ||
            !(p->availableCapacity() >= o.minWeight))
            continue;
        handOut(*p, *o.cargoReference);
        p->weapons[1] = o.row;
        if (kindCategory(o.weapon) == 5) p->grenadeAmounts[1] = 1;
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
    const WeaponData* fists = WeaponsData::Weapons[0];
    for (const auto& stack : Cargo) {
        if (stack->category() != 4) continue;
        const AttachmentData* a = WeaponsData::Attachments[stack->subCategory()];
        if (!a) continue;
        AttachmentOffer offer{a, stack->subCategory(), stack.get(), {}};
        for (const std::string& prefix : a->applicable)
            for (const auto& p : People)
                for (int s = 0; s < 2; ++s) {
                    const int row = p->weapons[std::size_t(s)];
                    const WeaponData* w = row > 0 ? WeaponsData::Weapons[row] : fists;
                    if (!w || WeaponsData::detectWeaponSkill(*w) != prefix) continue;
                    offer.pretenders.push_back({p.get(), s, p->getSkill(prefix + "Skill") * p->maxAP()});
                }
        sortHighestFirst(offer.pretenders, [](const AttachmentPretender& ap) { return ap.score; });
        attachmentOffers.push_back(std::move(offer));
    }
    sortHighestFirst(attachmentOffers, [](const AttachmentOffer& o) { return o.attachment->price; });

    auto holdsSameType = [](const Character& p, int attachmentType) {
        for (const auto& slot : p.attachments)
            for (int row : slot)
                if (const AttachmentData* a = row > 0 ? WeaponsData::Attachments[row] : nullptr;
                    a && a->type == attachmentType)
                    return true;
        return false;
    };
    std::size_t fill = 0;
    for (const AttachmentOffer& o : attachmentOffers) {
        for (const AttachmentPretender& ap : o.pretenders) {
            Character& p = *ap.charRef;
            auto& list = p.attachments[std::size_t(ap.slot)];
            if (!(freeUnits(*o.item) >= 1) || list.size() != fill || holdsSameType(p, o.attachment->type) ||
                !(p.availableCapacity() >= o.item->weightPerUnit()))
                continue;
            list.push_back(o.row);
            handOut(p, *o.item);
        }
        fill = std::size_t(Character::maxAttachments);
        for (const auto& p : People)
            for (const auto& slot : p->attachments) fill = std::min(fill, slot.size());
        if (fill >= std::size_t(Character::maxAttachments)) break;
    }
}

void Caravan::distributeAmmo() {
    for (const auto& p : People)
        if (armed(*p)) unequipCategory(*p, 3);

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
        for (int s = 0; s < 2; ++s) {
            const int row = p->weapons[std::size_t(s)];
            const WeaponData* w = row > 0 ? WeaponsData::Weapons[row] : nullptr;
            const int kind = kindCategory(w);
            if (kind < 2 || kind > 5) continue;
            const bool grenade = kind == 5;
            const Key key{grenade, grenade ? row : w->ammo};
            const double relPart = basicLoad(*w) * p->maxAP();
            totals[key] += relPart;
            shares.push_back({p.get(), s, grenade, key, relPart});
        }
    }
    std::map<Key, Pool> pools;
    for (const auto& stack : Cargo) {
        const double units = std::floor(freeUnits(*stack));
        if (!(units > 0)) continue;
        std::optional<Key> key;
        if (stack->category() == 3) {
            if (const AmmoData* a = WeaponsData::Ammo[stack->subCategory()]) key = Key{false, a->type};
        } else if (stack->category() == 2 && kindCategory(WeaponsData::Weapons[stack->subCategory()]) == 5) {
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
        const bool allServed = std::all_of(shares.begin(), shares.end(),
                                           [](const AmmoShare& a) { return a.ammoReceived >= a.desiredAmount; });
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
            auto unit = std::find_if(pool->second.stacks.begin(), pool->second.stacks.end(), [&](const PoolStack& ps) {
                return ps.units > 0 && ps.cargoRef->weightPerUnit() <= owner.availableCapacity() &&
                       freeUnits(*ps.cargoRef) >= 1;
            });
            if (unit == pool->second.stacks.end()) {
                it = shares.erase(it);
                continue;
            }
            handOut(owner, *unit->cargoRef);
            --unit->units;
            --pool->second.units;
            if (it->grenade) ++owner.grenadeAmounts[std::size_t(it->slot)];
            ++it->ammoReceived;
            ++it;
        }
    }

    if (!GD || !GD->distributeBatteries) return;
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
        int index;
    };
    std::vector<BatteryNeed> needs;
    for (const auto& p : People) {
        const double price = p->price();
        for (int s = 0; s < 2; ++s) {
            const auto& list = p->attachments[std::size_t(s)];
            for (std::size_t i = 0; i < list.size(); ++i) {
                const AttachmentData* a = list[i] > 0 ? WeaponsData::Attachments[list[i]] : nullptr;
                if (a && a->batteries > 0) needs.push_back({p.get(), a->batteries, price, s * 2 + int(i)});
            }
        }
    }
    std::stable_sort(needs.begin(), needs.end(), [](const BatteryNeed& a, const BatteryNeed& b) {
        // Unpriced people last; the comparison must stay a strict order for the sort.
        const bool na = std::isnan(a.score), nb = std::isnan(b.score);
        if (na != nb) return nb;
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
        if (left < need.amount) continue;
        handOut(*need.person, *stack, need.amount);
        left -= need.amount;
    }
}

void Caravan::distributeArmor() {
    for (const auto& p : People) {
        if (!armed(*p)) continue;
        p->Jacket = 0;
        p->Headgear = 0;
        unequipCategory(*p, 5);
    }
    struct ArmorPiece {
        Item* itemRef;
        const ArmorType* row;
        double armor;
    };
    std::vector<ArmorPiece> pieces;
    for (const auto& stack : Cargo) {
        if (stack->category() != 5) continue;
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
    for (const auto& p : People)
        if (armed(*p)) candidates.push_back({p.get(), p->AP * std::sqrt(p->generalBattleExperience) / (100 * p->HP())});
    const auto byNeed = [](const ArmorCandidate& c) { return c.need; };
    sortHighestFirst(candidates, byNeed);

    auto wear = [](Character& p, const ArmorPiece& piece) {
        handOut(p, *piece.itemRef);
        if (piece.row->type == 1) p.Jacket = piece.itemRef->subCategory();
        else p.Headgear = piece.itemRef->subCategory();
    };
    for (ArmorCandidate& c : candidates) {
        if (pieces.empty()) break;
        const ArmorPiece piece = pieces.front();
        if (!(piece.itemRef->weightPerUnit() <= c.person->availableCapacity())) continue;
        pieces.erase(pieces.begin());
        wear(*c.person, piece);
        c.need -= piece.armor;
    }
    if (pieces.empty()) return;
    sortHighestFirst(candidates, byNeed);
    for (const ArmorCandidate& c : candidates) {
        if (pieces.empty()) break;
        Character& p = *c.person;
        if (p.Jacket != 0 && p.Headgear != 0) continue;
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
    return std::any_of(Transport.begin(), Transport.end(),
                       [](const auto& u) { return u->category() == 2 && !u->passengerIn && !u->attachedTo; });
}

void Caravan::distributeTransport(bool unhookAll, bool skipUpdate) {
    std::vector<TransportUnit*> pullers, carts;
    for (const auto& u : Transport) {
        if (unhookAll) {
            u->cart = nullptr;
            u->attachedTo = nullptr;
        }
        if (u->cart || u->attachedTo || u->passengerIn) continue;
        if (u->category() == 1 && u->canDragCarts()) pullers.push_back(u.get());
        else if (u->category() == 2) carts.push_back(u.get());
    }
    sortHighestFirst(pullers, [](const TransportUnit* u) { return u->capacity(); });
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
        if (animal->capacity() * cart->multiplication() - cart->weight > 0) {
            animal->cart = cart;
            cart->attachedTo = animal;
            ++next;
        }
    }
    if (!skipUpdate) update();
}

} // namespace q2
