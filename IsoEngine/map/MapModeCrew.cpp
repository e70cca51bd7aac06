/*
 * Handles pay, dismissal and the removal of whole caravans. A caravan is known in several places
 * at once: the list in GD, its row of betweenCaravans, the map square, and plain pointers in other
 * caravans. destroyCaravan clears them in that order, because forgetCaravan pairs rows with
 * caravans by index and needs the list and the rows shortened together first.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Data/Categories.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"

namespace q2 {

namespace {

constexpr double week = 604800; // game seconds

Town* townStoodOver(const GameData* game, const Caravan& caravan) {
    const double n = caravan.overTown;
    // NaN fails the first test, and a fraction or a number past the list gives null as well, so
    // the cast below gets a whole number in range.
    if (!game || !(n >= 0) || n >= double(game->Towns.size()) || n != std::floor(n)) return nullptr;
    return game->Towns[std::size_t(n)].get();
}

// Other categories, including those already leaving, stay as they are.
int leavingCategory(int category) {
    switch (category) {
    case PersonCategory::volunteer: return PersonCategory::leavingVolunteer;
    case PersonCategory::mercenary: return PersonCategory::leavingMercenary;
    case PersonCategory::prisoner: return PersonCategory::leavingPrisoner;
    case PersonCategory::slave: return PersonCategory::leavingSlave;
    default: return category;
    }
}

// A grid cell number that fits an int; NaN (never entered) does not.
bool cellNumber(double n) { return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max(); }

// Drops every plain pointer other caravans hold to the caravan, with the distance kept
// beside each nearby entry. Rows line up with Caravans as it stands now.
void forgetCaravan(std::vector<std::shared_ptr<Caravan>>& caravans, std::vector<std::vector<double>>& distances,
                   Caravan* gone) {
    for (std::size_t i = 0; i < caravans.size(); ++i) {
        Caravan* other = caravans[i].get();
        if (!other) continue;
        auto& nearby = other->nearbyCaravans;
        // Backwards, so that an erase does not shift entries still to be visited; j names the same
        // neighbour in both lists.
        for (std::size_t j = nearby.size(); j-- > 0;) {
            if (nearby[j] != gone) continue;
            nearby.erase(nearby.begin() + std::ptrdiff_t(j));
            if (i < distances.size() && j < distances[i].size())
                distances[i].erase(distances[i].begin() + std::ptrdiff_t(j));
        }
        std::erase(other->recentlyInteractedCaravans, gone);
    }
}

} // namespace

void MapMode::payMercenary(Character& person, Caravan& caravan) {
    // The pay day moves on even when nothing is paid.
    person.payDay += week;
    // An unset, endless or negative salary, or a caravan in debt, pays nothing.
    double paid = std::isfinite(person.salary) ? std::min(person.salary, caravan.money) : 0;
    if (!(paid > 0)) paid = 0;
    caravan.money -= paid;
    // Measured on what was paid, not on the salary agreed: salary 100, money 40 and minSalary 36
    // pay 40 and raise morale by 2.
    if (paid > person.minSalary) person.setMorale(person.morale() + std::sqrt(paid - person.minSalary));
}

void MapMode::dismissPerson(std::shared_ptr<Character> person, Caravan& caravan) {
    if (!person || std::find(caravan.People.begin(), caravan.People.end(), person) == caravan.People.end()) return;
    person->salary = person->minSalary;
    // Over a town the person leaves at once, and only a mercenary joins the town's people.
    // Elsewhere the person stays in the caravan under a leaving category.
    if (Town* town = townStoodOver(GD, caravan)) {
        if (person->category == PersonCategory::mercenary) town->people.push_back(person);
        caravan.removePerson(person.get());
        return;
    }
    person->category = leavingCategory(person->category);
}

// Taken by value, so the caravan lives on after its list entry is erased.
void MapMode::destroyCaravan(std::shared_ptr<Caravan> caravan) {
    if (!caravan) return;
    caravan->destroy();
    if (GD) {
        auto& caravans = GD->Caravans;
        const auto listed = std::find(caravans.begin(), caravans.end(), caravan);
        if (listed != caravans.end()) {
            const auto index = std::size_t(listed - caravans.begin());
            caravans.erase(listed);
            if (index < betweenCaravans.size()) betweenCaravans.erase(betweenCaravans.begin() + std::ptrdiff_t(index));
        }
        if (cellNumber(caravan->squareX) && cellNumber(caravan->squareY))
            GD->setSquareValue(int(caravan->squareX), int(caravan->squareY), "removecaravan", caravan);
        forgetCaravan(caravans, betweenCaravans, caravan.get());
    }
    // Its own lists point at others, who may go before it does.
    caravan->nearbyCaravans.clear();
    caravan->recentlyInteractedCaravans.clear();
}

} // namespace q2
