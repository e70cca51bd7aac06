#pragma once

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Container.h"
#include "platform/display/EventDispatcher.h"

namespace q2 {

class BattleField;
class Character;
class Counter;
class EngineText;
class GameData;
class Indicator;
class InterfaceButton;
class InterfaceData;

// The battle's head-up display round the 640 x 445 field view: the acting person of the
// player's side with its weapon, ammunition, first aid and the weapon at its feet, the
// minimap, the combat log over the view, tooltips, and hatching outside the player's turns.
class BattleInterface : public rt::Container {
public:
    static constexpr double viewWidth = 640, viewHeight = 445;
    static constexpr unsigned pointerInfoBGColor = 0xB8B2A0;
    static constexpr unsigned pointerInfoFGColor = 0x42360B;
    static constexpr unsigned unlitColor = 0x403E26, litColor = 0xA3A183;
    static constexpr unsigned symbolColor = 0x261E00;
    static constexpr int logTTL = 250, logFade = 30;
    static constexpr double logLineHeight = 15;
    static constexpr int maxAmmoDots = 165;

    explicit BattleInterface(BattleField* battleField);
    ~BattleInterface() override;

    BattleField* battleField; // never owns

    // --- value displays ------------------------------------------------------------------
    std::shared_ptr<EngineText> Name, WeaponName, WeaponType, LoadedAmmoName, WeaponModeName, ReloadAmmoName,
        FirstAidName, PickUpItem;
    std::shared_ptr<Counter> LoadedAmmoAmount, ReloadAmmoAmount, FirstAidAmount;
    std::shared_ptr<Indicator> HPIndicator, MoraleIndicator, APIndicator;
    // Lit elements over their unlit twins, 20 each.
    std::vector<rt::DisplayObjectPtr> HPBars, MoraleBars, APDots;
    rt::DisplayObjectPtr APOverflow;

    // --- status signs: a lit copy over an unlit one ----------------------------------------
    rt::DisplayObjectPtr bleedingSign, burningSign, overloadSign, eyeDamageSign, armDamageSign, legDamageSign,
        criticallyWoundedSign;

    // --- weapon icon ---------------------------------------------------------------------------
    std::shared_ptr<rt::Container> weaponIconHolder;
    rt::DisplayObjectPtr weaponIconImage;
    std::shared_ptr<rt::Bitmap> weaponIconAmmo; // 70 x 70, the dots of the loaded rounds
    rt::DisplayObjectPtr weaponIconAimedShot, weaponIconHeadShot, weaponIconParallelShots, weaponIconBurstSymbol,
        weaponIconScope, weaponIconLaser;
    std::shared_ptr<EngineText> weaponIconBurstText;

    std::shared_ptr<rt::Container> portraitHolder;
    rt::DisplayObjectPtr portraitImage;
    std::shared_ptr<EngineText> reloadText, firstAidText, pickUpText;
    // A 60 px button's caption, made smaller until it fits: some words are longer than the button.
    static void setButtonLabel(EngineText& label, const std::string& text);
    rt::DisplayObjectPtr healingLight;
    std::shared_ptr<EngineText> yourGroup, allies, enemies;

    // --- tooltip -------------------------------------------------------------------------------
    std::shared_ptr<EngineText> pointerInfoText;
    std::shared_ptr<rt::Shape> pointerInfoBG;

    // --- what the tooltips read ----------------------------------------------------------------
    std::string weaponDescription;
    double HP = std::numeric_limits<double>::quiet_NaN(), morale = HP, AP = HP;
    std::optional<double> reloadAP, healAP, pickUpAP; // none: the action is not available
    Character* characterPointer = nullptr;

    std::shared_ptr<rt::Bitmap> disabledScreen; // the hatching over the HUD only

    struct LogLine {
        int TTL = logTTL, fade = logFade, counter = 0;
        std::shared_ptr<rt::Bitmap> TF; // the line drawn once
    };
    std::vector<LogLine> visibleMessages;
    std::shared_ptr<rt::Container> logLayer; // over the whole HUD; takes no pointer events

    bool stopped = false;
    bool draggingView = false;

    std::function<void()> onClickPortrait;
    std::function<void()> onOpenOptions = [] {};

    std::vector<std::shared_ptr<InterfaceButton>> buttons;

    void EF(rt::Event* event = nullptr);
    void addMessage(int kind, const std::string& text);
    void turnOnOff(bool on);
    // delta below 0: the wheel turned down.
    void mouseWheel(int delta);
    void clickMouse(rt::Event* event = nullptr);
    void releaseMouse(rt::Event* event = nullptr);
    void openOptions();
    void clickPortraitExternal(rt::Event* event = nullptr);
    void remove();

    // The field's onInterfaceUpdate: shows the player's acting person; nothing in others' turns.
    void fill(InterfaceData& data, GameData* game);

    // The tooltip text at a HUD point, as the frame would show it.
    std::string tooltipAt(double x, double y) const;
    // Places the tooltip box for a pointer position (the text already set).
    void placeTooltip(double px, double py);

private:
    void build();
    void placeMiniMap();
    void stepLog();
    rt::ListenerId downListener_ = 0, upListener_ = 0, frameListener_ = 0, addedListener_ = 0;
    rt::ListenerId leaveListener_ = 0, wheelListener_ = 0;
    rt::Stage* listeningStage_ = nullptr;
};

} // namespace q2
