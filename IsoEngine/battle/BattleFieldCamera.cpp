/*
 * Moves the view over the battlefield by shifting MobilePart. centerViewOn sets a target position
 * and cameraStep eases the view towards it, carrying the floor tiles and the minimap frame along.
 * moveScreen shifts target and view together, so no easing pulls a scroll back.
 */
#include <algorithm>
#include <cmath>

#include "IsoEngine/battle/BattleField.h"

namespace q2 {

void BattleField::centerViewOn(double x, double y, bool instant) {
    const PointRecord p = map2Screen(x, y);
    viewTargetX = screenWidth / 2 - p.x;
    viewTargetY = screenHeight / 2 - p.y;
    if (instant && MobilePart) {
        MobilePart->x = viewTargetX;
        MobilePart->y = viewTargetY;
    }
}

void BattleField::moveScreen(double dx, double dy) {
    if (!MobilePart) return;
    viewTargetX -= dx;
    viewTargetY -= dy;
    MobilePart->x -= dx;
    MobilePart->y -= dy;
    // Limits unset (before the field is initialised) hold nothing back.
    auto clampX = [&](double& v) {
        if (v > -leftViewLimit) v = -leftViewLimit;
        if (v < screenWidth - rightViewLimit) v = screenWidth - rightViewLimit;
    };
    auto clampY = [&](double& v) {
        if (v > -topViewLimit) v = -topViewLimit;
        if (v < screenHeight - bottomViewLimit) v = screenHeight - bottomViewLimit;
    };
    clampX(viewTargetX);
    clampX(MobilePart->x);
    clampY(viewTargetY);
    clampY(MobilePart->y);
}

void BattleField::cameraStep() {
    if (!MobilePart) return;
    rt::DisplayObject& view = *MobilePart;
    if (view.x != viewTargetX || view.y != viewTargetY) {
        // Half the old speed is kept, which smooths the movement: a gap of 100 from rest moves 10,
        // then the gap of 90 moves 14.
        viewSpeedX = (viewSpeedX + (viewTargetX - view.x) * 0.2) * 0.5;
        viewSpeedY = (viewSpeedY + (viewTargetY - view.y) * 0.2) * 0.5;
        view.x += viewSpeedX;
        view.y += viewSpeedY;
    }
    if (Floor) {
        // The tiles move with the world by less than one tile, so they always cover the view.
        Floor->x = std::fmod(view.x, 450.0) - (view.x > 0 ? 450 : 0);
        Floor->y = std::fmod(view.y, 260.0) - (view.y > 0 ? 260 : 0);
    }
    // Phase 0 lasts until the view is within 50 units of its target on both axes, or ends at once
    // without autoCenter. AI orders wait for the phase 1 set here.
    if (phase == 0 && (!autoCenter || (std::abs(view.x - viewTargetX) < 50 && std::abs(view.y - viewTargetY) < 50))) {
        phase = 1;
        interfaceOnOff(inControl());
    }
    if (view.x != prevMPX || view.y != prevMPY) {
        interfaceData.miniMapFrame->x = -view.x / squareWidth;
        interfaceData.miniMapFrame->y = -view.y / squareHeight;
        prevMPX = view.x;
        prevMPY = view.y;
    }
}

} // namespace q2
