/*
 * Feeds the raw input to the scenery loader as a file; reported problems are dropped, since
 * malformed input is expected.
 */
#include "../FuzzTarget.h"

#include "Data/BattleScenery.h"

namespace {

void battleScenery(fuzz::Bytes input) {
    const std::string file = fuzz::freshScratchDir() + "/battle_scenery.json";
    fuzz::writeFile(file, input);
    std::vector<std::string> problems;
    q2::BattleScenery::load(file, problems);
}

} // namespace

Q2_FUZZ_TARGET("battle_scenery", battleScenery);
