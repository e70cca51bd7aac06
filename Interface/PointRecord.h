#pragma once

namespace q2 {

struct PointRecord {
    double x = 0;
    double y = 0;
};

} // namespace q2
