#pragma once

namespace q2 {

// An offence in a town that its police have yet to find out.
struct IllegalAction {
    int action = 0; // 1 banned goods brought through the gate, 2 banned goods sold to the town
    double amount = 0; // kg of banned goods
    double smugglingSkill = 0; // the player caravan's, at the time
};

} // namespace q2
