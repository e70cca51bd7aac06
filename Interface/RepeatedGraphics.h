#pragma once

#include "platform/display/Container.h"

namespace q2 {

// A small filled arrow around its origin: type 1 points left, 2 right, 3 up; any other
// type draws nothing. Used as a button label and as a marker.
class RepeatedGraphics : public rt::Container {
public:
    explicit RepeatedGraphics(int type, unsigned colour = 0, double alpha = 1);
    void remove();
};

} // namespace q2
