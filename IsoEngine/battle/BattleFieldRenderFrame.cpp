/*
 * Draws a frame of the battle: gathers what is in view, sorts it from back to front and adds the
 * pictures to the layers in that order. newLayers comes first, as it empties the lists and starts
 * the time allowed for drawing figures. stepObstaclesAndTransport then fills deadList and
 * livingList, and drawVisible adds what is in flight, sorts and draws. Shadows and Interlacing are
 * new for each round, so a thing that was not gathered does not appear. The floating marker and
 * the see-through obstacles are handled apart from this, the latter from the obstacles gathered
 * last.
 */
#include <algorithm>
#include <cmath>

#include "Data/AnimationData.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/BloodDrop.h"
#include "IsoEngine/battle/art/BattleArt.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/core/Clock.h"
#include "platform/display/Stage.h"

namespace q2 {

namespace {

constexpr int bodyBurnFrames = 40, shotSmokeFrames = 12, lastDrawnFlameFrame = 45;

// Without a MobilePart the view counts as standing at 0, so the gathering steps still run on a
// field that has no layers.
double viewX(const BattleField& f) { return f.MobilePart ? f.MobilePart->x : 0; }
double viewY(const BattleField& f) { return f.MobilePart ? f.MobilePart->y : 0; }

// A sprite frame as a picture at a point plus the frame's own offset; null when there is none.
std::shared_ptr<rt::Bitmap> spriteAt(std::string_view atlas, int type, int direction, int frame, double x, double y) {
    const SpriteBoundary* box = AnimationData::spriteBoundaries(atlas, type, direction, frame);
    if (!box) return nullptr;
    auto picture = BattleArt::getSprite(atlas, type, direction, frame);
    if (!picture) return nullptr;
    auto shown = std::make_shared<rt::Bitmap>(picture);
    shown->x = x + box->x;
    shown->y = y + box->y;
    return shown;
}

rt::Bitmap* firstBitmap(const std::shared_ptr<rt::DisplayObject>& holder) {
    // The holder may be the picture itself or a container with the picture as its first child. A
    // null holder fails both casts and gives null.
    if (auto* b = dynamic_cast<rt::Bitmap*>(holder.get())) return b;
    if (auto* c = dynamic_cast<rt::Container*>(holder.get()); c && c->numChildren() > 0)
        return dynamic_cast<rt::Bitmap*>(c->getChildAt(0).get());
    return nullptr;
}

// The footprint of a thing on one axis: from the point back by its size less one square.
struct Interval {
    double lo, hi;
    // Ends that just touch count as overlapping, which matters because a thing one square wide has
    // lo equal to hi.
    bool overlaps(const Interval& o) const { return lo <= o.hi && o.lo <= hi; }
};
// A square measures 32 here: a thing 3 squares wide at x = 100 spans 36 to 100.
Interval xSpan(const BattleField::Drawable& d) { return {d.x - (d.width - 1) * 32, d.x}; }
Interval ySpan(const BattleField::Drawable& d) { return {d.y - (d.height - 1) * 32, d.y}; }

// The sort reads a footprint from its largest corner back; an obstacle's fill squares may
// lie on any side of its anchor, so the corner and the size come from the squares it fills.
BattleField::Drawable obstacleFootprint(const Obstacle& obstacle) {
    BattleField::Drawable d;
    d.x = obstacle.x;
    d.y = obstacle.y;
    d.width = obstacle.width;
    d.height = obstacle.height;
    const ObstacleType* type = Obstacle::row(obstacle.type);
    if (!type || type->fillSquares.empty()) return d;
    // Starting from 0 keeps the anchor's own square in the footprint. Fill squares from -1 to 2 on
    // x move the corner 64 units up from the anchor and give a width of 4.
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (const PointRecord& fill : type->fillSquares) {
        x0 = std::min(x0, fill.x);
        x1 = std::max(x1, fill.x);
        y0 = std::min(y0, fill.y);
        y1 = std::max(y1, fill.y);
    }
    d.x = obstacle.x + x1 * 32;
    d.y = obstacle.y + y1 * 32;
    d.width = x1 - x0 + 1;
    d.height = y1 - y0 + 1;
    return d;
}

} // namespace

// Sorts by insertion, because the order of two things depends on how their footprints lie and
// cannot be reduced to one number for each. A thing goes in before the first one that belongs in
// front of it, and things further on that belong behind it are then moved ahead of it.
std::vector<BattleField::Drawable> BattleField::screenSort(const std::vector<Drawable>& list) {
    std::vector<Drawable> sorted;
    for (const Drawable& p : list) {
        const Interval px = xSpan(p), py = ySpan(p);
        std::ptrdiff_t at = -1;
        std::vector<Drawable> aside;
        for (std::size_t i = 0; i < sorted.size();) {
            const Drawable& q = sorted[i];
            const bool xo = px.overlaps(xSpan(q)), yo = py.overlaps(ySpan(q));
            // Things that overlap on one axis only are ordered by the other axis, and otherwise x
            // + y decides. With single-square p at (96, 200) and q at (160, 210), 2 squares high,
            // the y spans overlap and the x spans do not, so p comes before q as 96 < 160.
            const bool before =
                (yo && !xo && p.x < q.x) || (xo && !yo && p.y < q.y) || (xo == yo && p.x + p.y < q.x + q.y);
            if (at < 0) {
                if (before) at = std::ptrdiff_t(i);
                ++i;
            } else if (!before && (xo || yo)) {
                // Copied out before the erase, which would leave q referring to the next element.
                // The index i stays, since that next element now stands there.
                aside.push_back(q);
                sorted.erase(sorted.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
        if (at < 0) {
            sorted.push_back(p);
            continue;
        }
        // at is still right, because only elements behind it were taken out.
        sorted.insert(sorted.begin() + at, p);
        // Each goes in at the index p was given and pushes p back, so p is drawn after all of
        // them.
        for (const Drawable& q : aside) sorted.insert(sorted.begin() + at, q);
    }
    return sorted;
}

void BattleField::newLayers() {
    Visible.clear();
    deadList.clear();
    livingList.clear();
    obstaclesOnScreen.clear();
    // The people drawn in this frame share one time slice, counted from here.
    figureSliceStart = rt::clock();
    if (!MobilePart) return;
    const auto replace = [this](std::shared_ptr<rt::Container>& layer, int index) {
        // The old layer is taken out before the new one goes in, so the index means the same place
        // as before and the other layers keep theirs.
        if (layer && layer->parent() == MobilePart.get()) MobilePart->removeChild(layer);
        layer = std::make_shared<rt::Container>();
        MobilePart->addChildAt(layer, std::min(index, MobilePart->numChildren()));
    };
    replace(Shadows, 4);
    Shadows->alpha = 0.5;
    replace(Interlacing, 6);
}

void BattleField::stepObstaclesAndTransport() {
    // People are listed before obstacles and transport. screenSort inserts in list order, so a
    // change here can change how ties come out.
    for (const auto& person : Characters) collectCharacter(*person);
    placeSelectedMark();
    collectObstaclesAndTransport();
}

void BattleField::collectCharacter(Character& person) {
    const double vx = -viewX(*this), vy = -viewY(*this);
    // The margins allow for the picture reaching beyond the person's point. placeCharacterPicture
    // puts it 50 to the left and 70 above, so someone up to 70 below the view can still show in
    // it.
    if (!(person.screenX > vx - 50 && person.screenX < vx + screenWidth + 50 && person.screenY > vy - 30 &&
          person.screenY < vy + screenHeight + 70))
        return;
    Drawable d;
    d.x = person.x;
    d.y = person.y;
    d.character = &person;
    d.ownContainer = person.ownContainer;
    d.Shadow = person.Shadow;
    (person.dead ? deadList : livingList).push_back(d);
    if (person.ownContainer) {
        // Transparency and filters are put back each time, so an effect on the picture has to be
        // set again after this step. The picture is invalidated only if there was a filter to
        // remove.
        person.ownContainer->alpha = 1;
        if (!person.ownContainer->filters.empty()) {
            person.ownContainer->filters.clear();
            person.ownContainer->invalidate();
        }
    }
}

void BattleField::placeSelectedMark() {
    if (!selectedMark) return;
    const Character* a = actor();
    selectedMark->visible = nowActing != -1 && a;
    if (!a) return;
    // The person stands at the centre of a square, so half a square is taken off to get the corner
    // from which the mark's box is measured.
    const PointRecord p = map2Screen(a->x - squareWidth / 2, a->y - squareHeight / 2);
    selectedMark->x = p.x + squareBoxShiftX;
    selectedMark->y = p.y + squareBoxShiftY;
}

void BattleField::collectObstaclesAndTransport() {
    // The view is added here and not taken off as for people, so the pictures are compared with
    // the screen from 0 to its size.
    const double vx = viewX(*this), vy = viewY(*this);
    const auto inView = [&](const rt::DisplayObject& picture, double w, double h) {
        const double left = picture.x + vx, top = picture.y + vy;
        return left + w > 0 && top + h > 0 && left <= screenWidth && top <= screenHeight;
    };
    for (const auto& obstacle : Obstacles) {
        if (!obstacle || !obstacle->ownContainer) continue;
        const rt::Bitmap* picture = firstBitmap(obstacle->ownContainer);
        // An obstacle without pixels has no extent and is kept only if its corner itself is in
        // view.
        const double w = picture && picture->bitmapData ? picture->bitmapData->width() : 0;
        const double h = picture && picture->bitmapData ? picture->bitmapData->height() : 0;
        if (!inView(*obstacle->ownContainer, w, h)) continue;
        Drawable d = obstacleFootprint(*obstacle);
        d.ownContainer = obstacle->ownContainer;
        d.Shadow = obstacle->Shadow;
        d.obstacle = obstacle.get();
        livingList.push_back(d);
        // seeThroughObstacles goes through this list, so only obstacles in view react to the
        // pointer.
        obstaclesOnScreen.push_back(obstacle.get());
    }
    for (const auto& unit : Transport) {
        if (unit->ownContainer && inView(*unit->ownContainer, unit->imageWidth(), unit->imageHeight())) {
            // Redrawn only when the frame changes. The NaN set by placeTransport makes the first
            // comparison differ.
            if (unit->frame != unit->prevFrame) {
                drawTransportFrame(*unit);
                unit->prevFrame = unit->frame;
            }
            unit->ownContainer->alpha = 1;
            Drawable d;
            d.x = unit->x;
            d.y = unit->y;
            d.width = unit->width();
            d.height = unit->height();
            d.ownContainer = unit->ownContainer;
            d.Shadow = unit->Shadow;
            d.unit = unit.get();
            livingList.push_back(d);
        }
        // Units out of view are stepped too. The step follows the drawing, so a unit in view shows
        // its present frame before that can move on.
        transportStep(*unit);
    }
}

void BattleField::drawTransportFrame(TransportUnit& unit) {
    const int frame = int(unit.frame);
    const SpriteBoundary* box = AnimationData::spriteBoundaries("Transport", unit.type, unit.direction, frame);
    rt::Bitmap* picture = firstBitmap(unit.ownContainer);
    const auto sprite = box ? BattleArt::getSprite("Transport", unit.type, unit.direction, frame) : nullptr;
    if (picture && picture->bitmapData && sprite) {
        // Without a sprite the unit keeps the picture it had.
        picture->bitmapData->copyPixels(*sprite, sprite->rect(), {box->x, box->y});
        picture->bitmapData->changed();
    }
    // The shadow shows the sprite's ink alone, where the copy would have put it: a unit's
    // frame box is its whole picture, so nothing of the last frame would have stayed.
    const SpriteBoundary* shadowBox =
        AnimationData::spriteBoundaries("TransportShadow", unit.type, unit.direction, frame);
    auto* shadow = dynamic_cast<rt::Bitmap*>(unit.Shadow.get());
    const auto shadowSprite =
        shadowBox ? BattleArt::getSprite("TransportShadow", unit.type, unit.direction, frame) : nullptr;
    if (!shadow || !shadowSprite) return;
    // Trimming reads every pixel, so each shadow sprite is trimmed once and then looked up by its
    // address.
    auto found = trimmedShadows.find(shadowSprite.get());
    if (found == trimmedShadows.end())
        found = trimmedShadows.emplace(shadowSprite.get(), trimToInk(shadowSprite)).first;
    const TrimmedPicture& cut = found->second;
    shadow->bitmapData = cut.picture;
    // The shadow is placed from the unit's picture, so the container must already be where it
    // belongs.
    shadow->x = unit.ownContainer->x + shadowBox->x + cut.dx;
    shadow->y = unit.ownContainer->y + shadowBox->y + cut.dy;
    shadow->invalidate();
}

void BattleField::collectThingsInFlight() {
    const double vx = viewX(*this), vy = viewY(*this);
    const auto near = [&](double left, double top, double w, double h, double margin) {
        return left + vx + w >= -margin && top + vy + h >= -margin && left + vx <= screenWidth + margin &&
               top + vy <= screenHeight + margin;
    };
    const auto join = [&](double x, double y, std::shared_ptr<rt::DisplayObject> picture,
                          std::shared_ptr<rt::DisplayObject> shadow = nullptr) {
        Drawable d;
        d.x = x;
        d.y = y;
        d.ownContainer = std::move(picture);
        d.Shadow = std::move(shadow);
        // Things in flight go in with the living, so they are sorted among people and obstacles by
        // their point on the ground.
        livingList.push_back(d);
    };
    // Bolts and rockets place themselves as they fly.
    for (Projectile& p : flyingProjectiles)
        if (p.ownContainer && p.ownContainer->visible) join(p.x, p.y, p.ownContainer, p.Shadow);
    for (Projectile& g : flyingGrenades) {
        const PointRecord at = map2Screen(g.x, g.y);
        // Height only lifts the picture, at 0.9 pixels a unit: z = 20 raises it by 18. The sorting
        // below still uses x and y on the ground.
        g.ownContainer = spriteAt("Grenade", 0, 0, std::max(g.frame, 1), at.x - 5, at.y - 5 - 0.9 * g.z);
        if (g.ownContainer && near(g.ownContainer->x, g.ownContainer->y, 10, 10, 10)) join(g.x, g.y, g.ownContainer);
    }
    for (Projectile& f : flamethrowerFlames) {
        // Let go first, so a flame outside the drawn frames or out of view does not keep its last
        // picture.
        f.ownContainer = nullptr;
        if (f.frame < 1 || f.frame > lastDrawnFlameFrame || std::size_t(f.frame) >= flamethrowerFlameBitmaps.size())
            continue;
        const auto& picture = flamethrowerFlameBitmaps[std::size_t(f.frame)];
        const PointRecord at = map2Screen(f.x, f.y);
        const double left = at.x - 50, top = at.y - 90;
        if (!picture || !near(left, top, picture->width(), picture->height(), 100)) continue;
        const SpriteBoundary* box = AnimationData::spriteBoundaries("FlamethrowerFlame", 0, 0, f.frame);
        auto shown = std::make_shared<rt::Bitmap>(picture);
        shown->x = left + (box ? box->x : 0);
        shown->y = top + (box ? box->y : 0);
        f.ownContainer = shown;
        join(f.x, f.y, shown);
    }
    for (ActiveExplosion& blast : activeExplosions)
        if (blast.ownContainer) join(blast.x, blast.y, blast.ownContainer);
}

void BattleField::drawVisible() {
    if (!MobilePart) return; // a field run without its start-up has nothing to draw into
    collectThingsInFlight();
    // The dead come first and unsorted, so bodies lie beneath everything in livingList.
    Visible = deadList;
    for (Drawable& d : screenSort(livingList)) Visible.push_back(std::move(d));
    for (Drawable& d : Visible) {
        if (d.character) {
            drawCharacter(*d.character);
            d.ownContainer = d.character->ownContainer; // made on the first drawing
            d.Shadow = d.character->Shadow;
            continue;
        }
        // Children are drawn in the order they are added, so this loop is what turns the sorted
        // list into overlap on the screen.
        if (d.ownContainer) Interlacing->addChild(d.ownContainer);
        if (d.Shadow) Shadows->addChild(d.Shadow);
        // Must follow the adding of the obstacle's picture, because the smoke may have to change
        // places with it inside Interlacing.
        if (d.obstacle) drawObstacleSmoke(*d.obstacle);
    }
    // The indices are the ones newLayers uses, with Shadows first so that Interlacing lands at its
    // own place above it.
    if (Shadows->parent() != MobilePart.get()) MobilePart->addChildAt(Shadows, 4);
    if (Interlacing->parent() != MobilePart.get()) MobilePart->addChildAt(Interlacing, 6);
    updateGroundTiles();
}

void BattleField::drawCharacter(Character& person) {
    // What is left of the slice, and not below 0: if 4 ms of a 10 ms slice are gone, this person
    // gets 6.
    renderCharacter(person, std::max(0.0, figureSliceMs - (rt::clock() - figureSliceStart)));
    placeCharacterPicture(person);
    if (!person.ownContainer) return;
    // drops nearer the back than the person go just below the picture, the others on top
    const auto placeDrops = [&](bool behind) {
        for (const auto& drop : person.bloodDrops) {
            // The two calls below split the drops between them without overlap. A drop with the
            // same x + y as the person counts as in front.
            if (!drop->container || (drop->x + drop->y < person.x + person.y) != behind) continue;
            const PointRecord p = map2Screen(drop->x, drop->y);
            drop->container->x = p.x;
            drop->container->y = p.y - drop->z;
            Interlacing->addChild(drop->container);
        }
    };
    placeDrops(true);
    Interlacing->addChild(person.ownContainer);
    if (person.burning > 0 && !person.dead && person.animationPhase != 4) {
        // Clamped so that a burnFrame still at 0 shows the first frame.
        const int frame = std::clamp(int(person.burnFrame), 1, bodyBurnFrames);
        if (auto picture = BattleArt::getSprite("BodyBurn", 0, 0, frame)) {
            auto shown = std::make_shared<rt::Bitmap>(picture);
            // Centres the flame on the point (50, 30) of the person's picture: a flame 41 wide is
            // moved left by 21 and starts 29 pixels in.
            shown->x = person.ownContainer->x + 50 - std::floor(picture->width() / 2.0 + 0.5);
            shown->y = person.ownContainer->y + 30 - std::floor(picture->height() / 2.0 + 0.5);
            person.bodyFlame = shown;
            Interlacing->addChild(shown);
        }
        // The flame moves on one frame for each drawing and starts over after the last, for as
        // long as the person burns.
        person.burnFrame = frame >= bodyBurnFrames ? 1 : frame + 1;
    } else {
        person.bodyFlame = nullptr;
    }
    if (person.Shadow) Shadows->addChild(person.Shadow);
    placeDrops(false);
}

void BattleField::drawObstacleSmoke(Obstacle& obstacle) {
    // A hitFrame of 0 means there is no smoke to show.
    if (obstacle.hitFrame <= 0) return;
    const PointRecord p = map2Screen(obstacle.hitX, obstacle.hitY);
    if (auto smoke = spriteAt("ShotSmoke", 0, 0, obstacle.hitFrame, p.x - 10, p.y - 40)) {
        // Both are in the same layer, and the obstacle was added just before the smoke, so the
        // swap below affects only these two.
        Interlacing->addChild(smoke);
        // a shot into the far side smokes behind the obstacle
        if (!obstacle.outerHit && obstacle.ownContainer && obstacle.ownContainer->parent() == Interlacing.get())
            Interlacing->swapChildren(smoke, obstacle.ownContainer);
    }
    // Counts on with each drawing, whether or not a sprite was found, and goes back to 0 after the
    // last smoke frame.
    obstacle.hitFrame += 1;
    if (obstacle.hitFrame > shotSmokeFrames) obstacle.hitFrame = 0;
}

void BattleField::renderCharacter(Character& person, double budget) {
    const double type = person.currentWeaponAnimationType();
    // The person comes with an empty holder: the picture is its first child.
    if (!person.ownContainer) person.ownContainer = std::make_shared<rt::Container>();
    rt::Bitmap* picture = firstBitmap(person.ownContainer);
    if (!picture) {
        person.ownContainer->addChildAt(std::make_shared<rt::Bitmap>(), 0);
        picture = firstBitmap(person.ownContainer);
    }
    // A startAtRenderSprite above 0 with a picture present means an earlier drawing is to be
    // carried on, not begun again.
    const bool cut = person.startAtRenderSprite > 0 && picture->bitmapData;
    const bool samePose = person.lastSlot == person.currSlot && person.lastDirection == person.direction &&
                          person.lastAnimationPhase == person.animationPhase && person.lastFrame == person.currFrame &&
                          person.lastAnimationType == type;
    // The picture is tested as well as the pose: if the last drawing gave nothing, the same pose
    // is tried again.
    if (!cut && samePose && picture->bitmapData) return;
    // Only a new drawing takes over the present pose. One being carried on keeps the pose it began
    // with, so a picture is not put together from two poses.
    if (!cut) {
        person.startAtRenderSprite = 0;
        person.lastSlot = person.currSlot;
        person.lastDirection = person.direction;
        person.lastAnimationPhase = person.animationPhase;
        person.lastFrame = person.currFrame;
        person.lastAnimationType = type;
    }
    // Built from the last pose recorded and not from the person's present state, so an unfinished
    // picture is completed before a changed pose is taken up.
    AnimationSpec pose{&person,          int(person.lastSlot),         person.lastDirection, person.lastAnimationPhase,
                       person.lastFrame, int(person.lastAnimationType)};
    auto drawn = person.renderAnimation(&pose, budget);
    if (!cut) {
        picture->bitmapData = drawn; // the old picture goes with its last holder
    } else if (drawn) {
        // Merged by alpha, so the new part is laid over what is already there instead of wiping
        // it.
        picture->bitmapData->copyPixels(*drawn, drawn->rect(), {0, 0}, true);
        picture->bitmapData->changed();
    }
    picture->invalidate();
}

void BattleField::placeCharacterPicture(Character& person) {
    if (!person.ownContainer) return;
    // The person's screen point lies 50 pixels across and 70 down in the picture.
    const double left = person.screenX - 50, top = person.screenY - 70;
    person.ownContainer->x = left;
    person.ownContainer->y = top;
    // The shadow's frame number comes from the animation frame, so the shadow follows the phase
    // and frame the person is in.
    const AnimationFrame* frame = AnimationData::fullAnimationTypeFrames(
        person.currentWeaponAnimationType(), int(person.animationPhase), int(person.currFrame));
    const int direction = int(person.direction);
    const SpriteBoundary* box =
        frame ? AnimationData::spriteBoundaries("Shadows", 1, direction, frame->shadow) : nullptr;
    if (box) {
        if (auto sprite = BattleArt::getSprite("Shadows", 1, direction, frame->shadow)) {
            auto found = trimmedShadows.find(sprite.get());
            if (found == trimmedShadows.end()) found = trimmedShadows.emplace(sprite.get(), trimToInk(sprite)).first;
            const TrimmedPicture& cut = found->second;
            auto* shadow = dynamic_cast<rt::Bitmap*>(person.Shadow.get());
            if (!shadow) {
                person.Shadow = std::make_shared<rt::Bitmap>();
                shadow = static_cast<rt::Bitmap*>(person.Shadow.get());
            }
            // Frames can share a shadow sprite, so the picture is replaced only when it differs.
            if (shadow->bitmapData != cut.picture) {
                shadow->bitmapData = cut.picture;
                shadow->invalidate();
            }
            // Remembered for each person, so that when a frame has no shadow sprite the old shadow
            // still moves along at its last offset.
            shadowOffsets[&person] = {box->x + cut.dx, box->y + cut.dy};
        }
    }
    if (person.Shadow) {
        const PointRecord shift = shadowOffsets[&person];
        person.Shadow->x = left + shift.x;
        person.Shadow->y = top + shift.y;
    }
}

void BattleField::showFloat() { bobFloat(); }

void BattleField::bobFloat() {
    if (!Float) return;
    const Character* a = actor();
    Float->visible = inControl() && a;
    if (!Float->visible) return;
    // The marker bounces: starting at speed 1 and losing 0.1 a call, it goes through 1, 1.9 and
    // 2.7 up to about 5.5 and then sinks. Below 0 it is set on the ground and its speed turned
    // round. While hidden it keeps both values.
    FloatHeight += FloatSpeed;
    if (FloatHeight < 0) {
        FloatHeight = 0;
        FloatSpeed = -FloatSpeed;
    } else {
        FloatSpeed -= 0.1;
    }
    Float->x = a->screenX;
    // The tip rests 55 pixels above the person's point, and the height is taken off because y
    // grows downwards.
    Float->y = a->screenY - 55 - FloatHeight;
}

void BattleField::seeThroughObstacles() {
    if (gameEnded) return; // the pictures may be gone with the screen
    const double px = mouseX(), py = mouseY();
    // A pointer outside the view touches nothing, so every listed obstacle goes back to full
    // opacity.
    const bool overView = px >= 0 && py >= 0 && px < screenWidth && py < screenHeight;
    for (Obstacle* obstacle : obstaclesOnScreen) {
        if (!obstacle->ownContainer) continue;
        const rt::Bitmap* picture = firstBitmap(obstacle->ownContainer);
        bool over = false;
        if (overView && picture && picture->bitmapData) {
            const double lx = std::floor(picture->mouseX()), ly = std::floor(picture->mouseY());
            // What counts is the pixel under the pointer, not the picture's box. An alpha of 0 or
            // 1 out of 255 is taken as empty.
            over = (picture->bitmapData->getPixel32(int(lx), int(ly)) >> 24) >= 2 && lx >= 0 && ly >= 0;
        }
        const double alpha = over ? 0.7 : 1;
        obstacle->ownContainer->alpha = alpha;
    }
}

} // namespace q2
