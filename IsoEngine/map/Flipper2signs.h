#pragma once

#include "IsoEngine/map/Flipper.h"

namespace q2 {

// The date's flip card for two characters: the day, the year and AM/PM.
class Flipper2signs : public Flipper {
public:
    Flipper2signs() : Flipper(2) {}
};

} // namespace q2
