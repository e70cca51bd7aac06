#pragma once

namespace q2 {

// One obstacle a scripted battle puts on its field: its type and square.
struct ObstaclePlacement {
    int type = 0;
    double x = 0;
    double y = 0;
};

} // namespace q2
