#include <algorithm>
#include <cmath>
#include <optional>

#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

namespace {

// The faction a number names; none for NaN (a town or caravan without a faction) or anything
// that is not a whole number in range.
std::optional<int> faction(double number) {
    if (!(number >= 0 && number < GameData::maxFactions) || number != std::floor(number)) return std::nullopt;
    return int(number);
}

bool exempted(int third, int a, int b) {
    for (const auto& row : Presets::tables().doNotAffectRelations)
        if (row.to == third && (row.from == a || row.from == b)) return true;
    return false;
}

} // namespace

void GameData::checkRevealedFactions(double a, double b) {
    const auto fa = faction(a), fb = faction(b);
    if (fa == 0 && fb) revealedFactions[*fb] = true;
    else if (fb == 0 && fa) revealedFactions[*fa] = true;
}

double GameData::getFactionRelations(double a, double b, bool noReveal) {
    if (!noReveal) checkRevealedFactions(a, b);
    const auto fa = faction(a), fb = faction(b);
    if (!fa || !fb || *fa == *fb) return 0;
    const int row = std::max(*fa, *fb), column = std::min(*fa, *fb);
    if (row >= int(factionRelations.size()) || column >= int(factionRelations[row].size())) return 0;
    return factionRelations[row][column];
}

void GameData::setFactionRelations(double a, double b, double value) {
    const auto fa = faction(a), fb = faction(b);
    if (!fa || !fb || *fa == *fb) return;
    const int row = std::max(*fa, *fb), column = std::min(*fa, *fb);
    // A faction the table does not hold yet gets its row, every other relation 0.
    if (row >= int(factionRelations.size())) factionRelations.resize(row + 1);
    auto& relations = factionRelations[row];
    if (column >= int(relations.size())) relations.resize(row, 0.0);
    relations[column] = value;
}

void GameData::affectFactionRelations(double delta, double a, double b) {
    checkRevealedFactions(a, b);
    const auto fa = faction(a), fb = faction(b);
    if (!fa || !fb || *fa == *fb) return;
    setFactionRelations(a, b, getFactionRelations(a, b, true) + delta);
    for (int f = 0; f < int(factionRelations.size()); ++f) {
        if (f == *fa || f == *fb || exempted(f, *fa, *fb)) continue;
        const double ra = getFactionRelations(a, f, true), rb = getFactionRelations(b, f, true);
        if (ra != 0) setFactionRelations(b, f, rb + delta * ra / 100);
        if (rb != 0) setFactionRelations(a, f, ra + delta * rb / 100);
    }
}

void GameData::affectSpecificReputation(int reputation, double delta) {
    if (!Story) return;
    auto [entry, added] = Story->specificReputations.emplace(reputation, delta);
    // A value that is not a number is no value either.
    if (!added) entry->second = std::isnan(entry->second) ? delta : entry->second + delta;
}

} // namespace q2
