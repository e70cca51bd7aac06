#pragma once

namespace q2 {

class Character;
class Obstacle;
class TransportUnit;

// Whose outline a point is: exactly one of the three is set.
struct OutlineOwner {
    Character* character = nullptr;
    Obstacle* obstacle = nullptr;
    TransportUnit* unit = nullptr;

    explicit operator bool() const { return character || obstacle || unit; }
    bool operator==(const OutlineOwner&) const = default;
};

// A corner of a closed ring that stands for something solid on the battle field, in field
// pixels; an edge runs from a point to the point `next` names in the same list.
struct OutlinePoint {
    double x = 0;
    double y = 0;
    OutlineOwner belongsTo;
    int next = 0;
};

} // namespace q2
