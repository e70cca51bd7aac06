#include "IsoEngine/map/MapMode.h"

namespace q2 {

void MapMode::dailyAndMonthly() {}

} // namespace q2
