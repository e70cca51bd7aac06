/*
 * Passes the input to the obstacle loader through a scratch file, because load takes a path;
 * collected problems are discarded.
 */
#include "../FuzzTarget.h"

#include "IsoEngine/battle/Obstacle.h"

namespace {

void obstacles(fuzz::Bytes input) {
    const std::string file = fuzz::freshScratchDir() + "/obstacles.json";
    fuzz::writeFile(file, input);
    std::vector<std::string> problems;
    q2::Obstacle::load(file, problems);
}

} // namespace

Q2_FUZZ_TARGET("obstacles", obstacles);
