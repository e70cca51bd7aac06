/*
 * Carries out the player's button commands on the battlefield. pressButton looks the command up in
 * a table of operations, runs the one it finds and plays the sound that operation returns.
 * centerOnEnemy, one of these operations, shows the living opponents one after another, starting
 * with the nearest.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "platform/media/Sound.h"

namespace q2 {

void BattleField::pressButton(const std::string& command) {
    // Cleared before the control check, so a refused command leaves no earlier sound behind.
    commandSound.clear();
    if (!inControl()) return;
    // Each order runs its operation and names the sound it asks for, empty for none.
    using Order = std::function<std::string(BattleField&)>;
    auto quiet = [](void (BattleField::*op)()) {
        return Order([op](BattleField& f) {
            (f.*op)();
            return std::string();
        });
    };
    auto onSuccess = [](bool (BattleField::*op)(), const char* sound) {
        return Order([op, sound](BattleField& f) { return (f.*op)() ? std::string(sound) : std::string(); });
    };
    auto pickUpStep = [](int step) {
        return Order([step](BattleField& f) {
            f.changeCurrPickUpPos(step);
            return std::string();
        });
    };
    // Built once and shared by all fields: the entries hold method pointers, and the field to act
    // on is passed in at the call. The keys are views of string literals, which outlive the table.
    static const std::map<std::string_view, Order> orders = {
        {"switch weapon", quiet(&BattleField::switchWeapon)},
        {"prev weapon mode", quiet(&BattleField::prevWeaponMode)},
        {"next weapon mode", quiet(&BattleField::nextWeaponMode)},
        // the only order that reports its failure
        {"reload", [](BattleField& f) { return std::string(f.reload() ? "SFXReload" : "SFXError"); }},
        {"unload weapon", onSuccess(&BattleField::unloadWeapon, "SFXUnload")},
        {"drop weapon", onSuccess(&BattleField::dropWeapon, "SFXDropWeapon")},
        {"switch healing mode", quiet(&BattleField::switchHealingMode)},
        {"pick up weapon", quiet(&BattleField::pickUpWeapon)},
        {"next pick up pos", pickUpStep(1)},
        {"prev pick up pos", pickUpStep(-1)},
        {"prev first aid", quiet(&BattleField::prevFirstAid)},
        {"next first aid", quiet(&BattleField::nextFirstAid)},
        {"prev ammo type", quiet(&BattleField::prevAmmoType)},
        {"next ammo type", quiet(&BattleField::nextAmmoType)},
        {"next turn", quiet(&BattleField::nextTurn)},
        {"center on enemy", quiet(&BattleField::centerOnEnemy)}};
    const auto it = orders.find(command);
    // An unknown command does nothing.
    if (it == orders.end()) return;
    const std::string sound = it->second(*this);
    // The operation has already run by now, so switching sound off silences it without changing
    // its effect.
    if (sound.empty() || !GameData::soundFXOn) return;
    commandSound = sound;
    rt::Sound::play(sound);
}

void BattleField::centerOnEnemy() {
    const Character* a = actor();
    if (!a) return;
    std::vector<std::pair<double, const Character*>> opponents;
    for (const auto& p : ActList)
        if (p && p->band == 2 && !p->dead && p->HP() > 0)
            opponents.emplace_back(std::hypot(p->x - a->x, p->y - a->y), p.get());
    if (opponents.empty()) return;
    // The order is worked out anew on each call, so the index means a rank by current distance,
    // not a fixed person.
    std::stable_sort(opponents.begin(), opponents.end(),
                     [](const auto& l, const auto& r) { return l.first < r.first; });
    // Three opponents are shown as 0, 1, 2 and then 0 again; the check also covers a list that has
    // become shorter since the last call.
    if (centerOnEnemyIndex < 0 || std::size_t(centerOnEnemyIndex) >= opponents.size()) centerOnEnemyIndex = 0;
    const Character* target = opponents[std::size_t(centerOnEnemyIndex)].second;
    centerViewOn(target->x, target->y);
    ++centerOnEnemyIndex;
}

} // namespace q2
