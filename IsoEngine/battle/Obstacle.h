#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Data/TransportType.h"
#include "Interface/PointRecord.h"
#include "platform/display/DisplayObject.h"

namespace q2 {

// One kind of obstacle on the battle field.
struct ObstacleType {
    double elevation = 1; // 1 or less: flat, walked over; above 1 blocks walking and placement
    std::vector<PointRecord> fillSquares; // offsets in squares from the anchor square
    // Outline for lines of fire, in squares from the anchor square's corner; a point marked
    // `end` closes one ring of several.
    std::vector<SegmentPoint> segments;
    double shiftX = 0; // drawing offsets in pixels
    double shiftY = 0;
    double width = 1; // picture size in squares
    double height = 1;
};

// An obstacle standing on a field; the table of its kinds is content.
class Obstacle {
public:
    static constexpr int firstType = 1, lastType = 99;

    // The shipped kinds by type, read on first use; a damaged file stops the game.
    static const std::map<int, ObstacleType>& Data();
    // The row of a type, or null for one the table lacks.
    static const ObstacleType* row(int number);
    // Reads a table file; every problem names the file and row.
    static std::map<int, ObstacleType> load(const std::string& path, std::vector<std::string>& problems);

    Obstacle(int type, double x, double y) : type(type), squareX(x), squareY(y) {}

    int type;
    double squareX;
    double squareY;
    double x = 0, y = 0; // the centre of its square, in map units
    double width = 1, height = 1; // footprint in squares, from the type
    std::shared_ptr<rt::DisplayObject> ownContainer; // drawn when the field pre-renders
    std::shared_ptr<rt::DisplayObject> Shadow;

    // Where a shot last struck it: the smoke plays from hitFrame 1 to 12, then it is 0.
    int hitFrame = 0;
    double hitX = 0, hitY = 0;
    bool outerHit = false;
};

} // namespace q2
