#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"

namespace q2 {

void BattleField::updateInterface() {
    // Only an acting person has figures to show; a call between turns changes nothing.
    if (nowActing < 0 || std::size_t(nowActing) >= ActList.size() || !ActList[std::size_t(nowActing)]) return;
    onInterfaceUpdate(interfaceData);
}

} // namespace q2
