#pragma once

#include <memory>
#include <string>
#include <vector>

#include "IsoEngine/game/ModeArgument.h"
#include "platform/display/Container.h"

namespace q2 {

class Button;
class Caravan;
class Dialogue;
class GameData;
class MapMode;
class YesNoDialogue;

// The menu over the travel map when the player's caravan meets another group: the group's
// name and head count, a warning, and one button per option (fight, trade, caravan menu,
// leave the game, pass). It acts on the map that opened it.
class CaravanEncounterMenu : public rt::Container {
public:
    static constexpr int hostileTitle = 1, peacefulTitle = 2;
    // Relation costs of starting a fight with a group of another faction.
    static constexpr double goToBattleCost = -0.5, attackCost = -2, friendlyAttackCost = -30;
    // The specific reputation a fight against a group one is not hostile with costs.
    static constexpr int fairnessReputation = 2;

    // The option lists of the hostile (and scripted) and the peaceful meeting. The peaceful
    // one offers trade only from a relation of -2 with the group's faction.
    static std::vector<std::string> hostileOptions();
    static std::vector<std::string> peacefulOptions(GameData& game, const Caravan& group);

    // Options are shown in the order given; a key the menu does not know adds no row.
    CaravanEncounterMenu(MapMode& map, int titleNum, const std::vector<std::string>& options,
                         std::shared_ptr<Caravan> group, std::shared_ptr<const BattleSettings> settings = nullptr,
                         std::shared_ptr<const std::vector<ObstaclePlacement>> obstacles = nullptr);
    ~CaravanEncounterMenu() override;

    std::shared_ptr<Dialogue> D;
    rt::ShapePtr BG;
    std::shared_ptr<Caravan> group;
    std::shared_ptr<const BattleSettings> settings;
    std::shared_ptr<const std::vector<ObstaclePlacement>> obstacles;
    std::shared_ptr<YesNoDialogue> confirmExitDialogue; // kept hidden inside the menu
    std::vector<std::string> shownOptions; // the keys that got a row, top to bottom
    std::vector<std::shared_ptr<Button>> buttons; // parallel to shownOptions

    // Starts the battle, or asks first when the player is not hostile with the group.
    void attackFunction(bool youAttacked = false);
    // Runs the action of an option key; unknown keys do nothing.
    void choose(const std::string& key);
    void remove();

private:
    MapMode* map_;

    void startBattle();
};

} // namespace q2
