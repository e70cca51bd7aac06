#include <algorithm>
#include <cmath>

#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"

namespace q2 {

namespace {

constexpr double PI = 3.14159265358979323846;
using M = MathFunctions;
using Arc = BattleField::AngleInterval;

double wrap(double a) {
    a = std::fmod(a, M::dblPI);
    return a < 0 ? a + M::dblPI : a;
}

bool within(double angle, const Arc& arc) { return M::AngleFallsBetween(angle, arc.lowAngle, arc.highAngle); }

// The short arc between two angles, low first.
Arc shortArc(double low, double high) {
    if ((low > high && low - high < PI) || (high > low && high - low > PI)) std::swap(low, high);
    return {low, high};
}

// Blockers that overlap in any way become one.
void mergeBlockers(std::vector<Arc>& blockers) {
    std::size_t i = 0;
    while (i < blockers.size()) {
        const Arc a = blockers[i];
        std::size_t j = 0;
        for (; j < blockers.size(); ++j)
            if (j != i && (within(blockers[j].lowAngle, a) || within(blockers[j].highAngle, a))) break;
        if (j == blockers.size()) {
            ++i;
            continue;
        }
        const Arc b = blockers[j];
        const double low = M::AngleDifference(a.lowAngle, b.lowAngle) > 0 ? a.lowAngle : b.lowAngle;
        const double high = M::AngleDifference(a.highAngle, b.highAngle) < 0 ? a.highAngle : b.highAngle;
        blockers.erase(blockers.begin() + std::ptrdiff_t(std::max(i, j)));
        blockers.erase(blockers.begin() + std::ptrdiff_t(std::min(i, j)));
        blockers.push_back({wrap(low), wrap(high)});
        // the scan goes on with the blocker that followed blocker i
        if (j < i) --i;
    }
}

// What the blockers leave of the arc the target is seen under.
std::vector<Arc> freeArcs(const Arc& view, const std::vector<Arc>& blockers) {
    std::vector<Arc> free{view};
    // Each split adds one arc; a bound keeps a degenerate layout from splitting forever.
    const std::size_t limit = 4 * blockers.size() + 8;
    for (std::size_t k = 0; k < free.size() && free.size() <= limit; ++k) {
        for (const Arc& b : blockers) {
            Arc& f = free[k];
            const bool lowIn = within(b.lowAngle, f), highIn = within(b.highAngle, f);
            if (within(f.lowAngle, b) && within(f.highAngle, b)) {
                free.erase(free.begin() + std::ptrdiff_t(k--));
                break;
            }
            if (lowIn && highIn) {
                const Arc f0 = f;
                free.erase(free.begin() + std::ptrdiff_t(k--));
                free.push_back({f0.lowAngle, b.lowAngle});
                free.push_back({b.highAngle, f0.highAngle});
                break;
            }
            if (lowIn) f.highAngle = b.lowAngle;
            else if (highIn) f.lowAngle = b.highAngle;
        }
    }
    return free;
}

// The share of the cone [centre - o, centre + o] that the free arcs cover, measured on the
// unwrapped line: the arcs' own widths are short, the cone may be as wide as the circle.
// (Summing wrapped angle differences would turn a cone past half a circle negative.)
double coveredShare(double centre, double o, const std::vector<Arc>& free) {
    const double c0 = centre - o, c1 = centre + o;
    double covered = 0;
    for (const Arc& f : free) {
        const double width = M::AngleDifference(f.lowAngle, f.highAngle);
        if (!(width > 0)) continue;
        // every copy of the arc a whole turn apart that may meet the cone
        const double start = f.lowAngle + M::dblPI * std::floor((c0 - f.lowAngle) / M::dblPI);
        for (int turn = -1; turn <= 2; ++turn) {
            const double s = start + M::dblPI * turn;
            covered += std::max(0.0, std::min(c1, s + width) - std::max(c0, s));
        }
    }
    return std::clamp(covered / (2 * o), 0.0, 1.0);
}

} // namespace

double BattleField::calculateMaxShotOffset(Character& shooter) const {
    const WeaponData* weapon = shooter.currentWeaponData();
    const WeaponMode* mode = shooter.currentWeaponMode();
    if (!weapon || !mode) return PI;
    const double skill = shooter.getSkill(WeaponsData::detectWeaponSkill(*weapon) + "Skill");
    const double precision = skill * mode->accuracy * weapon->accuracy * (1 + shooter.attachmentsEffects().accuracy);
    const double offset = 1 / (precision / 10);
    // No skill, no accuracy or a crippling attachment sum would make the cone unbounded (or
    // turn it inside out): such a shooter sprays over the whole circle.
    return offset > 0 && offset < PI ? offset : PI;
}

std::optional<BattleField::AimResult> BattleField::aimRanged(Character& shooter, Character& target,
                                                             std::optional<double> fromSquareX,
                                                             std::optional<double> fromSquareY) const {
    PointRecord O{shooter.x, shooter.y};
    if (fromSquareX && fromSquareY) O = {(*fromSquareX + 0.5) * squareWidth, (*fromSquareY + 0.5) * squareHeight};
    const Outline diamond = traceCharacterSegments(target);
    std::array<double, 4> angles{};
    double mean = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        angles[i] = M::CalcAngle(O.x, O.y, diamond[i].x, diamond[i].y);
        mean += angles[i] / 4;
    }
    double spread = 0;
    for (double a : angles) spread += std::abs(M::AngleDifference(mean, a)) / 4;
    // seen across angle 0 the plain mean points away from the target
    if (spread > PI / 2) mean = mean - PI < 0 ? mean + PI : mean - PI;
    std::size_t hi = 0, lo = 0;
    for (std::size_t i = 1; i < 4; ++i) {
        if (M::AngleDifference(mean, angles[i]) > M::AngleDifference(mean, angles[hi])) hi = i;
        if (M::AngleDifference(mean, angles[i]) < M::AngleDifference(mean, angles[lo])) lo = i;
    }
    PointRecord L{diamond[lo].x, diamond[lo].y}, H{diamond[hi].x, diamond[hi].y};
    double l = angles[lo], h = angles[hi];
    if ((l > h && l - h < PI) || (h > l && h - l > PI)) {
        std::swap(L, H);
        std::swap(l, h);
    }

    std::vector<Square> squares = lineToSquares(O.x, O.y, L.x, L.y);
    const std::vector<Square> second = lineToSquares(O.x, O.y, H.x, H.y);
    squares.insert(squares.end(), second.begin(), second.end());
    std::vector<Square> unique;
    for (const Square& s : squares)
        if (std::find(unique.begin(), unique.end(), s) == unique.end()) unique.push_back(s);

    std::vector<Arc> blockers;
    for (const Outline& outline : obstaclesFromSquares(unique, {OutlineOwner{&shooter}, OutlineOwner{&target}})) {
        for (const OutlinePoint& a : outline) {
            const OutlinePoint& b = outline[std::size_t(a.next)];
            if (M::SegmentHitsSegment(a.x, a.y, b.x, b.y, O.x, O.y, L.x, L.y) &&
                M::SegmentHitsSegment(a.x, a.y, b.x, b.y, O.x, O.y, H.x, H.y))
                return std::nullopt;
            if (!M::PointInTriangle(a, O, L, H) && !M::PointInTriangle(b, O, L, H)) continue;
            blockers.push_back(shortArc(M::CalcAngle(O.x, O.y, a.x, a.y), M::CalcAngle(O.x, O.y, b.x, b.y)));
        }
    }
    mergeBlockers(blockers);
    const std::vector<Arc> free = freeArcs({l, h}, blockers);
    if (free.empty()) return std::nullopt;

    const Arc* widest = &free.front();
    for (const Arc& f : free)
        if (M::AngleDifference(f.lowAngle, f.highAngle) > M::AngleDifference(widest->lowAngle, widest->highAngle))
            widest = &f;
    double aim = (widest->lowAngle + widest->highAngle) / 2;
    if (std::abs(widest->highAngle - widest->lowAngle) > PI) aim += PI;
    if (aim > M::dblPI) aim -= M::dblPI;

    const double o = calculateMaxShotOffset(shooter);
    std::vector<double> cones{aim};
    const std::shared_ptr<Item> ammo = shooter.currentAmmo();
    const AmmoData* ammoRow = shooter.currentAmmoData();
    const WeaponData* weapon = shooter.currentWeaponData();
    if (ammo && ammo->shotgunAmmo() && ammoRow && ammoRow->pallets > 1 && weapon) {
        const double w = weapon->spread * (1 + shooter.attachmentsEffects().spread / 10);
        cones.clear();
        for (int p = 0; p < int(ammoRow->pallets); ++p) cones.push_back(aim - w / 2 + p * w / (ammoRow->pallets - 1));
    }
    double P = 0;
    for (double c : cones) P += coveredShare(c, o, free) * (1 - P);
    return AimResult{std::clamp(P, 0.0, 1.0), aim};
}

double BattleField::rangedHitChance(Character& attacker, Character& target, std::optional<double> fromX,
                                    std::optional<double> fromY, std::optional<double> toX, std::optional<double> toY) {
    const double fx = fromX.value_or(attacker.squareX), fy = fromY.value_or(attacker.squareY);
    const double tx = toX.value_or(target.squareX), ty = toY.value_or(target.squareY);
    const WeaponData* weapon = attacker.currentWeaponData();
    if (!weapon || M::CalcDistance(fx, fy, tx, ty) > weapon->range) return 0;
    const auto aim = aimRanged(attacker, target, fx, fy);
    if (!aim) {
        aimAngle = NaN;
        return 0;
    }
    aimAngle = aim->aimAngle;
    return std::min(aim->hitChance, 1.0);
}

} // namespace q2
