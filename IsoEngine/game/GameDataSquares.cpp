/*
 * Keeps a sparse map of squares, keyed by x and then y, with the towns, caravans and group chances
 * on each. The setters create a square on first use, while the getters look it up without
 * inserting and fall back to one shared empty square. Outside story mode, setLocationsVisibility
 * also switches off story-only towns and hides some locations.
 */
#include <algorithm>
#include <cmath>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

namespace {

const MapSquare* findSquare(const std::map<int, std::map<int, MapSquare>>& squares, int sx, int sy) {
    const auto column = squares.find(sx);
    if (column == squares.end()) return nullptr;
    const auto cell = column->second.find(sy);
    return cell == column->second.end() ? nullptr : &cell->second;
}

// Lives as long as the program, so the getters can return references into it for squares that do
// not exist.
const MapSquare emptySquare;

} // namespace

void GameData::setSquareValue(int sx, int sy, std::string_view what, int value, double p) {
    // The square is created before the kind is checked, so an unknown word still leaves an empty
    // square behind.
    MapSquare& cell = Squares[sx][sy];
    if (what == "town") cell.Towns.push_back(value);
    else if (what == "group") cell.GroupProbabilities[value] = p;
}

void GameData::setSquareValue(int sx, int sy, std::string_view what, const std::shared_ptr<Caravan>& caravan) {
    MapSquare& cell = Squares[sx][sy];
    if (what == "addcaravan") {
        cell.Caravans.push_back(caravan);
    } else if (what == "removecaravan") {
        // Takes out the first match only; a caravan that is not listed changes nothing.
        const auto listed = std::find(cell.Caravans.begin(), cell.Caravans.end(), caravan);
        if (listed != cell.Caravans.end()) cell.Caravans.erase(listed);
    }
}

void GameData::setGroupProbabilitiesArea(int sx, int sy, int type, double intensity, int radius) {
    // A radius of 0 would make the falloff below divide 0 by 0.
    radius = std::max(radius, 1);
    for (int dx = -radius; dx <= radius; ++dx) {
        for (int dy = -radius; dy <= radius; ++dy) {
            const double d = std::sqrt(double(dx * dx + dy * dy));
            if (d > radius) continue;
            // Falls off linearly: with intensity 0.4 and radius 4 the centre gets 0.4, a square 2
            // away 0.2 and the rim 0.
            const double p = intensity * (1 - d / radius);
            const auto& chances = getSquareGroupProbabilities(sx + dx, sy + dy);
            const auto there = chances.find(type);
            // With 0.5 already there and p at 0.2, the square ends at 0.5 * 0.2 + 0.5 = 0.6.
            const double q = there == chances.end() ? 0 : there->second;
            // Two independent chances of the same group: it arises unless neither does.
            setSquareValue(sx + dx, sy + dy, "group", type, q > 0 ? (1 - q) * p + q : p);
        }
    }
}

const std::vector<int>& GameData::getSquareTowns(int sx, int sy) const {
    const MapSquare* cell = findSquare(Squares, sx, sy);
    return (cell ? *cell : emptySquare).Towns;
}

const std::map<int, double>& GameData::getSquareGroupProbabilities(int sx, int sy) const {
    const MapSquare* cell = findSquare(Squares, sx, sy);
    return (cell ? *cell : emptySquare).GroupProbabilities;
}

const std::vector<std::shared_ptr<Caravan>>& GameData::getSquareCaravans(int sx, int sy) const {
    const MapSquare* cell = findSquare(Squares, sx, sy);
    return (cell ? *cell : emptySquare).Caravans;
}

void GameData::eliminateAllRandomGroups(int type) {
    // Squares that had no entry for the type gain one of 0.
    for (auto& [sx, column] : Squares)
        for (auto& [sy, cell] : column) cell.GroupProbabilities[type] = 0;
}

void GameData::setLocationsVisibility() {
    if (storyMode) return;
    for (const auto& town : Towns) {
        if (!town) continue;
        if (town->preset().storyOnly) town->active = false;
        const auto& places = town->preset().locations;
        // Locations and preset entries are paired by index, so the loop stops at the shorter list.
        for (std::size_t i = 0; i < town->locations.size() && i < places.size(); ++i)
            if (places[i].category == 3) town->locations[i].visible = false;
    }
}

} // namespace q2
