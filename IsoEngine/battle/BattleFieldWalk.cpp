/*
 * Advances the characters' animations frame by frame and carries out what belongs to certain
 * frames: a step's cost, a blow, a death. EF reaches characterStep for each character, which moves
 * the frame on, takes over a pose left by requestPose and hands over to the handler for that
 * animationPhase. The person's animationPhase is separate from the field's phase, which tells
 * whether the actor may be given orders (1) or is busy. A walk keeps two records of who stands
 * where, the ASMap cell and CharactersMap; beginWalk clears both and endWalk sets both.
 */
#include <cmath>
#include <string>
#include <variant>

#include "Data/AnimationData.h"
#include "Data/WeaponTypes.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/BloodDrop.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"

namespace q2 {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int thrownCategory = 5;
constexpr std::uint32_t bloodColour = 0x660000;

// group is a variant; a group held as something other than an int is not the player's.
bool inPlayersGroup(const Character& person) {
    const int* group = std::get_if<int>(&person.group);
    return group && *group == 0;
}

} // namespace

// The pose waits until the person's next characterStep, where it overrides the frame just counted.
// A second request before then replaces the first.
void BattleField::requestPose(Character& person, double phase, double frame) {
    auto pose = std::make_shared<Character::PhaseAndFrame>();
    pose->phase = phase;
    pose->frame = frame;
    person.applyPhaseAndFrame = pose;
}

// Gives 0 for an animation without frames, which makes characterStep hold the person at its first
// frame.
int BattleField::animationLength(int animationType, int phase) {
    const auto* frames = AnimationData::phaseFrames(animationType, phase);
    return frames ? int(frames->size()) : 0;
}

// A bad save may hold any speed; only 1 and 2 land on the square centres, and every value
// but 1 means the faster walk, as the options window reads it.
int BattleField::walkSpeed() const { return walkAnimationSpeed == 1 ? 1 : 2; }

// Needs Path filled, as targetingStep does just before the call. The first entry is the first
// square to enter, so the actor is turned to its centre.
void BattleField::beginWalk() {
    Character* a = actor();
    if (!a || Path.empty()) return;
    phase = 2;
    a->lookAt((Path.front().x + 0.5) * squareWidth, (Path.front().y + 0.5) * squareHeight);
    requestPose(*a, 1, 1);
    const int sx = int(a->squareX), sy = int(a->squareY);
    ASMap->setCell(sx, sy, 0);
    // The entry is cleared only if it is this actor's, so another person registered there is kept.
    if (ASMap->inside(sx, sy) && CharactersMap[std::size_t(sx)][std::size_t(sy)] == a)
        CharactersMap[std::size_t(sx)][std::size_t(sy)] = nullptr;
}

void BattleField::endWalk(Character& person) {
    requestPose(person, 0, 1);
    // The view follows people the player does not control; after the player's own walk it stays
    // where it is.
    if (&person == actor() && autoCenter && !person.controlled) centerViewOn(person.x, person.y);
    const int sx = int(person.squareX), sy = int(person.squareY);
    ASMap->setCell(sx, sy, 1);
    if (ASMap->inside(sx, sy)) CharactersMap[std::size_t(sx)][std::size_t(sy)] = &person;
    drawCharacterOnMiniMap(person);
    person.pickUpPos = 0;
}

// Returns false when a death has ended the battle, and EF then drops the rest of the frame.
bool BattleField::characterStep(Character& person) {
    flameSoundStep(person);
    person.currFrame += person.animationPhase == 1 ? walkSpeed() : 1;
    if (person.applyPhaseAndFrame) {
        person.animationPhase = person.applyPhaseAndFrame->phase;
        person.currFrame = person.applyPhaseAndFrame->frame;
        person.applyPhaseAndFrame.reset();
    }
    // Read after the new pose is in place, so that the length belongs to the right animation. With
    // a length of 17, frame 16 is the last and 17 goes back to 1.
    const int length = animationLength(person.currentWeaponAnimationType(), int(person.animationPhase));
    if (person.currFrame >= length) person.currFrame = 1;
    // At the faster walk frames must stay even: from 1 they would run 3, 5, 7 and miss the
    // multiples of 4 at which walkingStep pays for a step.
    if (person.animationPhase == 1 && person.currFrame == 1) person.currFrame = walkSpeed();

    bloodDropsStep(person);
    // Path belongs to the field and not to a person, so just the actor can walk along it.
    if (person.animationPhase == 1 && &person == actor()) walkingStep(person);
    else if (person.animationPhase == 2) attackingStep(person);
    else if (person.animationPhase == 3) hitReactionStep(person);
    else if (person.animationPhase == 4 && !dyingStep(person)) return false;

    // Done after the handlers, so the screen position includes this frame's movement.
    const PointRecord p = map2Screen(person.x, person.y);
    person.screenX = p.x;
    person.screenY = p.y;
    return true;
}

// With sound off the channel is passed a 0 but not stopped, so the flames can be heard again when
// sound comes back on.
void BattleField::flameSoundStep(Character& person) {
    if (!(person.burning > 0) || !person.flameSoundChannel.playing()) return;
    if (GameData::soundFXOn) applySoundTransform(person.flameSoundChannel, person.x, person.y);
    else applySoundTransform(person.flameSoundChannel, person.x, person.y, 0);
}

// The chance of a new drop in a frame grows with the bleeding: 0.05 at 1, 0.095 at 10, and it
// stays below 0.1.
void BattleField::bloodDropsStep(Character& person) {
    // Only the look: the drops fall on the ground picture and change nothing else.
    if (!person.dead && person.bleeding > 0.5 && dripRandom() < 0.1 - 1 / (person.bleeding * 20)) {
        const double r = dripRandom(), a = dripRandom() * 2 * pi;
        // Cubing crowds the drops near the body: an r of 0.5 gives 0.625, while 1 gives 5.
        const double d = r * r * r * 5;
        auto drop = std::make_shared<BloodDrop>();
        drop->x = person.x + std::sin(a) * d;
        drop->y = person.y + std::cos(a) * d;
        drop->z = 40;
        drop->xSpeed = std::sin(a) * d * 0.5;
        drop->ySpeed = std::cos(a) * d * 0.5;
        drop->container = generateBloodDrop(dripRandom());
        person.bloodDrops.push_back(drop);
    }
    auto& drops = person.bloodDrops;
    for (std::size_t i = 0; i < drops.size();) {
        BloodDrop& drop = *drops[i];
        drop.x += drop.xSpeed;
        drop.y += drop.ySpeed;
        // The fall speeds up by 1 a frame. From a zSpeed of 0 a drop at height 40 lands in the
        // ninth frame, as 1 to 9 add up to 45.
        drop.zSpeed += 1;
        drop.z -= drop.zSpeed;
        if (drop.z <= 0) {
            stainGround(drop.x, drop.y);
            // i stays put, because the next drop has moved into this place.
            drops.erase(drops.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

// Stamps 3 by 3 pixels, strongest in the middle. Stains add up where drops fall on the same spot.
void BattleField::stainGround(double x, double y) {
    const PointRecord p = map2Screen(x, y);
    const double px0 = p.x - leftViewLimit, py0 = p.y - topViewLimit;
    if (!(px0 == px0) || !(py0 == py0)) return; // before the view limits exist
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const double px = px0 + dx, py = py0 + dy;
            // Tested before the casts, which would turn -0.5 into 0 and put the pixel on the first
            // canvas.
            if (px < 0 || py < 0) continue;
            // The ground is split into canvases of 1000 by 1000: a px of 2345 is column 345 of
            // canvas 2. Each pixel finds its own canvas, so a stain can cross a border.
            rt::BitmapData* canvas = bloodCanvas(int(px / 1000), int(py / 1000));
            if (!canvas) continue;
            const int cx = int(std::fmod(px, 1000)), cy = int(std::fmod(py, 1000));
            const int grow = dx == 0 && dy == 0 ? 20 : dx == 0 || dy == 0 ? 10 : 5;
            const std::uint32_t old = canvas->getPixel32(cx, cy);
            // Capped because a sum over 255 would spill out of the top byte; the thirteenth drop
            // on a bare pixel would make 260.
            const std::uint32_t alpha = std::min<std::uint32_t>((old >> 24) + std::uint32_t(grow), 255);
            canvas->setPixel32(cx, cy, (alpha << 24) | bloodColour);
            canvas->changed();
        }
}

void BattleField::walkingStep(Character& person) {
    const int speed = walkSpeed();
    // The old square is wiped from the minimap before the move changes squareX and squareY.
    if (ASMap->inside(int(person.squareX), int(person.squareY)))
        setMiniMapPixel(int(person.squareX), int(person.squareY), 0x00000000);
    const int d = int(person.direction);
    if (d >= 0 && d < 4) {
        // Both speeds cover 32 units between payments: four frames of 8, or two frames of 16.
        person.x += speed * 8 * directions[std::size_t(d)].x;
        person.y += speed * 8 * directions[std::size_t(d)].y;
    }
    person.squareX = std::floor(person.x / squareWidth);
    person.squareY = std::floor(person.y / squareHeight);
    drawCharacterOnMiniMap(person);

    const int frame = int(person.currFrame);
    if (GameData::soundFXOn && frame % 4 == 2)
        playSoundAt("SFXFootstep" + std::to_string(int(MathFunctions::random(1, 8))), person.x, person.y, 0.7);
    // What follows happens once per step, at the frames divisible by 4.
    if (frame % 4 != 0) return;
    const double cost = walkCost(person);
    if (person.AP >= cost) {
        person.reduceAP(cost);
        // An entry's direction tells how to leave its square; 4 or more marks the last square,
        // where the walk ends.
        if (!Path.empty() && Path.front().direction < 4) {
            person.direction = Path.front().direction;
            Path.erase(Path.begin());
        } else {
            endWalk(person);
            // Phase 0 is the one nextTurn sets at the start of a turn, and it is left as it is.
            if (phase != 0) phase = 1;
        }
    } else {
        endWalk(person);
        if (phase != 0) phase = 1;
    }
    // setEndOfTurn leaves a mark for endTurnIfFlagged, which EF calls last, so the rest of the
    // frame still runs for this actor.
    if (person.AP <= 0) setEndOfTurn();
    else updateInterface();
}

void BattleField::attackingStep(Character& person) {
    const WeaponData& weapon = attackWeapon(person);
    const WeaponType& kind = attackWeaponType(person);
    const int frame = int(person.currFrame);
    if (GameData::soundFXOn) {
        const char* swing = nullptr;
        if (kind.category == 0 && frame == 5) swing = "SFXPunchSwoosh";
        else if (kind.category == 1 && weapon.type == 1 && frame == 3) swing = "SFXKnifeSwoosh";
        else if (kind.category == 1 && weapon.type == 20 && frame == 5) swing = "SFXSwordSwoosh";
        else if (kind.category == 1 && weapon.type > 1 && weapon.type != 20 && frame == 5) swing = "SFXMeleeSwoosh";
        if (swing) playSoundAt(swing, person.x, person.y);
    }
    const int type = person.currentWeaponAnimationType();
    const bool thrown = kind.category == thrownCategory;
    // Frames advance by one here, so a single run of the animation strikes once.
    if (frame == AnimationData::HitFrames(type)) {
        Attack(person);
        if (thrown) {
            const std::size_t slot = std::size_t(person.currSlot == 1 ? 1 : 0);
            // The slot's count and the carried item are lowered together, so the two stay in step.
            person.grenadeAmounts[slot] -= 1;
            if (const auto item = Item::itemNumFromCatSubCat(ItemCategory::weapon, person.weapons[slot]))
                person.reduceItemFromEquipment(*item, 1, true);
            updateInterface();
            // After the actor's last grenade phase 4 is set, and the check further down keeps it
            // from being turned back to 1.
            if (person.grenadeAmounts[slot] <= 0 && &person == actor()) phase = 4;
        }
    }
    // length - 1 is the highest frame a handler sees, as characterStep wraps before calling it.
    if (frame < animationLength(type, 2) - 1) return;
    // A burst plays the whole animation again for each further shot, and each run calls Attack
    // anew.
    if (burstCounter > 0 && person.currentAmmo()->amount() > 0) {
        burstCounter -= 1;
        requestPose(person, 2, 1);
        return;
    }
    burstCounter = 0;
    requestPose(person, 0, 1);
    if (thrown || phase == 4) return;
    if (person.AP <= 0) {
        // With shots still flying the turn waits in phase 3; stepThingsInFlight ends it when
        // moveProjectiles reports true.
        if (shotsInFlight()) phase = 3;
        else setEndOfTurn();
    } else if (phase != 0) {
        phase = 1;
    }
}

void BattleField::hitReactionStep(Character& person) {
    const int length = animationLength(person.currentWeaponAnimationType(), 3);
    if (person.currFrame < length - 1) return;
    person.animationPhase = 0;
    person.currFrame = 1;
    // Somebody else's reaction must not touch the phase or the turn, which belong to the actor.
    if (&person != actor()) return;
    if (person.AP <= 0) setEndOfTurn();
    else if (phase != 0) phase = 1;
}

bool BattleField::dyingStep(Character& person) {
    const int frame = int(person.currFrame);
    if (frame == 7 && GameData::soundFXOn) playSoundAt("SFXBodyFall", person.x, person.y);
    // Death takes effect here, part way through the fall. The squares are freed, the counts
    // updated and the battle possibly ended while the animation still has frames to go.
    if (frame == 5) {
        person.dead = true;
        const int sx = int(person.squareX), sy = int(person.squareY);
        ASMap->setCell(sx, sy, 0);
        if (ASMap->inside(sx, sy)) {
            // Cleared only if the entry is still this person's.
            if (CharactersMap[std::size_t(sx)][std::size_t(sy)] == &person)
                CharactersMap[std::size_t(sx)][std::size_t(sy)] = nullptr;
            setMiniMapPixel(sx, sy, 0x00000000);
        }
        person.flameSoundChannel.stop();
        dropWeaponOnDeath(person);
        const Character* lead = leader();
        if (inPlayersGroup(person)) {
            yourPeople -= 1;
            // The leader's death loses the battle at once, whoever else is left.
            if (&person == lead) {
                loseTheGame();
                return false;
            }
        } else if (person.band == 1) {
            allies -= 1;
        }
        if (person.band == 2 && lead && lead->HP() > 0) {
            // Counted afresh and not lowered by one, so the number cannot drift. This person is
            // already marked dead and is left out.
            enemies = 0;
            for (const auto& other : Characters)
                if (other->band == 2 && !other->dead) ++enemies;
            if (enemies == 0) {
                winTheGame();
                paused = true;
                return false;
            }
        }
        updateInterface();
        // An actor who dies in its own turn gives the turn up.
        if (&person == actor()) setEndOfTurn();
    }
    const int length = animationLength(person.currentWeaponAnimationType(), 4);
    // Holds the body in its last pose: at a length of 12, frame 11 is set to 10 and comes back as
    // 11 in the next frame, so it never wraps. The held pose has to lie past frames 5 and 7, or
    // their blocks would run again.
    if (person.currFrame >= length - 1) person.currFrame = length - 2;
    return true;
}

// Frames 1, 29, 30 and 58 are resting points. From 2 the animation runs to 9 and returns to 1,
// from 31 to 38 and returns to 30; from 10 it runs to 29 and from 39 to 58, and stays there.
void BattleField::transportStep(TransportUnit& unit) {
    const int f = int(unit.frame);
    if ((f >= 2 && f <= 8) || (f >= 10 && f <= 28) || (f >= 31 && f <= 37) || (f >= 39 && f <= 57)) unit.frame += 1;
    else if (f == 9) unit.frame = 1;
    else if (f == 38) unit.frame = 30;
    // Tested after the advance, so the sound starts once as the frame passes 22 or 52.
    if (GameData::soundFXOn && (unit.frame == 22 || unit.frame == 52)) playSoundAt("SFXAnimalDie", unit.x, unit.y, 0.5);
}

} // namespace q2
