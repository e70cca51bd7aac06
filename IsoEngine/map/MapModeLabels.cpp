/*
 * Decides which towns and caravans the player can see on the map, what their labels reveal, and
 * when past contacts are forgotten. discoverTowns hides the town and caravan symbols and shows the
 * noticed towns; visibility then shows the noticed caravans and sets their texts, so it has to run
 * after discoverTowns. placeSymbolsAndRelease moves only symbols that are visible by then. The
 * distance tables run parallel to the nearby lists: entry j of a row belongs to entry j of that
 * caravan's list.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/map/StoryTriggers.h"
#include "platform/display/Container.h"
#include "platform/text/TextUtil.h"

namespace q2 {

using storytriggers::townAt;

namespace {

// Times the player's sight: how near a group must come to be named and counted.
constexpr double nameRange = 140, exactCountRange = 100, countRangeRange = 150, roughCountRange = 190;
constexpr int unknownName = 771, manyMen = 774, severalMen = 775, fewMen = 776, unknownCount = 777;
// A higher phase means a closer count; headCount tests from the highest down, so a phase can rise
// but does not fall there.
constexpr int exactCount = 3, countRange = 2, roughCount = 1;
constexpr double releaseContact = 16, releaseTown = 25;
constexpr double routeFaction = 23; // the traders' league the route caravans belong to

// Being identified is remembered on the caravan, so the name stays known after the group moves out
// of range. With a sight of 0.5 the name is first learned at a distance of 70.
std::string nameLabel(Caravan& c, double d, double sight, bool easy) {
    if (easy || c.identified || d <= nameRange * sight) {
        c.identified = true;
        return c.name;
    }
    return Texts::fetch(unknownName);
}

// Once counted closely, a group stays counted that closely while it stays near.
std::string headCount(Caravan& c, double d, double sight, bool easy) {
    const double n = double(c.People.size());
    if (easy || c.menCountPhase == exactCount || d <= exactCountRange * sight) {
        c.menCountPhase = exactCount;
        return MapMode::manOrMen(n);
    }
    if (c.menCountPhase == countRange || d <= countRangeRange * sight) {
        c.menCountPhase = countRange;
        // The range is a band of three with the true number inside: 7 people give low 6 and the
        // label 6-9. For 1 or 2 people low is 0, so the lower end is raised to 1 and the label
        // reads 1-3.
        const double low = std::floor(n / 3) * 3;
        return rt::numberToString(std::max(low, 1.0)) + "-" + MapMode::manOrMen(low + 3);
    }
    if (c.menCountPhase == roughCount || d <= roughCountRange * sight) {
        c.menCountPhase = roughCount;
        return Texts::fetch(n > 12 ? manyMen : n > 6 ? severalMen : fewMen);
    }
    return Texts::fetch(unknownCount);
}

// A value that is not found gives the list's size, which released tests for.
template <class List, class T>
std::size_t indexIn(const List& list, const T& value) {
    return std::size_t(std::find(list.begin(), list.end(), value) - list.begin());
}

// An entry is released when it left the nearby cells, or was measured beyond the radius;
// one that is nearby but was not measured stays.
template <class List, class T>
bool released(const List& nearby, const std::vector<double>* distances, const T& entry, double radius) {
    const std::size_t j = indexIn(nearby, entry);
    if (j >= nearby.size()) return true;
    return distances && j < distances->size() && (*distances)[j] > radius;
}

// The pointer leads into the table itself, so it holds only until the table changes. A null result
// means no distances were measured for that caravan.
const std::vector<double>* rowOf(const std::vector<std::vector<double>>& table, std::size_t i) {
    return i < table.size() ? &table[i] : nullptr;
}

constexpr double ringClearance = 14 + 2; // the compass ring's radius and a little air

// A town's name stands under its symbol unless it would cross the compass ring round the
// caravan; then it stands over the symbol, where the ring cannot be as well.
void keepNameOffRing(EngineText& label, double symbolX, double symbolY) {
    const rt::Rect ink = label.inkBounds();
    const double flip = 2 * MapMode::townLabelDrop;
    // Works out the position under the symbol whatever the last call chose: ink centred above the
    // symbol means the label is flipped now, so the flip is added back. Repeated calls therefore
    // do not push the label further and further.
    const double below = label.y + (label.y + ink.y + ink.height / 2 < 0 ? flip : 0);
    auto crossesRing = [&](double y) {
        const double left = symbolX + label.x + ink.x, top = symbolY + y + ink.y;
        return left < MapMode::centreX + ringClearance && left + ink.width > MapMode::centreX - ringClearance &&
               top < MapMode::centreY + ringClearance && top + ink.height > MapMode::centreY - ringClearance;
    };
    // The name moves up only if that clears the ring; when both places cross it, the name stays
    // below.
    label.y = crossesRing(below) && !crossesRing(below - flip) ? below - flip : below;
}

} // namespace

void MapMode::discoverTowns() {
    for (const auto& [number, symbol] : townSymbols)
        if (symbol) symbol->visible = false;
    // The towns are already hidden at this point, so without a player caravan none stays visible.
    if (!GD || GD->Caravans.empty() || !GD->Caravans.front()) return;
    for (const auto& c : GD->Caravans)
        if (c && c->mapSymbol) c->mapSymbol->visible = false;
    const Caravan& you = *GD->Caravans.front();
    const std::vector<double>* distances = rowOf(caravansToTowns, 0);
    if (!distances) return;
    const double sight = you.sight();
    for (std::size_t j = 0; j < you.nearbyTowns.size() && j < distances->size(); ++j) {
        const int t = you.nearbyTowns[j];
        Town* town = townAt(*GD, t);
        // Written as a negated comparison so that a NaN distance counts as out of sight.
        if (!town || !town->active || !((*distances)[j] <= town->noticeability() * sight)) continue;
        // Discovery outlasts sight: the symbol is hidden again at the next call, but this flag is
        // not cleared here.
        town->discovered = true;
        const auto symbol = townSymbols.find(t);
        if (symbol == townSymbols.end() || !symbol->second) continue;
        symbol->second->visible = true;
        // Town symbols are placed relative to the player, who stands at the centre: a town 30 to
        // the right of the caravan lands at centreX + 30.
        symbol->second->x = town->x() - you.x + centreX;
        symbol->second->y = town->y() - you.y + centreY;
        if (const auto label = townNameTexts.find(t); label != townNameTexts.end() && label->second)
            keepNameOffRing(*label->second, symbol->second->x, symbol->second->y);
    }
}

void MapMode::visibility(std::size_t i) {
    // Only the player's row, index 0, decides what is shown; calls for other caravans do nothing.
    if (!GD || i != 0 || GD->Caravans.empty() || !GD->Caravans.front()) return;
    const std::vector<double>* distances = rowOf(betweenCaravans, 0);
    if (!distances) return;
    const Caravan& you = *GD->Caravans.front();
    const double sight = you.sight();
    const bool easy = GD->difficulty == 1;
    for (std::size_t j = 0; j < you.nearbyCaravans.size() && j < distances->size(); ++j) {
        Caravan& c = *you.nearbyCaravans[j];
        const double d = (*distances)[j];
        if (!c.mapSymbol || !(d <= c.noticeability() * sight)) continue;
        c.mapSymbol->visible = true;
        // Noticing one route caravan is enough to reveal its faction, even if its name is still
        // unknown.
        if (c.category == CaravanCategory::route) GD->revealedFactions[int(routeFaction)] = true;
        if (c.mapSymbolText1) c.mapSymbolText1->setText(nameLabel(c, d, sight, easy));
        if (c.mapSymbolText2) c.mapSymbolText2->setText("(" + headCount(c, d, sight, easy) + ")");
    }
}

void MapMode::placeSymbolsAndRelease() {
    if (!GD) return;
    for (std::size_t i = 0; i < GD->Caravans.size(); ++i) {
        if (!GD->Caravans[i] || !GD->Caravans[i]->active) continue;
        Caravan& c = *GD->Caravans[i];
        if (c.mapSymbol && c.mapSymbol->visible) {
            c.mapSymbol->x = c.x;
            c.mapSymbol->y = c.y;
            // Directions are in radians and the symbol turns in degrees. A direction that is not
            // finite leaves the last rotation in place.
            if (c.mapSymbolRotatingPart && std::isfinite(c.direction))
                c.mapSymbolRotatingPart->rotation = c.direction * MathFunctions::Rad2Deg;
        }
        const std::vector<double>* contacts = rowOf(betweenCaravans, i);
        // A contact is dropped once the two groups are more than 16 apart or no longer near each
        // other. At exactly 16 it is kept.
        std::erase_if(c.recentlyInteractedCaravans,
                      [&](Caravan* o) { return released(c.nearbyCaravans, contacts, o, releaseContact); });
        const std::vector<double>* towns = rowOf(caravansToTowns, i);
        std::erase_if(c.recentlyInteractedTowns, [&](int t) { return released(c.nearbyTowns, towns, t, releaseTown); });
    }
}

} // namespace q2
