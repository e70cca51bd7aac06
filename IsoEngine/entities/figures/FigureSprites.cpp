/*
 * Supplies the figure's sprite pictures by atlas, type, direction and frame. getSprite() hands
 * serve() a painter; serve() tries the library's art, then its own cache, and runs the painter
 * last. paint() picks the pose table that goes with the atlas, builds a skeleton from the frame's
 * pose and passes it to the painting function of that body part or weapon. The pose tables are
 * shared by the whole program and are read on the first paint unless load() has run before.
 */
#include "IsoEngine/entities/figures/FigureSprites.h"

#include <algorithm>
#include <deque>
#include <map>

#include "Data/AnimationData.h"
#include "IsoEngine/entities/figures/FigurePainting.h"
#include "IsoEngine/entities/figures/FigurePose.h"
#include "platform/core/Paths.h"
#include "platform/display/BitmapData.h"
#include "platform/media/Library.h"

namespace q2 {

using namespace figures;

namespace {

PoseTables poses;
bool posesLoaded = false;

// load() raises the flag before it reads, so a file with problems is tried once, and poses loaded
// explicitly beforehand are not replaced by the default ones.
void ensurePoses() {
    if (!posesLoaded) FigureSprites::load(FigureSprites::defaultPath());
}

bool lastFrame(std::string_view atlas, int type, int direction, int frame) {
    return !AnimationData::spriteBoundaries(atlas, type, direction, frame + 1);
}

} // namespace

std::string FigureSprites::defaultPath() { return rt::resourceRoot() + "/content/animation/poses.json"; }

std::vector<std::string> FigureSprites::load(const std::string& path) {
    posesLoaded = true;
    return readPoseTables(path, poses);
}

std::shared_ptr<rt::BitmapData> FigureSprites::paint(std::string_view atlas, int type, int direction, int frame) {
    if (type < 1 || direction < 0 || direction > 3 || !AnimationData::spriteBoundaries(atlas, type, direction, frame))
        return nullptr;
    ensurePoses();
    FigurePainter pt(direction);
    if (atlas == "Legs" || atlas == "Shadows") {
        const FigureSkeleton s(poseAt(poses.legs, frame));
        if (atlas == "Legs") paintLegs(pt, s, type);
        else paintShadow(pt, s);
    } else if (atlas == "Head" || atlas == "Body" || atlas == "BackHair" || atlas == "Beard" ||
               atlas == "ShoulderPlates") {
        const FigureSkeleton s(poseAt(poses.body, frame));
        if (atlas == "Head") paintHead(pt, s, type);
        else if (atlas == "Body") paintBody(pt, s, type);
        else if (atlas == "BackHair") paintBackHair(pt, s, type);
        else if (atlas == "Beard") paintBeard(pt, s, type);
        else paintShoulderPlates(pt, s);
    } else if (atlas == "Weapon" || atlas == "BigGunBackpack") {
        // a falling person lets go of the weapon halfway down; the tank stays on the back
        const int local = frame - 50 * std::clamp((frame - 1) / 50, 0, 7);
        // local counts from 1 within a block of 50 frames: frame 50 gives 50, frame 51 gives 1 and
        // frame 140 gives 40, which is dropped. The block number stops at 7, so frame 420 gives
        // 70.
        const bool dropped = atlas == "Weapon" && local >= 39 && local <= 47;
        if (lastFrame(atlas, type, direction, frame) || dropped) {
            if (atlas == "Weapon") paintWeaponOnGround(pt, type);
            else paintBackpackOnGround(pt);
        } else {
            const FigureSkeleton s(armsPose(poses, frame));
            if (atlas == "Weapon") paintWeapon(pt, s, type);
            else paintBackpack(pt, s);
        }
    } else {
        const bool left = atlas == "LeftTopArm" || atlas == "LeftForearm";
        const bool upper = atlas == "LeftTopArm" || atlas == "RightTopArm";
        // Of the four arm atlases just the right forearm is neither left nor upper; an unknown
        // atlas name ends here with null.
        if (!left && !upper && atlas != "RightForearm") return nullptr;
        const FigureSkeleton s(armsPose(poses, frame));
        const FigureSkeleton::Arm a = left ? s.leftArm() : s.rightArm();
        // throwing frames before the release hold the grenade or bottle
        const bool holdsThrown = !left && !upper && frame > 350 && frame < 365;
        paintArm(pt, s, a, upper, type, left, holdsThrown);
    }
    return pt.finish();
}

std::shared_ptr<rt::BitmapData> FigureSprites::getSprite(std::string_view atlas, int type, int direction, int frame) {
    return serve(atlas, type, direction, frame, [&] { return paint(atlas, type, direction, frame); });
}

std::shared_ptr<rt::BitmapData> FigureSprites::serve(std::string_view atlas, int type, int direction, int frame,
                                                     const Painter& paint) {
    const std::string name = AnimationData::spriteName(atlas, type, direction, frame);
    // The library is asked before the cache, so its art wins even over a frame already painted
    // under that name.
    if (auto art = rt::Library::shared().picture(name)) return art;
    // Without art the painters draw the frame. A battle shows a few hundred distinct frames;
    // the cache keeps the newest within 96 MB (a figure frame is 40 KB, the largest vehicle's
    // 2 MB) and forgets the oldest.
    constexpr std::size_t cacheBytes = std::size_t(96) << 20;
    static std::map<std::string, std::shared_ptr<rt::BitmapData>, std::less<>> painted;
    static std::deque<std::string> paintedOrder;
    static std::size_t bytes = 0;
    const auto size = [](const rt::BitmapData& b) { return std::size_t(b.width()) * std::size_t(b.height()) * 4; };
    if (const auto it = painted.find(name); it != painted.end()) return it->second;
    auto picture = paint();
    // A null picture is not remembered, so the painter is asked again at the next call.
    if (!picture) return rt::Library::shared().pictureOrFallback(name);
    // Room is made before the new picture goes in. At 100 by 100 by 4 = 40000 bytes, 2516 figure
    // frames fit. The order is that of insertion, and a cache hit does not renew it. A picture
    // larger than the whole limit is still kept once the cache is empty.
    while (!paintedOrder.empty() && bytes + size(*picture) > cacheBytes) {
        const auto old = painted.find(paintedOrder.front());
        // The size is taken off while the entry still exists; whoever holds the evicted picture
        // keeps it alive through the shared pointer.
        bytes -= size(*old->second);
        painted.erase(old);
        paintedOrder.pop_front();
    }
    painted.emplace(name, picture);
    paintedOrder.push_back(name);
    bytes += size(*picture);
    return picture;
}

} // namespace q2
