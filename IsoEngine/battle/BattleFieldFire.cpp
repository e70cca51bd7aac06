/*
 * Works out ranged hit chances, fires the shots and flies the slower projectiles. rangedHitChance
 * measures how much of the shooter's cone of error falls on the visible part of the target and
 * leaves the best direction in aimAngle, which fireRanged then reads. Category 2 weapons strike at
 * once along a ray through fireProjectile; category 3 weapons add a Projectile that
 * moveProjectiles advances step by step. Both end in hitByProjectile, which only gathers damage
 * for damagePass to settle. Angles are in radians with x along the sine and y along the cosine, so
 * 0 points towards growing y.
 */
#include <algorithm>
#include <cmath>

#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"
#include "platform/display/Bitmap.h"
#include "platform/media/Library.h"

namespace q2 {

namespace {

constexpr double PI = 3.14159265358979323846;
using M = MathFunctions;
using Arc = BattleField::AngleInterval;

// fmod keeps the sign of its input, so negative results are lifted by a turn: -0.5 becomes about
// 5.78.
double wrap(double a) {
    a = std::fmod(a, M::dblPI);
    return a < 0 ? a + M::dblPI : a;
}

bool within(double angle, const Arc& arc) { return M::AngleFallsBetween(angle, arc.lowAngle, arc.highAngle); }

// The short arc between two angles, low first.
Arc shortArc(double low, double high) {
    // Low 2 and high 1 become {1, 2}. Low 0.2 and high 6.1 lie more than half a circle apart, so
    // they become {6.1, 0.2}, a short arc across angle 0. A low value above the high one is
    // therefore normal in these arcs.
    if ((low > high && low - high < PI) || (high > low && high - low > PI)) std::swap(low, high);
    return {low, high};
}

// Blockers that overlap in any way become one.
void mergeBlockers(std::vector<Arc>& blockers) {
    std::size_t i = 0;
    while (i < blockers.size()) {
        const Arc a = blockers[i];
        std::size_t j = 0;
        // Only the ends of j are tested against i. A blocker that wholly contains i is found when
        // its own turn as i comes.
        for (; j < blockers.size(); ++j)
            if (j != i && (within(blockers[j].lowAngle, a) || within(blockers[j].highAngle, a))) break;
        if (j == blockers.size()) {
            ++i;
            continue;
        }
        const Arc b = blockers[j];
        // Takes whichever low end lies further back and whichever high end lies further on;
        // comparing by AngleDifference keeps this right across angle 0.
        const double low = M::AngleDifference(a.lowAngle, b.lowAngle) > 0 ? a.lowAngle : b.lowAngle;
        const double high = M::AngleDifference(a.highAngle, b.highAngle) < 0 ? a.highAngle : b.highAngle;
        // The larger index goes first, since erasing the smaller one would shift it.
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
    // Arcs made by a split are appended and later tested against all blockers again. After an
    // erase k steps back, from 0 round to the largest value, and ++k brings it to the arc that
    // moved into the gap.
    for (std::size_t k = 0; k < free.size() && free.size() <= limit; ++k) {
        for (const Arc& b : blockers) {
            Arc& f = free[k];
            const bool lowIn = within(b.lowAngle, f), highIn = within(b.highAngle, f);
            // Tested before the split: a blocker that covers the whole arc removes it instead of
            // leaving two empty pieces.
            if (within(f.lowAngle, b) && within(f.highAngle, b)) {
                free.erase(free.begin() + std::ptrdiff_t(k--));
                break;
            }
            if (lowIn && highIn) {
                // Copied because the erase below invalidates the reference f. A view of 1 to 2
                // with a blocker from 1.4 to 1.6 leaves 1 to 1.4 and 1.6 to 2.
                const Arc f0 = f;
                free.erase(free.begin() + std::ptrdiff_t(k--));
                free.push_back({f0.lowAngle, b.lowAngle});
                free.push_back({b.highAngle, f0.highAngle});
                break;
            }
            // A blocker over one end trims the arc in place, and the remaining blockers are then
            // tested against the shorter arc.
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
    // A cone from 1.0 to 1.4 with a free arc from 1.1 to 1.3 gives 0.2 / 0.4 = 0.5. The half width
    // o must be above 0, which calculateMaxShotOffset ensures.
    return std::clamp(covered / (2 * o), 0.0, 1.0);
}

constexpr int boltCaliber = 4;

// Keeps a NaN table value from spreading through a whole calculation by counting it as 0.
double orZero(double v) { return std::isnan(v) ? 0 : v; }

// Where a ray from (x, y) along the angle leaves the field (width w, height h).
PointRecord borderPoint(double x, double y, double angle, double w, double h) {
    // Finds how far the ray can go before each side it heads for and keeps the shortest distance.
    // From (10, 20) at angle 0 in a 100 by 100 field, only the far y side counts: t is 80 and the
    // ray ends at (10, 100).
    const double dx = std::sin(angle), dy = std::cos(angle);
    double t = std::numeric_limits<double>::infinity();
    constexpr double tiny = 1e-12;
    if (dx > tiny) t = std::min(t, (w - x) / dx);
    if (dx < -tiny) t = std::min(t, -x / dx);
    if (dy > tiny) t = std::min(t, (h - y) / dy);
    if (dy < -tiny) t = std::min(t, -y / dy);
    if (!std::isfinite(t)) t = 0;
    return {x + t * dx, y + t * dy};
}

} // namespace

void BattleField::fireSound(const std::string& sound, double x, double y, double volume) {
    if (GameData::soundFXOn) playSoundAt(sound, x, y, volume);
}

// Gives half the width of the cone a shot may stray in, which is 10 / precision: a precision of 50
// gives 0.2 radians either way. Without a weapon or mode the whole circle is used.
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

// Looks at the target's four outline points from the shooter, takes the two outermost as the edges
// of a view, subtracts what stands in between and aims at the middle of the widest gap. The chance
// is the share of the error cone that falls on all gaps together. Returns nothing when the target
// can't be seen at all.
std::optional<BattleField::AimResult> BattleField::aimRanged(Character& shooter, Character& target,
                                                             std::optional<double> fromSquareX,
                                                             std::optional<double> fromSquareY) const {
    PointRecord O{shooter.x, shooter.y};
    // Square numbers stand for the middle of the square, which lets a shot be judged from a place
    // the shooter isn't standing on.
    if (fromSquareX && fromSquareY) O = {(*fromSquareX + 0.5) * squareWidth, (*fromSquareY + 0.5) * squareHeight};
    const Outline diamond = traceCharacterSegments(target);
    std::array<double, 4> angles{};
    double mean = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        angles[i] = M::CalcAngle(O.x, O.y, diamond[i].x, diamond[i].y);
        mean += angles[i] / 4;
    }
    // Catches a view across angle 0. Angles 6.2, 6.2, 0.1 and 0.1 average 3.15, about 3.05 away
    // from each of them; turning that by half a circle gives 0.008, which lies between them.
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
    // The same ordering as shortArc, but the points are swapped along with their angles so that L
    // stays with l and H with h.
    if ((l > h && l - h < PI) || (h > l && h - l > PI)) {
        std::swap(L, H);
        std::swap(l, h);
    }

    std::vector<Square> squares = lineToSquares(O.x, O.y, L.x, L.y);
    const std::vector<Square> second = lineToSquares(O.x, O.y, H.x, H.y);
    squares.insert(squares.end(), second.begin(), second.end());
    // The two sight lines share squares, above all near the shooter; dropping repeats keeps an
    // outline from being gathered for the same square twice.
    std::vector<Square> unique;
    for (const Square& s : squares)
        if (std::find(unique.begin(), unique.end(), s) == unique.end()) unique.push_back(s);

    std::vector<Arc> blockers;
    // Shooter and target are left out, since their own outlines would block the view.
    for (const Outline& outline : obstaclesFromSquares(unique, {OutlineOwner{&shooter}, OutlineOwner{&target}})) {
        for (const OutlinePoint& a : outline) {
            const OutlinePoint& b = outline[std::size_t(a.next)];
            // A single segment that cuts both edge lines hides the whole target, so no arcs are
            // needed.
            if (M::SegmentHitsSegment(a.x, a.y, b.x, b.y, O.x, O.y, L.x, L.y) &&
                M::SegmentHitsSegment(a.x, a.y, b.x, b.y, O.x, O.y, H.x, H.y))
                return std::nullopt;
            // Pieces with neither end inside the triangle of shooter and target edges are not
            // counted as blockers.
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
    // For an arc across angle 0 the plain middle points backwards: 6.1 and 0.3 give 3.2, the half
    // turn makes 6.34, and taking off a full turn leaves 0.058.
    double aim = (widest->lowAngle + widest->highAngle) / 2;
    if (std::abs(widest->highAngle - widest->lowAngle) > PI) aim += PI;
    if (aim > M::dblPI) aim -= M::dblPI;

    const double o = calculateMaxShotOffset(shooter);
    std::vector<double> cones{aim};
    const std::shared_ptr<Item> ammo = shooter.currentAmmo();
    const AmmoData* ammoRow = shooter.currentAmmoData();
    const WeaponData* weapon = shooter.currentWeaponData();
    if (ammo && ammo->shotgunAmmo() && ammoRow && ammoRow->pallets > 1 && weapon) {
        // One cone per pellet, spaced evenly over the spread: 5 pellets over 0.4 radians sit at
        // -0.2, -0.1, 0, 0.1 and 0.2 from the aim. The test for more than one pellet prevents a
        // division by zero here.
        const double w = weapon->spread * (1 + shooter.attachmentsEffects().spread / 10);
        cones.clear();
        for (int p = 0; p < int(ammoRow->pallets); ++p) cones.push_back(aim - w / 2 + p * w / (ammoRow->pallets - 1));
    }
    double P = 0;
    // Builds the chance that at least one pellet hits, treating them as independent: two at 0.5
    // give 0.5 + 0.5 * 0.5 = 0.75.
    for (double c : cones) P += coveredShare(c, o, free) * (1 - P);
    return AimResult{std::clamp(P, 0.0, 1.0), aim};
}

// Besides returning the chance this sets aimAngle for the shot that follows, or NaN if the view is
// blocked. A throw, a missing weapon or a target out of range returns earlier and leaves aimAngle
// as it was. The toX and toY values enter only the range check.
double BattleField::rangedHitChance(Character& attacker, Character& target, std::optional<double> fromX,
                                    std::optional<double> fromY, std::optional<double> toX, std::optional<double> toY) {
    const double fx = fromX.value_or(attacker.squareX), fy = fromY.value_or(attacker.squareY);
    const double tx = toX.value_or(target.squareX), ty = toY.value_or(target.squareY);
    const WeaponData* weapon = attacker.currentWeaponData();
    const WeaponType* type = attacker.currentWeaponType();
    if (type && type->category == 5) return NaN; // a throw has no chance of this kind
    if (!weapon || M::CalcDistance(fx, fy, tx, ty) > weapon->range) return 0;
    const auto aim = aimRanged(attacker, target, fx, fy);
    if (!aim) {
        aimAngle = NaN;
        return 0;
    }
    aimAngle = aim->aimAngle;
    return std::min(aim->hitChance, 1.0);
}

bool BattleField::shotsInFlight() const { return !flyingProjectiles.empty(); }

// Both attacks lead to fireRanged, which tells them apart by the category of the weapon in hand.
void BattleField::fireBulletsAttack(Character& attacker) { fireRanged(attacker); }

void BattleField::launchProjectileAttack(Character& attacker) { fireRanged(attacker); }

// Fires the weapon in hand once, or as many times as its mode allows. Returning on empty ammo
// comes before the experience is granted, so an empty weapon teaches nothing.
void BattleField::fireRanged(Character& shooter) {
    const WeaponType* type = shooter.currentWeaponType();
    const WeaponData* weapon = shooter.currentWeaponData();
    if (!type || !weapon || (type->category != 2 && type->category != 3)) return;
    const std::shared_ptr<Item> ammo = shooter.currentAmmo();
    const std::shared_ptr<Item>& loaded = shooter.loadedAmmo[std::size_t(shooter.currSlot == 1 ? 1 : 0)];
    const double inHand = type->category == 2 ? ammo->amount() : loaded ? loaded->amount() : 0;
    if (!(inHand > 0)) return;

    const double modeAP = shooter.weaponModeAP();
    const std::string skill = WeaponsData::detectWeaponSkill(*weapon);
    shooter.rangedWeaponsExperience += modeAP / 5 * shooter.learningCapacity();
    shooter.addExperience(skill, modeAP / 5);
    // The AI's fallback and a shot with no computed aim go straight at the target.
    double aim = aimAngle;
    if (std::isnan(aim)) aim = theAttacked ? M::CalcAngle(shooter.x, shooter.y, theAttacked->x, theAttacked->y) : 0;
    const double o = calculateMaxShotOffset(shooter);
    // An even draw over the cone: aim 1, offset 0.2 and a draw of 0.75 give 1.1. It is drawn once,
    // so parallel shots share the direction and pellets fan out around it.
    const double angle = aim - o + rt::Random::real() * 2 * o;

    // Weapons that shoot money take it from the caravan. For others the loaded item and the
    // equipment count go down together, because useCurrentAmmo changes only the latter.
    const auto useRound = [&] {
        if (weapon->ammo == Character::moneyCaliber) {
            if (shooter.caravan) shooter.caravan->money -= 1;
        } else if (loaded) {
            loaded->setAmount(loaded->amount() - 1);
            useCurrentAmmo(shooter, 1);
        }
    };

    if (type->category == 2) {
        const WeaponMode* mode = shooter.currentWeaponMode();
        const int shots = mode && mode->parallelShots > 1 ? int(mode->parallelShots) : 1;
        for (int shot = 0; shot < shots; ++shot) {
            // Asked anew for every shot, since useRound lowers the amount and a burst must stop
            // when it runs out.
            if (!(shooter.currentAmmo()->amount() > 0)) break;
            const AmmoData* row = shooter.currentAmmoData();
            if (shooter.currentAmmo()->shotgunAmmo() && row && row->pallets > 1) {
                // The same spread as in aimRanged, so the pellets fly where the hit chance assumed
                // they would.
                const double w = orZero(weapon->spread) * (1 + shooter.attachmentsEffects().spread / 10);
                for (int p = 0; p < int(row->pallets); ++p)
                    fireProjectile(angle - w / 2 + p * w / (row->pallets - 1), "bullet");
            } else {
                fireProjectile(angle, "bullet");
            }
            useRound();
        }
        updateInterface();
        return;
    }

    const AmmoData* row = shooter.currentAmmoData();
    if (!row) return;
    Projectile p;
    // Holds the ammo's row number, which moveProjectiles uses to look up the table and to rebuild
    // the round on a hit.
    p.ammoType = ammo->subCategory();
    p.explosive = row->explosive;
    p.FF = orZero(row->FF);
    p.explosiveness = orZero(row->explosiveness);
    p.antiPersonnel = orZero(row->antiPersonnel);
    p.firedBy = &shooter;
    // Starts 21 units ahead of the shooter. The previous position is the same point, so the first
    // hit check covers just the first step.
    p.x = p.prevX = shooter.x + 21 * std::sin(angle);
    p.y = p.prevY = shooter.y + 21 * std::cos(angle);
    p.z = 40;
    p.speed = orZero(weapon->arrowSpeed);
    p.direction = angle;
    p.squareX = int(std::floor(p.x / squareWidth));
    p.squareY = int(std::floor(p.y / squareHeight));
    auto image = std::make_shared<rt::Container>(), shadow = std::make_shared<rt::Container>();
    if (row->type == boltCaliber) {
        // half the bolts are found again after the battle
        if (rt::Random::real() < 0.5) {
            // One stack per ammo type is kept; a further bolt raises its amount.
            const auto stack = std::find_if(DroppedBolts.begin(), DroppedBolts.end(),
                                            [&](const auto& b) { return b && b->type == ammo->type; });
            if (stack != DroppedBolts.end()) (*stack)->setAmount((*stack)->amount() + 1);
            else DroppedBolts.push_back(std::make_shared<Item>(ammo->type, 1));
        }
        // The flight direction is turned into screen space first, then drawn half to each side so
        // that the container's position is the middle of the bolt.
        const PointRecord v = map2Screen(10 * std::sin(angle), 10 * std::cos(angle));
        for (auto* holder : {&image, &shadow}) {
            rt::Graphics& g = (*holder)->graphics;
            g.lineStyle(1, 0x000000, holder == &shadow ? 0.5 : 1);
            g.moveTo(-v.x / 2, -v.y / 2);
            g.lineTo(v.x / 2, v.y / 2);
        }
    } else {
        if (!RocketImage) RocketImage = rt::Library::shared().pictureOrFallback("Rocket.png");
        if (!RocketShadow) RocketShadow = rt::Library::shared().pictureOrFallback("RocketShadow.png");
        // Picks one of 16 rows, an eighth of PI apart and counted down from PI: angle PI gives 0,
        // angle 0 gives 8, and three quarters of a turn gives -4, which becomes 12. Row 8 starts
        // 120 pixels down the sheet.
        int n = int(std::floor((PI - wrap(angle)) / (PI / 8) + 0.5));
        if (n < 0) n += 16;
        n %= 16;
        for (auto* holder : {&image, &shadow}) {
            const auto& sheet = holder == &image ? RocketImage : RocketShadow;
            auto tile = std::make_shared<rt::BitmapData>(15, 15, true, 0);
            tile->copyPixels(*sheet, {0, 15.0 * n, 15, 15}, {0, 0});
            auto b = std::make_shared<rt::Bitmap>(tile);
            b->x = b->y = -7.5;
            (*holder)->addChild(b);
        }
    }
    p.ownContainer = image;
    p.Shadow = shadow;
    // The projectile is moved into the list and must not be used below this line.
    flyingProjectiles.push_back(std::move(p));
    useRound();
    updateInterface();
}

// Traces a ray from the acting character to the field's border and lets the first entry from
// checkHit take the shot. A character has to be acting, as the ray, ammo and weapon all come from
// that person.
void BattleField::fireProjectile(double angle, const std::string&) {
    if (nowActing < 0 || std::size_t(nowActing) >= ActList.size() || !ActList[std::size_t(nowActing)]) return;
    Character& actor = *ActList[std::size_t(nowActing)];
    if (angle < 0) angle += M::dblPI;
    if (angle > M::dblPI) angle -= M::dblPI;
    const PointRecord end = borderPoint(actor.x, actor.y, angle, gridWidth * squareWidth, gridHeight * squareHeight);
    const auto hits = checkHit(actor.x, actor.y, end.x, end.y, {OutlineOwner{&actor}});
    if (hits.empty()) return;
    const SegmentHit& hit = hits.front();
    const OutlineOwner thing = hit.segment[0].belongsTo;
    // An obstacle stops the bullet; it only notes where it was struck and starts its hit frame.
    if (thing.obstacle) {
        fireSound("SFXRicochet", hit.x, hit.y);
        thing.obstacle->hitFrame = 1;
        thing.obstacle->hitX = hit.x;
        thing.obstacle->hitY = hit.y;
        thing.obstacle->outerHit = hit.outer.value_or(false);
        return;
    }
    const AmmoData* row = actor.currentAmmoData();
    const WeaponData* weapon = actor.currentWeaponData();
    if (!row || !weapon) return;
    // Speed falls in a straight line with distance: 900 with a loss of 0.02 over 320 units keeps 1
    // - 0.02 * 10 = 0.8, so 720 arrives.
    const double v = orZero(row->muzzleVelocity) * (1 + orZero(weapon->muzzleVelocityChange)) *
                     (1 - actor.currentAmmo()->velocityLoss() * hit.distance / 32);
    hitByProjectile(thing, actor, v, angle, hit.distance);
}

// Works out what one round does and adds it to the target's lastHitDamage; health itself is not
// touched here. A flying round is passed in as ammo, while a null ammo means the round the shooter
// has in hand.
void BattleField::hitByProjectile(OutlineOwner target, Character& shooter, double velocity, double direction,
                                  double distance, const Item* ammo) {
    Character* person = target.character;
    TransportUnit* unit = target.unit;
    if (!person && !unit) return;
    const double tx = person ? person->x : unit->x, ty = person ? person->y : unit->y;
    if (person || unit->category() == 1) fireSound("SFXBulletHitsAnimal", tx, ty, 0.8);
    else fireSound("SFXBulletHitsTransport", tx, ty);

    const WeaponMode* mode = shooter.currentWeaponMode();
    const bool headShotMode = mode && mode->headShot;
    const double multiplier = mode ? mode->damageMultiplier : NaN;
    // Hit reads this flag and succesfulHeadShot when it picks injuries. The latter is set for a
    // precise hit in any mode, not just a head shot.
    itsAHeadShot = headShotMode;
    bool precise = false;
    // Only the chosen target can be hit precisely, and the odds fall with the offset and distance:
    // 0.2 at 50 units gives 1 - 0.5, an even chance. A missing mode leaves the multiplier NaN,
    // which fails the test.
    if (person && person == theAttacked && multiplier > 0 &&
        rt::Random::real() < 1 - calculateMaxShotOffset(shooter) * distance / 20) {
        precise = true;
        succesfulHeadShot = true;
    }
    double armor = person ? (precise && headShotMode ? person->headArmor() : person->armor()) : unit->armor();
    const double bypass = person ? person->bypassArmor() : 0;
    if (armor > 0 && rt::Random::real() < bypass) armor = 0;

    // A bolt keeps the values of its own round, whatever its shooter holds by now.
    const std::shared_ptr<Item> loaded = ammo ? nullptr : shooter.currentAmmo();
    const Item& round = ammo ? *ammo : *loaded;
    const AmmoData* row = WeaponsData::Ammo[round.subCategory()];
    if (round.type == Character::moneyAmmoType) row = WeaponsData::Ammo[Character::moneyAmmoRow];
    const double mass = row ? row->projectileMass : NaN, piercing = row ? row->armorPiercing : NaN;
    double E = 0, D = 0;
    // No piercing or no mass would divide by zero in the armour term: such a round goes nowhere.
    if (mass > 0 && piercing > 0) {
        // Armour takes away speed, less of it when the round is heavier or pierces better. With no
        // armour nothing is absorbed, and the floor at 0 keeps a stopped round from gaining energy
        // when squared.
        const double absorbed = std::pow(armor * 50 / (piercing * std::pow(mass, 0.2)), 1 / 1.21);
        const double v = std::max(velocity - orZero(absorbed), 0.0);
        E = mass * v * v / 2000;
        // Damage rises with energy and is 0 for a stopped round. The first factor is a smooth step
        // that reaches one half at E = 100, so weak hits count for far less.
        D = (1 - 1 / (1 + std::exp(0.03 * E - 3))) * std::pow(E, 1.0 / 8) *
            (0.5 + (E / 2000) * std::exp(-E / 2000) / 2) * round.bulletDiameter() * orZero(row->softTargetDamage) * 3;
    }
    // Kept unclamped: a graze far off a large unit's centre takes damage off it.
    const double theta = M::CalcAngle(shooter.x, shooter.y, tx, ty);
    // How far the line of flight passes from the target's centre. At 4 units the damage is scaled
    // by 0.6.
    const double s = distance * std::sin(std::abs(M::AngleDifference(theta, direction)));
    D *= (10 - s) / 10;
    // Hits near the centre may double: the chance is 0.37 at the very middle, 0.05 at 2 units off
    // and none from 3 on.
    if (s < 3 && rt::Random::real() < 0.01 + std::pow((3 - s) / 5, 2)) D *= 2;
    if (precise) D *= multiplier;

    if (person) {
        person->lastHitDamage += D;
        person->hitInThisTurn = true;
        // Rolled only if the person would survive the damage gathered so far. Setting damageCaused
        // makes the rolls in Hit fail afterwards.
        if (person->HP() > person->lastHitDamage && precise && headShotMode && !damageCaused && !person->eyeDamage) {
            const double e = difficulty == 1 ? 7 : 5;
            if (std::pow(rt::Random::real(), e) > 1 / std::pow(D, 0.1)) {
                person->eyeDamage = true;
                generateMessage(*person, "eye damage");
                damageCaused = true;
            }
        }
        person->hitFrom = std::make_shared<PointRecord>(PointRecord{shooter.x, shooter.y});
        person->hitByFlame = false;
        // Diameter 9 at energy 500 adds 0.9, or 1.8 at difficulty 2; energy above 2000 adds
        // nothing more.
        const double bleed = round.bulletDiameter() * std::min(E, 2000.0) / 5000;
        person->bleeding += difficulty == 2 ? 2 * bleed : bleed;
    } else {
        unit->lastHitDamage += D;
        unit->hitInThisTurn = true;
    }
}

// Moves each projectile one step, then settles hits, landings and leaving the field. Returns true
// if one of these happened in phase 3, which tells the caller that the turn may end.
bool BattleField::moveProjectiles() {
    bool endTurn = false;
    const double W = gridWidth * squareWidth, H = gridHeight * squareHeight;
    // The index advances only when the projectile stays, because an erase brings the next one into
    // its place.
    for (std::size_t i = 0; i < flyingProjectiles.size();) {
        Projectile& p = flyingProjectiles[i];
        p.x += p.speed * std::sin(p.direction);
        p.y += p.speed * std::cos(p.direction);
        // From a height of 40 this allows 80 steps before the projectile reaches the ground.
        p.z -= 0.5;
        std::vector<OutlineOwner> exclude;
        if (p.firedBy) exclude.push_back({p.firedBy});
        // Tests the whole stretch since the last step, so a fast projectile can't jump over
        // something thin.
        const auto hits = checkHit(p.prevX, p.prevY, p.x, p.y, exclude);
        p.prevX = p.x;
        p.prevY = p.y;
        const AmmoData* row = WeaponsData::Ammo[p.ammoType];
        const bool bolt = row && row->type == boltCaliber;
        // Erasing invalidates p and may free the image's last holder, so every call is followed at
        // once by continue.
        const auto removeIt = [&] {
            for (const auto& shown : {p.ownContainer, p.Shadow})
                if (shown && shown->parent()) shown->removeFromParent();
            flyingProjectiles.erase(flyingProjectiles.begin() + std::ptrdiff_t(i));
        };
        if (!hits.empty()) {
            const SegmentHit& hit = hits.front();
            const OutlineOwner thing = hit.segment[0].belongsTo;
            if (thing.character || thing.unit) {
                if (phase == 3) endTurn = true;
                // An explosive round does no direct damage; what it does comes from
                // createExplosion below.
                if (!p.explosive && p.firedBy) {
                    const auto round = std::make_shared<Item>(Item::itemNumFromCatSubCat(3, p.ammoType).value_or(0), 1);
                    hitByProjectile(thing, *p.firedBy, p.speed, p.direction, hit.distance, round.get());
                }
                if (bolt) fireSound("SFXCrossbowHit", p.x, p.y);
            } else if (bolt) {
                fireSound("SFXCrossbowMiss", hit.x, hit.y);
            }
        }
        if (!hits.empty() || p.z <= 0) {
            if (phase == 3) endTurn = true;
            if (p.explosive) {
                // The blast is set 10 units back along the flight, in front of what was struck;
                // without a hit it starts where the projectile landed.
                if (!hits.empty())
                    createExplosion(hits.front().x - 10 * std::sin(p.direction),
                                    hits.front().y - 10 * std::cos(p.direction), p.explosiveness, p.antiPersonnel);
                else createExplosion(p.x, p.y, p.explosiveness, p.antiPersonnel);
            }
            removeIt();
            continue;
        }
        p.squareX = int(std::floor(p.x / squareWidth));
        p.squareY = int(std::floor(p.y / squareHeight));
        const PointRecord at = map2Screen(p.x, p.y);
        if (p.ownContainer) {
            p.ownContainer->x = at.x;
            p.ownContainer->y = at.y - p.z;
            // the layers are made anew each frame
            if (Interlacing && p.ownContainer->parent() != Interlacing.get()) Interlacing->addChild(p.ownContainer);
            const double sx = at.x + (MobilePart ? MobilePart->x : 0),
                         sy = at.y - p.z + (MobilePart ? MobilePart->y : 0);
            // Hidden once it is more than 10 pixels outside the screen, measured after adding the
            // scroll of MobilePart.
            p.ownContainer->visible = sx >= -10 && sy >= -10 && sx <= screenWidth + 10 && sy <= screenHeight + 10;
        }
        if (p.Shadow) {
            p.Shadow->x = at.x;
            p.Shadow->y = at.y;
            if (Shadows && p.Shadow->parent() != Shadows.get()) Shadows->addChild(p.Shadow);
        }
        // Slows the flight for the next step, so a hit always uses the speed the projectile had
        // while covering that stretch.
        p.speed *= p.FF;
        // Leaving the field removes the projectile without a blast, even an explosive one.
        if (p.x < 0 || p.y < 0 || p.x >= W || p.y >= H) {
            if (phase == 3) endTurn = true;
            removeIt();
            continue;
        }
        ++i;
    }
    return endTurn;
}

} // namespace q2
