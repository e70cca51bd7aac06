#include <cmath>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

namespace {

constexpr int slavery = 7; // specific reputation
constexpr double recentlyEnslaved = 10800; // game seconds

} // namespace

void GameData::enslaveAPerson(Character* person) {
    if (Story) {
        double& value = Story->specificReputations[slavery];
        if (std::isnan(value)) value = 0;
        value = value < 0 ? 5 : value + 5;
    }
    if (person) person->enslavedAt = Time;
}

void GameData::freeASlave(const Character& person) {
    if (!Story) return;
    double& value = Story->specificReputations[slavery];
    if (std::isnan(value)) value = 0;
    value -= Time - person.enslavedAt < recentlyEnslaved ? 7 : 1;
    if (value > 0 || Caravans.empty() || !Caravans[0]) return;
    for (const auto& other : Caravans[0]->People)
        if (other && other.get() != &person && other->category == PersonCategory::slave) {
            value = 1;
            return;
        }
}

} // namespace q2
