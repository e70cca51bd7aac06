#pragma once

#include <memory>

#include "Data/AnimationData.h"
#include "IsoEngine/battle/art/IsoModel.h"

namespace q2::battleart {

// The picture of a model in a frame box whose origin is the field point (0, 0, 0).
std::shared_ptr<rt::BitmapData> inBox(const IsoModel& model, const SpriteBoundary& box, bool shadow, double reach = 1);

// Each builds the model of one frame around its anchor; false when there is none.
bool obstacleModel(int type, IsoModel& model);
bool transportModel(int type, int direction, int frame, IsoModel& model);
bool decalModel(int type, IsoModel& model);

// Flat things on the ground, shared by the decals and the low obstacles.
void pebbles(IsoModel& m, Dice& d, double spread, int count, std::uint32_t colour);
void cracks(IsoModel& m, Dice& d, double spread, std::uint32_t colour);
void tufts(IsoModel& m, Dice& d, double spread, int count, std::uint32_t colour);
void bones(IsoModel& m, Dice& d, double spread);

} // namespace q2::battleart
