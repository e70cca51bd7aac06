/*
 * Turns the mouse position into the order the player could give at that moment, and shows it as a
 * cursor with a caption. In each frame EF empties currCursor and cursorLines, targetingStep fills
 * them for the acting character, and showCursor then draws what it finds there, so those two
 * fields link deciding to drawing. A click is carried out inside targetingStep and used up by
 * clearing mousePressed. The result of a path search stays in ASSolution and is reused until the
 * pointer changes square or prevSolX and prevSolY are set back to NaN.
 */
#include <algorithm>
#include <cmath>

#include "Data/ItemTypes.h"
#include "Data/Texts.h"
#include "Data/WeaponTypes.h"
#include "Interface/EngineText.h"
#include "Interface/List.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/display/Filters.h"
#include "platform/display/Graphics.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

// The values index both clipNames and the cursors array, and showCursor loops over ranges of them.
// A new cursor that rides above the world must come before groundTarget, which has to stay last.
enum Cursor { none = 0, hand = 1, target = 2, feet = 3, unavailable = 4, healCursor = 5, groundTarget = 6 };

constexpr const char* clipNames[7] = {
    "", "CursorHand", "CursorTarget", "CursorFeet", "CursorUnavailable", "CursorHeal", "CursorGroundTarget"};
constexpr int thrownCategory = 5, flamethrowerCategory = 4;
constexpr double seeThrough = 0.5;
constexpr int longestWalk = 500; // squares; farther the search is not even tried

// Halves go up: 2.5 gives 3 and -2.5 gives -2.
double rounded(double v) { return std::floor(v + 0.5); }
std::string whole(double v) { return MathFunctions::NumberFormat(v, 0); }
// Walking costs can be fractional with a leg wound.
std::string points(double v) { return MathFunctions::NumberFormat(v, 2, true); }

void addLine(std::string& lines, const std::string& line) {
    if (!lines.empty()) lines += "\n";
    lines += line;
}

// The highest alpha of the pictures under a stage point, inside the object; hidden parts
// do not count.
int alphaUnder(const rt::DisplayObject& object, const rt::Point& stagePoint) {
    // Returning here also leaves out the children, so a hidden container hides its whole subtree
    // from the pointer.
    if (!object.visible) return 0;
    int best = 0;
    if (const auto* picture = dynamic_cast<const rt::Bitmap*>(&object); picture && picture->bitmapData) {
        // floor keeps a point just outside the picture outside: -0.4 becomes pixel -1, where a
        // plain cast would give 0 and hit the first column.
        const rt::Point p = picture->globalToLocal(stagePoint);
        const std::uint32_t argb = picture->bitmapData->getPixel32(int(std::floor(p.x)), int(std::floor(p.y)));
        // The top byte of the ARGB value is the alpha, so 0x80FF0000 gives 128. The object's own
        // alpha is not read, so a figure faded to seeThrough can still be picked.
        best = int(argb >> 24);
    }
    if (const auto* box = dynamic_cast<const rt::Container*>(&object))
        for (int i = 0; i < box->numChildren(); ++i) best = std::max(best, alphaUnder(*box->getChildAt(i), stagePoint));
    return best;
}

// Replaces whatever filters the container had instead of adding to them.
void outline(Character& person, const std::shared_ptr<rt::Filter>& glow) {
    if (!person.ownContainer || !glow) return;
    person.ownContainer->filters = {glow};
    person.ownContainer->invalidate();
}

} // namespace

// Keeps rounding from promising a certain hit or an impossible one: 0.997 shows as 99% and not
// 100%, 0.004 as "< 1%". An exact 1 still gives 100%.
std::string BattleField::hitChanceText(double c) {
    if (c >= 0.99 && c < 1) return "99%";
    if (c < 0.01) return "< 1%";
    return whole(c * 100) + "%";
}

void BattleField::targetingStep() {
    Character* a = actor();
    if (!a || !inControl()) return;
    const rt::Point pointer{mouseX(), mouseY()};
    // alphaUnder converts from stage coordinates into those of each picture, so it needs this
    // point and not the field's own.
    const rt::Point onStage = localToGlobal(pointer);
    // The world scrolls by moving MobilePart, so its position is taken off the pointer before the
    // conversion to map coordinates.
    const double offsetX = MobilePart ? MobilePart->x : 0, offsetY = MobilePart ? MobilePart->y : 0;

    if (phase == 1 && mouseOnScreen) {
        const PointRecord p = screen2Map(pointer.x - offsetX, pointer.y - offsetY);
        // floor gives -1 for a point just off the upper or left edge, which inside() then rejects;
        // truncation would count it as square 0.
        const int sx = int(std::floor(p.x / squareWidth)), sy = int(std::floor(p.y / squareHeight));
        const bool onGrid = ASMap->inside(sx, sy);
        const int category = attackWeaponType(*a).category;
        // front to back
        const std::vector<Drawable> drawn(Visible.rbegin(), Visible.rend());

        // 1. What the pointer is over.
        Character* aimed = nullptr;
        // With Shift held nothing is aimed at, so the code falls through to the walking branch
        // even in healing mode or with a thrown weapon in hand.
        if (shiftPressed) {
            for (const Drawable& d : drawn)
                if (d.ownContainer) d.ownContainer->alpha = seeThrough;
        } else if (healingMode || category != thrownCategory) {
            // Goes from the front figure backwards and stops at the first living one that suits
            // the mode. A living figure that does not suit is faded and the search goes on behind
            // it. The limit of 2 lets the pointer pass through pixels that are empty or nearly so.
            for (const Drawable& d : drawn) {
                const bool alive = (d.character && !d.character->dead) || (d.unit && !d.unit->dead());
                if (!alive || !d.ownContainer || alphaUnder(*d.ownContainer, onStage) < 2) continue;
                // Healing looks for someone IFF accepts, attacking for someone it does not.
                if (d.character && (healingMode ? a->IFF(*d.character) : !a->IFF(*d.character))) {
                    aimed = d.character;
                    break;
                }
                d.ownContainer->alpha = seeThrough;
            }
            // When no picture matched, the square under the pointer decides.
            if (!healingMode && !aimed && onGrid) {
                Character* standing = CharactersMap[std::size_t(sx)][std::size_t(sy)];
                if (standing && !standing->dead) {
                    if (!a->IFF(*standing)) {
                        // hidden behind others: still the target by its square, while drawn
                        for (const Drawable& d : drawn)
                            if (d.character == standing) aimed = standing;
                    } else {
                        // Takes back the fading the loop above may have given a friend who stands
                        // on the very square pointed at.
                        if (standing->ownContainer) standing->ownContainer->alpha = 1;
                        cursorLines = standing->name;
                    }
                }
            }
        }

        // Counted in steps along the grid, as a walk goes, and not in a straight line.
        const int distance = std::abs(sx - int(a->squareX)) + std::abs(sy - int(a->squareY));
        if (aimed && healingMode) {
            // 2. A friend to treat; the actor may treat itself.
            Character& friendly = *aimed;
            cursorLines = friendly.name;
            outline(friendly, selectedGlow);
            // Sideways plus lengthwise steps, so a diagonal neighbour counts 2 and is too far,
            // while the actor itself counts 0.
            const int apart =
                std::abs(int(friendly.squareX) - int(a->squareX)) + std::abs(int(friendly.squareY) - int(a->squareY));
            if (apart > 1) {
                addLine(cursorLines, Texts::fetch(54));
                currCursor = unavailable;
            } else if (!(friendly.bleeding >= 0.5)) {
                addLine(cursorLines, Texts::fetch(53));
                currCursor = unavailable;
            } else if (!(a->AP >= a->healAP())) {
                addLine(cursorLines, Texts::fetch(52));
                currCursor = unavailable;
            } else {
                currCursor = healCursor;
                // The figure is twice what a treatment stops (heal divides by 200); kept as the
                // game has always shown it.
                const CatalogueRow kit = Item::getDataFromType(int(a->selectedFirstAidType));
                // heal is compared with itself to catch NaN; a kit without data or without a heal
                // value counts as 0.
                const double kitHeal = kit.goods && kit.goods->heal == kit.goods->heal ? kit.goods->heal : 0;
                addLine(cursorLines, Texts::fetch(49) + ": " + whole(rounded(friendly.bleeding)));
                addLine(cursorLines, Texts::fetch(50) + ": " + whole(rounded(friendly.HP())));
                addLine(cursorLines, Texts::replace(Texts::fetch(51), "@points@",
                                                    whole(rounded(a->firstAidSkill() / 100 * kitHeal))) +
                                         " (" + points(a->healAP()) + " " + Texts::fetch(1095) + ")");
                if (mousePressed) {
                    // Cleared before the order is given, so the same click cannot give a second
                    // one in the next frame.
                    mousePressed = false;
                    heal(friendly);
                }
            }
        } else if (aimed) {
            // 3. An opponent: the first check that fails says why not.
            Character& foe = *aimed;
            currCursor = target;
            outline(foe, selectedGlow);
            const WeaponData& weapon = attackWeapon(*a);
            // A weapon whose range is NaN reaches 1 square.
            const double range = weapon.range == weapon.range ? weapon.range : 1;
            const std::shared_ptr<Item> ammo = a->currentAmmo();
            // Replaces the caption and the cursor but leaves phase alone, so the player can go on
            // choosing.
            const auto refuse = [&](int text) {
                cursorLines = Texts::fetch(text);
                currCursor = unavailable;
            };
            // Distance is a straight line here: 3 across and 4 down is 5, which a range of 5 still
            // reaches. A diagonal neighbour is about 1.41 away and out of reach at range 1.
            // Ammunition is asked for in categories 2 to 4.
            if (std::hypot(foe.squareX - a->squareX, foe.squareY - a->squareY) > range) refuse(54);
            else if (a->AP < a->weaponModeAP()) refuse(52);
            else if (category >= 2 && category <= 4 && !(ammo && ammo->amount() > 0)) refuse(55);
            else {
                // A stale aim from an earlier target must not let a shot go.
                aimAngle = NaN;
                const double c = calculateHitChance(*a, foe);
                // Written as a negation so that a NaN chance is refused along with zero.
                if (!(c > 0)) {
                    refuse(56);
                } else {
                    cursorLines = category == flamethrowerCategory ? Texts::fetch(57)
                                                                   : Texts::fetch(58) + ": " + hitChanceText(c);
                    if (foe.battleMorale() <= Character::panicMorale)
                        addLine(cursorLines, Texts::fetch(6897, foe.gender));
                }
                // Bare hands and blades strike at any chance; a weapon that shoots needs an aim.
                if (mousePressed && (category <= 1 || aimAngle == aimAngle)) {
                    // Phase 2 shuts the choosing block above until attackingStep sets the phase
                    // back to 1.
                    phase = 2;
                    startAttack(*a, foe);
                    mousePressed = false;
                }
            }
        } else if (!ctrlPressed && (!healingMode || shiftPressed)) {
            if (category == thrownCategory && !shiftPressed && !healingMode) {
                // 4. A throw at the spot, which need not lie on the field.
                const double reach = a->maxThrowDistance(initialGrenadeHeight, grenadeAngle);
                // d is in map units; dividing it by pixelsPerMeter makes it comparable with reach.
                const double d = std::hypot(p.x - a->x, p.y - a->y);
                if (!(a->weaponModeAP() <= a->AP)) {
                    currCursor = unavailable;
                    cursorLines = Texts::fetch(52);
                } else if (d / pixelsPerMeter <= reach) {
                    currCursor = groundTarget;
                    cursorLines = Texts::fetch(59);
                    if (mousePressed) {
                        mousePressed = false;
                        orderThrow(*a, p.x, p.y);
                    }
                } else {
                    currCursor = unavailable;
                    cursorLines = Texts::fetch(54);
                }
                // Added below the caption in each of the three cases, whether or not the throw can
                // be made.
                addLine(cursorLines, Texts::fetch(60));
            } else if (onGrid && ASMap->walkable(sx, sy) && distance > 0) {
                // 5. A walk, its path found once per square.
                currCursor = feet;
                // distance is the least number of steps a walk along the grid could take, so it
                // can rule out a search before one is made.
                if (distance > longestWalk) {
                    cursorLines = Texts::fetch(61);
                } else {
                    const int ax = int(a->squareX), ay = int(a->squareY);
                    // NaN differs from every number, so after a reset the first square pointed at
                    // always starts a new search.
                    if (sx != prevSolX || sy != prevSolY) {
                        auto found = ASMap->findPath(ax, ay, sx, sy);
                        // A failed search is stored as an empty solution, so it too is not
                        // repeated while the pointer stays on the square.
                        ASSolution = found ? std::move(*found) : std::vector<PointRecord>{};
                        prevSolX = sx;
                        prevSolY = sy;
                        // Leaves the actor's own square marked as taken after the search, the
                        // state endWalk sets and beginWalk clears.
                        ASMap->setCell(ax, ay, 1);
                    }
                    if (ASSolution.empty()) {
                        cursorLines = Texts::fetch(62);
                    } else {
                        // The steps hold the mark sprites, so the marks must come off the ground
                        // before Path is replaced, or nothing here could remove them later. EF
                        // clears them each frame as well, which is why they are built anew even
                        // when the solution is reused.
                        clearPathMarks();
                        Path = convertAStoPath(ASSolution);
                        for (PathStep& step : Path) {
                            step.sprite = groundMark(step.direction, step.x, step.y);
                            if (step.sprite && GroundMarks) GroundMarks->addChild(step.sprite);
                        }
                        const double cost = walkCost(*a);
                        // n is the length of the path, r the steps the AP can pay for. With 10 AP
                        // at 3 a step, r is 3: a path of 3 shows 9, and a path of 5 also shows 9,
                        // with text 63 added.
                        const double n = double(Path.size()), r = std::floor(a->AP / cost);
                        const std::string ap = rt::toUpper(Texts::fetch(1095));
                        cursorLines = n <= r ? points(n * cost) + " " + ap
                                             : points(r * cost) + " " + ap + " (" + Texts::fetch(63) + ")";
                        // One affordable step is enough to set off on a longer path; walkingStep
                        // checks the AP again on the way.
                        if (mousePressed && a->AP >= cost) {
                            // The solution starts from the square now being left, so the next
                            // choice needs a fresh search.
                            prevSolX = prevSolY = NaN;
                            beginWalk();
                            mousePressed = false;
                        }
                    }
                }
            }
        }
    }

    // 6. Healing mode with nothing to treat: a click on the field leaves it.
    if (healingMode && !shiftPressed && currCursor == none) {
        // Reached in other phases too, since it lies outside the phase 1 block. currCursor is
        // still none when nothing above claimed the pointer.
        cursorLines = Texts::fetch(64);
        if (mousePressed && mouseOnScreen) {
            healingMode = false;
            mousePressed = false;
            updateInterface();
        }
    }
}

// The clips are tested because they do not exist until showCursor has run once.
void BattleField::hideCursor() {
    for (const auto& clip : cursors)
        if (clip) clip->visible = false;
    if (cursorTextContainer) cursorTextContainer->visible = false;
    if (rt::Stage* s = stage()) s->showPointer(true);
}

void BattleField::showCursor() {
    rt::Stage* s = stage();
    if (!s) return;
    // The hand clip doubles as the sign that the set has been built.
    if (!cursors[hand]) {
        for (int k = hand; k <= groundTarget; ++k) {
            cursors[std::size_t(k)] = List::librarySymbol(clipNames[k]);
            cursors[std::size_t(k)]->visible = false;
            // The clips sit right under the pointer and would otherwise catch the mouse events
            // meant for the field.
            cursors[std::size_t(k)]->mouseEnabled = false;
        }
        cursorTextContainer = std::make_shared<rt::Container>();
        cursorTextContainer->mouseEnabled = false;
        cursorTextContainer->visible = false;
        cursorTextBG = std::make_shared<rt::Shape>();
        cursorText = std::make_shared<EngineText>("", 0x000000, 12, "center", 5, 3);
        cursorText->mouseEnabled = false;
        cursorTextContainer->addChild(cursorTextBG);
        cursorTextContainer->addChild(cursorText);
    }
    // Clips 1 to 5 and the text ride above the world; the ground target lies on the ground,
    // under the shadows.
    for (int k = hand; k <= healCursor; ++k)
        if (cursors[std::size_t(k)]->parent() != this) addChild(cursors[std::size_t(k)]);
    // The ground target goes into the fourth child of MobilePart, so it is attached once that
    // layer exists.
    if (MobilePart && MobilePart->numChildren() > 3) {
        if (auto* ground = dynamic_cast<rt::Container*>(MobilePart->getChildAt(3).get());
            ground && cursors[groundTarget]->parent() != ground)
            ground->addChild(cursors[groundTarget]);
    }
    // Added again whenever something has come to lie above it, which keeps the caption the last
    // child.
    if (cursorTextContainer->parent() != this || getChildIndex(cursorTextContainer.get()) != numChildren() - 1)
        addChild(cursorTextContainer);

    const double mx = mouseX(), my = mouseY();
    s->showPointer(currCursor == none);
    for (int k = hand; k <= groundTarget; ++k) {
        rt::DisplayObject& clip = *cursors[std::size_t(k)];
        clip.visible = k == currCursor;
        if (!clip.visible) continue;
        // The ground target is placed within the scrolled world, the other clips on the field
        // itself.
        clip.x = k == groundTarget && MobilePart ? mx - MobilePart->x : mx;
        clip.y = k == groundTarget && MobilePart ? my - MobilePart->y : my;
    }

    cursorTextContainer->visible = !cursorLines.empty();
    if (cursorLines.empty()) return;
    if (cursorText->text() != cursorLines) {
        cursorText->setMultiline(true);
        cursorText->setText(cursorLines);
    }
    const double w = cursorText->textWidth(), h = cursorText->textHeight();
    auto& g = cursorTextBG->graphics;
    g.clear();
    g.lineStyle(1, 0x000000);
    g.beginFill(0xFFFFFF, 0.8);
    g.drawRect(0, 0, w + 14, h + 8);
    g.endFill();
    // gap is the space between pointer and box on the right, left the offset used when the box
    // goes on the other side.
    double gap = 30, left = 24, rise = 0;
    switch (currCursor) {
    case none: gap = 20; break;
    case target:
    case unavailable:
    case healCursor:
        gap = 15;
        left = 29;
        rise = 11;
        break;
    case groundTarget:
        gap = 20;
        left = 34;
        rise = 11;
        break;
    default: break;
    }
    // The box is w + 14 wide and changes sides when it would pass screenWidth. With a gap of 15
    // and w of 100 it needs 129 to the right; failing that it starts 129 to the left and ends 15
    // short of the pointer.
    cursorTextContainer->x = mx + gap + w + 14 <= screenWidth ? mx + gap : mx - w - left;
    // The box is h + 8 high, so a rise of 11 centres it on the pointer's height, and a rise of 0
    // puts its centre 11 lower.
    cursorTextContainer->y = my - rise - h / 2 + 7;
}

} // namespace q2
