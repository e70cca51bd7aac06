/*
 * Runs the caravan menu's hover tooltip. cursorControl lets the open page and then the containers
 * add their lines to one list, and updateCursorInfo fades, redraws and places the box for it.
 * Nothing happens while the menu is stopped or the tutorial is on.
 */
#include <algorithm>

#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Stage.h"

namespace q2 {

void CaravanMenu::cursorControl(rt::Event*) {
    if (stopped || (GD && GD->tutorialOn)) return;
    std::vector<TooltipLine> L;
    // False, which only the equipment page can cause, leaves the tooltip exactly as it was.
    if (!pageHoverStep(L)) return;
    manageContainersHoverStep(L);
    const rt::Stage* s = stage();
    updateCursorInfo(L, s ? s->pointerX() : 0, s ? s->pointerY() : 0);
}

bool CaravanMenu::pageHoverStep(std::vector<TooltipLine>& L) {
    const rt::Stage* s = stage();
    if (category == crewPage && s) crewHoverStep(L, s->pointerX(), s->pointerY());
    if (category == workshopPage && s) workshopHoverStep(s->pointerX(), s->pointerY());
    if (category == passengersPage && s) passengersHoverStep(L, s->pointerX(), s->pointerY());
    return category != equipmentPage || equipmentHoverStep(L);
}

void CaravanMenu::releaseButton(rt::Event*) {
    if (stopped || (GD && GD->tutorialOn)) return;
    manageContainersRelease();
}

void CaravanMenu::updateCursorInfo(const std::vector<TooltipLine>& L, double pointerX, double pointerY) {
    if (!cursorInfo) return;
    // An empty list sets alpha back to 0, so the next tooltip fades in from the start, one
    // tooltipFade per call.
    if (L.empty()) cursorInfo->alpha = 0;
    else if (cursorInfo->alpha < 1) cursorInfo->alpha = std::min(1.0, cursorInfo->alpha + tooltipFade);
    cursorInfo->visible = !L.empty() && !(calculator && calculator->visible);
    if (!cursorInfo->visible) return;

    cursorInfo->removeChildren();
    double R = 0, B = 0;
    for (const TooltipLine& line : L) {
        cursorInfo->addChild(std::make_shared<EngineText>(line.text, tooltipText, line.size, line.align, 10, line.y,
                                                          line.width, line.height));
        R = std::max(R, 10 + line.width);
        B = std::max(B, line.y + line.height);
    }
    rt::Graphics& g = cursorInfo->graphics;
    g.clear();
    g.lineStyle(1, tooltipText);
    g.beginFill(tooltipFill);
    g.drawRect(0, 0, R + 10, B + 5);
    g.endFill();

    cursorInfo->x = pointerX + tooltipOffsetX;
    cursorInfo->y = pointerY + tooltipOffsetY;
    if (cursorInfo->y + B + 5 > tooltipBottom) cursorInfo->y = tooltipBottom - B - 5;
    // The box is R + 10 wide, so on this side its right edge meets the pointer: with R 210 and the
    // pointer at 600 it spans 380 to 600.
    if (cursorInfo->x + R + 5 > tooltipRight) cursorInfo->x = pointerX - R - 10;
}

} // namespace q2
