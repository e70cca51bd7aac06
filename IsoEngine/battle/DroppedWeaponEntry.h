#pragma once

#include <memory>
#include <vector>

#include "platform/display/DisplayObject.h"

namespace q2 {

class Character;

// A weapon lying on a square of the battle field.
struct DroppedWeaponEntry {
    int type = 0; // Weapons row
    std::shared_ptr<rt::DisplayObject> bitmap; // its picture, when a living person dropped it
    Character* character = nullptr; // the fallen person it came from; never owns
    int ammoType = 0; // item type that was loaded, 0 none
    double ammoAmount = 0; // rounds loaded; for a thrown weapon the count in the slot
    std::vector<int> attachments; // Attachments rows, each above 0
};

} // namespace q2
