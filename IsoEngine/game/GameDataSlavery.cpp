/*
 * Adjusts the story's reputation entry 7 when a person is enslaved or freed. Enslaving also stamps
 * the person with the current time, and freeing reads that stamp to choose between a large and a
 * small loss.
 */
#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

namespace {
constexpr int slaverReputation = 7;
}

void GameData::enslaveAPerson(Character* person) {
    if (Story) {
        double& value = Story->specificReputations[slaverReputation];
        // A negative value jumps straight to 5 and NaN counts as 0, so -12 becomes 5 while 3
        // becomes 8.
        value = value < 0 ? 5 : (std::isnan(value) ? 0 : value) + 5;
    }
    if (person) person->enslavedAt = Time;
}

void GameData::freeASlave(const Character& person) {
    if (!Story) return;
    const bool fresh = std::isfinite(person.enslavedAt) && Time - person.enslavedAt < freshSlaveTime;
    affectSpecificReputation(slaverReputation, fresh ? -7 : -1);
    double& value = Story->specificReputations[slaverReputation];
    const Caravan* you = Caravans.empty() ? nullptr : Caravans.front().get();
    const bool othersHeld = you && std::any_of(you->People.begin(), you->People.end(), [&person](const auto& p) {
                                return p.get() != &person && p->category == PersonCategory::slave;
                            });
    // Written as a negation so that NaN is lifted to 1 as well.
    if (!(value > 0) && othersHeld) value = 1;
}

} // namespace q2
