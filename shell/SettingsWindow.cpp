#include "shell/SettingsWindow.h"

namespace q2 {

SettingsWindow::SettingsWindow(GameData* setGD) : GD(setGD) {}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::update() {}

void SettingsWindow::remove() {
    removeChildren();
    GD = nullptr;
}

} // namespace q2
