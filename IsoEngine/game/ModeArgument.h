#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace q2 {

class Caravan;
struct BattleSettings;
struct ObstaclePlacement;

using CaravanList = std::vector<std::shared_ptr<Caravan>>;
// One argument of a screen switch: none, a number (a town, a page, a character, a text id),
// a text, a list of caravans, a battle's settings or its obstacles.
using ModeArgument = std::variant<std::monostate, int, std::string, CaravanList, std::shared_ptr<const BattleSettings>,
                                  std::shared_ptr<const std::vector<ObstaclePlacement>>>;

} // namespace q2
