#pragma once

#include "IsoEngine/map/Flipper.h"

namespace q2 {

// The date's flip card for three characters: the short month name.
class Flipper3signs : public Flipper {
public:
    Flipper3signs() : Flipper(3) {}
};

} // namespace q2
