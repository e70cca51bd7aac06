#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "Interface/PointRecord.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/game/BattleSettings.h"
#include "IsoEngine/game/ObstaclePlacement.h"
#include "platform/display/Container.h"

namespace q2 {

class BattleInterface;
class BattleOptionsWindow;
class Button;
class Caravan;
class Character;
class Dialogue;
class EngineText;
class GameData;
class Item;
class TradeWindow;
class TransportUnit;

// The screen of the tactical battle: it turns the meeting caravans into a battle on its
// board, answers the board's end of the battle (surrender, victory and loot, defeat), and
// leaves for the screen the battle came from.
class BattleMode : public rt::Container {
public:
    using CaravanList = std::vector<std::shared_ptr<Caravan>>;
    using LootEntry = std::variant<std::shared_ptr<Item>, std::shared_ptr<TransportUnit>>;

    static constexpr double viewWidth = 640, viewHeight = 445;
    static constexpr double smallestSide = 1, largestSide = 200;

    // How one caravan enters the battle: its band, and a side of the field (0 north to 3
    // west) with its place among the groups there, or a fixed square.
    struct GroupEntry {
        std::shared_ptr<Caravan> group;
        int type = 1;
        int side = -1;
        int sideIndex = 0;
        std::optional<PointRecord> location;
        PointRecord placedAt; // the point given to the board
    };

    // The parts of one of the two outcome questions.
    struct OutcomeDialogue {
        std::shared_ptr<rt::Container> disp;
        std::shared_ptr<rt::Container> BG;
        std::shared_ptr<EngineText> txt;
        std::shared_ptr<Dialogue> D;
        std::shared_ptr<Button> butt1, butt2, butt3;
    };

    BattleMode(GameData* game, CaravanList allies, CaravanList opponents, CaravanList neutral = {},
               std::shared_ptr<const BattleSettings> settings = nullptr,
               std::shared_ptr<const std::vector<ObstaclePlacement>> obstacles = nullptr);
    ~BattleMode() override;

    // A battle nobody can win, with no opponent that has people, is not started; the
    // reason goes to the log. True when it is refused.
    static bool refuses(const CaravanList& opponents);
    // The reach in squares that a person's weapon slot asks of the field; nothing when the
    // weapon does not count (a gun without rounds of its calibre).
    static std::optional<double> slotReach(Character& person, int slot);

    GameData* GD; // never owns
    std::shared_ptr<BattleField> BF;
    std::shared_ptr<BattleInterface> BI;
    std::shared_ptr<BattleOptionsWindow> battleOptions; // hidden until the HUD's options button
    double allyWarPower = 0, enemyWarPower = 0;
    double maxRange = 0;
    std::vector<GroupEntry> groups;
    bool askedWhenPanicked = false;
    std::optional<int> askedAtTurn;
    std::unique_ptr<OutcomeDialogue> panicDialogue, slavesDialogue;
    std::vector<LootEntry> lootArray;
    std::vector<std::shared_ptr<Character>> slaves;
    CaravanList lootingFromGroups;
    std::shared_ptr<TradeWindow> tradeWindow; // the loot window, while it is open
    std::optional<bool> previousInterfaceState;

    // --- the board's outcome slots ---------------------------------------------------------
    void onLose();
    void onAllPanicked();
    void onWin();

    // --- the answers --------------------------------------------------------------------------
    void imprison();
    void letGo();
    void keepKilling();
    void enslave();
    void leave();
    void escort();

    // Opens the loot window on lootArray; lootClosed runs when it closes.
    void loot();
    // Runs once the loot is gathered and on show, before anything goes back.
    std::function<void()> onLootShown = [] {};
    void lootClosed();

    void remove();

    // HUD and options
    // Builds the HUD and the hidden options window over the board and connects them.
    void connectHud();
    void openOptions();
    void closeOptions();

private:
    // The enemy war power over the allied one, with 0 / 0 as 1.
    double strengthRatio() const;
    std::unique_ptr<OutcomeDialogue> makeDialogue(const std::string& text, int label1, void (BattleMode::*action1)(),
                                                  int label2, void (BattleMode::*action2)(), int label3,
                                                  void (BattleMode::*action3)());
    void dropDialogue(std::unique_ptr<OutcomeDialogue>& dialogue);
    void hidePointerImages();
    // Stops and drops the HUD, then pauses, tears down and drops the board.
    void dropBoardAndHud();
    std::shared_ptr<Caravan> playerCaravan() const;
    std::shared_ptr<Caravan> caravanOf(const Character& person) const;
};

} // namespace q2
