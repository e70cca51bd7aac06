/*
 * Copies one snapshot of the acting person's state into the widgets that build() made. fill()
 * writes the visible parts in turn and also stores plain values, action costs and the person's
 * pointer, which tooltipAt() reads later on each frame. An action that is not available gets a
 * substitute text on the HUD. The last step gives the battle field a callback through which it
 * switches the HUD on and off.
 */
#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "Interface/Counter.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/Indicator.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/BattleInterface.h"
#include "IsoEngine/battle/InterfaceData.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr std::uint32_t dotArgb = 0xFFC9C4FF;

// Counters, indicators and casts to int need a finite number; casting NaN to an integer is
// undefined.
double orZero(double v) { return std::isfinite(v) ? v : 0; }

std::string upOr193(const std::string& text) { return rt::toUpper(text.empty() ? Texts::fetch(193) : text); }

// A button label: the text in its male form, cut to fit the button.
std::string label(int id) { return rt::toUpper(Texts::fetch(id, 1, 8)); }

// Rounds halves upwards: 2.5 gives 3 and -2.5 gives -2.
std::string whole(double v) { return std::to_string(static_cast<long long>(std::floor(orZero(v) + 0.5))); }

// Both corners are included, so x to x + 1 is two pixels wide.
void fillRect(rt::BitmapData& b, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) b.setPixel32(x, y, dotArgb);
}

} // namespace

void BattleInterface::fill(InterfaceData& data, GameData* game) {
    // In others' turns nothing is touched: the widgets and the stored values keep what the last
    // player's turn gave them.
    if (!data.playersTurn) return;

    // 1
    weaponDescription = data.weaponDescription;
    Name->setText(rt::toUpper(data.name));
    WeaponName->setText(rt::toUpper(data.weaponName));
    const q2::WeaponType* type = WeaponsData::WeaponTypes[data.weaponType];
    WeaponType->setText(type ? rt::toUpper(Texts::fetch(type->name)) : "");
    // 2
    LoadedAmmoAmount->setCounter(orZero(data.loadedAmmoAmount));
    // 3
    if (portraitImage) portraitImage->removeFromParent();
    // A view of the portrait the person keeps: other screens show that one, at their own scale.
    const auto kept = std::dynamic_pointer_cast<rt::Bitmap>(data.portrait);
    // A display object has one parent, so adding the person's own bitmap here would take it off
    // another screen. A portrait that is not a bitmap is used directly, and a null one leaves the
    // holder empty.
    portraitImage = kept ? std::make_shared<rt::Bitmap>(kept->bitmapData, true) : data.portrait;
    if (portraitImage) {
        portraitImage->scaleX = portraitImage->scaleY = 0.24;
        portraitHolder->addChild(portraitImage);
    }
    // 4
    if (weaponIconImage) weaponIconImage->removeFromParent();
    weaponIconImage = std::make_shared<ImportedBitmap>("weaponIcon" + std::to_string(data.weaponInd) + ".png");
    weaponIconImage->x = weaponIconImage->y = 3.75;
    weaponIconImage->scaleX = weaponIconImage->scaleY = 0.25;
    weaponIconHolder->addChildAt(weaponIconImage, 0);
    // 5
    if (data.hasLoadedAmmo) {
        rt::BitmapData& dots = *weaponIconAmmo->bitmapData;
        // The bitmap is reused, so the dots of the previous call must be wiped first.
        dots.fillRect({0, 0, 70, 70}, 0);
        const int loaded = int(std::max(0.0, orZero(data.loadedAmmoAmount)));
        const int n = std::min(loaded, maxAmmoDots);
        for (int i = 0; i < n; ++i) {
            // Fifteen dots to a row, 4 px apart: dot 16 lands at x = 9, y = 9. The limit of 165
            // makes eleven rows, the last at y = 45.
            const int x = 5 + (i % 15) * 4, y = 5 + (i / 15) * 4;
            fillRect(dots, x, y, x + 1, y + 1);
        }
        // Rounds beyond the limit are shown as a plus sign below the last row, drawn as two
        // crossing bars of 10 x 2 and 2 x 10.
        if (loaded > n) {
            fillRect(dots, 5, 57, 14, 58);
            fillRect(dots, 9, 53, 10, 62);
        }
        // The pixels were changed in place, so the bitmap has to be told.
        weaponIconAmmo->invalidate();
        weaponIconAmmo->visible = true;
    } else {
        weaponIconAmmo->visible = false;
    }
    // 6
    weaponIconAimedShot->visible = data.aimedShot;
    weaponIconHeadShot->visible = data.headShot;
    const bool burst = orZero(data.burst) > 1;
    weaponIconBurstSymbol->visible = weaponIconBurstText->visible = burst;
    weaponIconBurstText->setText(burst ? whole(data.burst) : "");
    weaponIconParallelShots->visible = orZero(data.parallelShots) > 1;
    weaponIconScope->visible = data.hasScope;
    weaponIconLaser->visible = data.hasLaser;
    // The two numbers are HUD positions. With the holder at 650 they become 25 beside a scope and
    // 5, the scope's own place, without one.
    weaponIconLaser->x = (data.hasScope ? 675 : 655) - weaponIconHolder->x;
    // 7
    LoadedAmmoName->setText(upOr193(data.loadedAmmoName));
    WeaponModeName->setText(rt::toUpper(data.weaponModeName) + " (" + whole(data.weaponModeAP) + " " +
                            rt::toUpper(Texts::fetch(1095)) + ")");
    // 8
    ReloadAmmoName->setText(upOr193(data.selectedAmmoName));
    ReloadAmmoAmount->setCounter(orZero(data.selectedAmmoAmount));
    // 9
    if (data.hasFirstAid) {
        FirstAidName->setText(rt::toUpper(data.firstAidName));
        setButtonLabel(*firstAidText, label(211));
        healAP = data.healAP;
    } else {
        FirstAidName->setText(upOr193(""));
        setButtonLabel(*firstAidText, upOr193(""));
        // An empty cost makes the tooltip say that the action is not available.
        healAP.reset();
    }
    FirstAidAmount->setCounter(orZero(data.firstAidAmount));
    // 10
    if (!data.pickUpWeaponName.empty()) {
        PickUpItem->setText(rt::toUpper(data.pickUpWeaponName));
        setButtonLabel(*pickUpText, label(196));
        pickUpAP = data.pickUpAP;
    } else {
        PickUpItem->setText(upOr193(""));
        setButtonLabel(*pickUpText, upOr193(""));
        pickUpAP.reset();
    }
    // 11
    HPIndicator->setValue(orZero(data.HP));
    MoraleIndicator->setValue(orZero(data.morale));
    // A maximum of zero counts as no health, which also lights the critically wounded sign below.
    const double hpShare = data.maxHP > 0 ? orZero(data.HP) / data.maxHP : 0;
    // Parts of a bar are dropped: 37 of 50 HP is 14.8 and lights 14 bars, morale 37 is 7.4 and
    // lights 7.
    const int hpBars = int(std::floor(hpShare * 20)), moraleBars = int(std::floor(orZero(data.morale) / 5));
    for (int i = 0; i < 20; ++i) {
        HPBars[std::size_t(i)]->visible = i < hpBars;
        MoraleBars[std::size_t(i)]->visible = i < moraleBars;
    }
    // 12
    APIndicator->setValue(orZero(data.AP));
    // Unlike the bars, a started point lights its dot: 7.5 AP shows 8.
    for (int i = 0; i < 20; ++i) APDots[std::size_t(i)]->visible = i < orZero(data.AP);
    APOverflow->visible = data.AP > 20;
    // 13
    bleedingSign->visible = data.bleeding > 0.5;
    burningSign->visible = data.burning > 0;
    overloadSign->visible = data.overloaded;
    eyeDamageSign->visible = data.eyeDamage;
    armDamageSign->visible = data.armDamage;
    legDamageSign->visible = data.legDamage;
    criticallyWoundedSign->visible = hpShare < 0.25;
    // 14
    characterPointer = data.characterPointer;
    reloadAP = data.reloadAP;
    // Unlike the other two costs, reloadAP is always set. Zero or less means not available, here
    // and in costText().
    setButtonLabel(*reloadText, data.reloadAP > 0 ? label(195) : upOr193(""));
    healingLight->visible = data.healingMode;
    // 15
    yourGroup->setText(std::to_string(data.yourPeople));
    allies->setText(std::to_string(data.allies));
    enemies->setText(std::to_string(data.enemies));
    // Kept unrounded and unchecked; the tooltip code rounds them and shows 0 for NaN.
    HP = data.HP;
    morale = data.morale;
    AP = data.AP;
    // 16
    if (battleField) {
        // Replaced at each fill, so it carries the game pointer of the latest call. A null game
        // skips the tutorial, and the HUD is still switched on.
        battleField->interfaceOnOff = [this, game](bool on) {
            if (on) {
                if (game) game->displayTutorial(26);
                turnOnOff(true);
            } else {
                turnOnOff(false);
            }
        };
    }
}

} // namespace q2
