#pragma once

#include <string>
#include <vector>

namespace q2 {

// The scenery strewn over the scripted battles' fields, by field: 'A' the hut, 'B' the
// cannibals' camp, 'C' the open ground of the last two battles.
struct SceneryObstacle {
    std::string field;
    int type = 0;
    double x = 0;
    double y = 0;
};

class BattleScenery {
public:
    // The shipped table, read on first use; a damaged file stops the game.
    static const std::vector<SceneryObstacle>& rows();
    // The rows of one field, in file order.
    static std::vector<SceneryObstacle> field(const std::string& name);
    // Reads a table file; every problem names the file and row.
    static std::vector<SceneryObstacle> load(const std::string& path, std::vector<std::string>& problems);
};

} // namespace q2
