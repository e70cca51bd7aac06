/*
 * Turns an atlas name, type, direction and frame into a bitmap. getSprite sends atlases that
 * paints does not list straight to FigureSprites, and for the rest hands it paint as a callback.
 * paint looks up the frame's box and lets the matching painter fill an IsoModel, which inBox
 * renders as a picture or as a shadow.
 */
#include "IsoEngine/battle/art/BattleArt.h"

#include <cmath>

#include "IsoEngine/battle/art/BattleArtPainters.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/figures/FigureSprites.h"
#include "platform/display/BitmapData.h"

namespace q2 {

using namespace battleart;

std::shared_ptr<rt::BitmapData> battleart::inBox(const IsoModel& model, const SpriteBoundary& box, bool shadow,
                                                 double reach) {
    const int w = int(std::lround(box.width)), h = int(std::lround(box.height));
    // A side under half a pixel rounds to 0, and such a box gives null.
    if (w <= 0 || h <= 0) return nullptr;
    // The box corner is measured from the anchor, so the anchor sits at (-x, -y) in the picture: x
    // = -40 puts it 40 pixels from the left edge.
    return shadow ? model.paintShadow(w, h, -box.x, -box.y, 0.55, reach) : model.paint(w, h, -box.x, -box.y);
}

bool BattleArt::paints(std::string_view atlas) {
    return atlas == "Obstacle" || atlas == "ObstacleShadow" || atlas == "Transport" || atlas == "TransportShadow" ||
           atlas == "UnderGrid";
}

std::shared_ptr<rt::BitmapData> BattleArt::paint(std::string_view atlas, int type, int direction, int frame) {
    const SpriteBoundary* box = AnimationData::spriteBoundaries(atlas, type, direction, frame);
    if (!box || !paints(atlas)) return nullptr;
    IsoModel model;
    const bool shadow = atlas == "ObstacleShadow" || atlas == "TransportShadow";
    bool made = false;
    if (atlas == "Obstacle" || atlas == "ObstacleShadow")
        made = direction == 0 && frame == 1 && obstacleModel(type, model);
    else if (atlas == "UnderGrid") made = direction == 0 && frame == 1 && decalModel(type, model);
    else made = transportModel(type, direction, frame, model);
    if (!made) return nullptr;
    SpriteBoundary at = *box;
    double reach = 1;
    if (atlas == "Transport" || atlas == "TransportShadow") {
        reach = 0.6; // their pictures leave little room beside them
        // a unit's frame box is its whole picture, which the battle centres on the middle of
        // the head square, 20 pixels higher, moved by the type's correction
        const TransportType* row = TransportUnit::Types[type];
        // With imageWidth 100 and a box x of 10, x becomes 10 - 50 = -40. For y, imageHeight 80
        // and a yCorrection of 5 take off 40 + 20 - 5 = 55; NaN counts as no correction.
        at.x -= row->imageWidth * 0.5;
        at.y -= row->imageHeight * 0.5 + 20 - (std::isnan(row->yCorrection) ? 0 : row->yCorrection);
    }
    return inBox(model, at, shadow, reach);
}

std::shared_ptr<rt::BitmapData> BattleArt::getSprite(std::string_view atlas, int type, int direction, int frame) {
    if (!paints(atlas)) return FigureSprites::getSprite(atlas, type, direction, frame);
    // The lambda holds its arguments by reference, so it must be run before this call returns.
    return FigureSprites::serve(atlas, type, direction, frame, [&] { return paint(atlas, type, direction, frame); });
}

} // namespace q2
