#include "shell/OptionsMenu.h"

namespace q2 {

OptionsMenu::OptionsMenu(GameData* GD) : GD(GD) {}

OptionsMenu::~OptionsMenu() = default;

void OptionsMenu::remove() {
    removeChildren();
    GD = nullptr;
}

} // namespace q2
