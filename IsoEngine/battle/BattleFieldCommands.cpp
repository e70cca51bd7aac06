#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"

namespace q2 {

void BattleField::pressButton(const std::string& command) {
    if (!inControl()) return;
    using Order = void (BattleField::*)();
    // The weapon, ammunition, first-aid and pick-up orders are known names that change
    // nothing until their operations come; any other string does nothing either.
    static const std::map<std::string_view, Order> orders = {{"next turn", &BattleField::nextTurn},
                                                             {"center on enemy", &BattleField::centerOnEnemy},
                                                             {"switch weapon", nullptr},
                                                             {"prev weapon mode", nullptr},
                                                             {"next weapon mode", nullptr},
                                                             {"reload", nullptr},
                                                             {"unload weapon", nullptr},
                                                             {"drop weapon", nullptr},
                                                             {"switch healing mode", nullptr},
                                                             {"pick up weapon", nullptr},
                                                             {"next pick up pos", nullptr},
                                                             {"prev pick up pos", nullptr},
                                                             {"prev first aid", nullptr},
                                                             {"next first aid", nullptr},
                                                             {"prev ammo type", nullptr},
                                                             {"next ammo type", nullptr}};
    const auto it = orders.find(command);
    if (it != orders.end() && it->second) (this->*it->second)();
}

void BattleField::centerOnEnemy() {
    const Character* a = actor();
    if (!a) return;
    std::vector<std::pair<double, const Character*>> opponents;
    for (const auto& p : ActList)
        if (p && p->band == 2 && !p->dead && p->HP() > 0)
            opponents.emplace_back(std::hypot(p->x - a->x, p->y - a->y), p.get());
    if (opponents.empty()) return;
    std::stable_sort(opponents.begin(), opponents.end(),
                     [](const auto& l, const auto& r) { return l.first < r.first; });
    if (centerOnEnemyIndex < 0 || std::size_t(centerOnEnemyIndex) >= opponents.size()) centerOnEnemyIndex = 0;
    const Character* target = opponents[std::size_t(centerOnEnemyIndex)].second;
    centerViewOn(target->x, target->y);
    ++centerOnEnemyIndex;
}

} // namespace q2
