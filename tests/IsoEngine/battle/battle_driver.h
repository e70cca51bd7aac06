#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rt {
class Headless;
}

namespace q2 {
class BattleField;
class BattleMode;
class Button;
class Caravan;
class Character;
class GameData;
} // namespace q2

namespace q2::testing {

// Plays a battle the way the player meets it, on a game whose travel map is on the test
// stage: it opens the encounter menu on a group and presses an option (approving the
// question some options ask), ends the battle as asked, answers the outcome questions by
// clicking the buttons a policy names, lets the loot close and reports where the game
// ended. While the battle runs, the driver plays the controlled side by its policy
// (standInOrders below): by the field's own operations, or with `byClicks` as the player
// does, by pointer moves and presses on the stage over the field and the HUD. A battle that
// does not end within `frameBudget` frames fails, saying where it stood, so a stuck battle
// never hangs a test.
class BattleDriver {
public:
    enum class End {
        enemyFelled, // every opponent falls; the board then decides
        lost, // the player's leader falls
        panic, // every opponent panics; the board asks what to do
        fought, // nothing is forced: the turns are played until the battle ends by itself
    };
    // Answers by method name: "imprison", "letGo" or "keepKilling"; "enslave", "leave" or
    // "escort".
    struct Policy {
        std::string panic;
        std::string slaves;
        Policy(std::string panic = "imprison", std::string slaves = "escort")
            : panic(std::move(panic)), slaves(std::move(slaves)) {}
    };

    BattleDriver(GameData& game, rt::Headless& runner);

    // The encounter menu `dialogue` (2 hostile, 3 peaceful, 9 scripted) on the group, and the
    // option pressed; true when the battle screen came up.
    bool meet(const std::shared_ptr<Caravan>& group, int dialogue = 2, const std::string& option = "go to battle");
    // Ends the running battle; true when the game left the battle screen.
    bool end(End how) { return end(how, Policy()); }
    bool end(End how, const Policy& policy);
    BattleMode* battle() const;

    std::string report; // "mode <n> after <f> frames"
    std::string failure; // why the run stopped; empty while it has not
    std::vector<std::string> answers; // the outcome buttons pressed, in order
    int frameBudget = 90;
    int frames = 0;
    bool lootShown = false;
    std::size_t lootEntries = 0;

    // A press and release at the button's middle, through the stage.
    void click(const std::shared_ptr<Button>& button);
    // One order for the controlled actor, when the field takes one: a blow or a shot at the
    // nearest opponent, a treatment, a throw, a reload, a walk closer, or the end of the turn.
    void playTurn(BattleField& field);
    // The orders given as the player gives them: the pointer moves to the map point of the
    // target, the square or the spot (projected, plus the view offset) and presses there, and
    // the field's targeting turns the press into the action; reloads, treatment mode and the
    // end of a turn go through the HUD's buttons.
    bool byClicks = false;
    int clicks = 0, hudPresses = 0; // presses on the field and on HUD buttons
    // Plays the opponents' turns by the same rules, in place of the battle AI (which
    // otherwise moves everyone the player does not control).
    bool playOpponents = false;
    // One line per turn started: "<pass>.<index> <name> band <b> HP <hp> AP <ap> at <x>,<y>".
    std::vector<std::string> turnLog;
    // Called with the field before every frame the driver steps.
    std::function<void(BattleField&)> onFrame;

private:
    bool fail(const std::string& why);
    std::string where() const;

    void noteTurn(const BattleField& field);
    void clickTurn(BattleField& field, Character& actor);
    bool pressHud(const std::string& command);
    // The stage point over a map point of the field.
    std::pair<double, double> onStage(const BattleField& field, double x, double y) const;
    bool inView(const BattleField& field, double x, double y) const;

    GameData& game_;
    rt::Headless& runner_;
    int loggedTurn_ = -1, loggedActor_ = -1;
    // A press waits one frame for the targeting, then comes up; one that changed nothing ends
    // the turn.
    bool held_ = false, missed_ = false;
    long lookedAt_ = -1; // the turn the camera last went to the enemy
    double heldX_ = 0, heldY_ = 0, apBefore_ = 0;
    int actorBefore_ = -1, turnBefore_ = -1;
};

// The controlled side's policy by the field's own operations: a treatment of a bleeding
// friend beside the actor, a throw at the nearest opponent within reach, a reload or a shot
// with a firearm, a blow at an opponent beside it, else a walk towards the nearest, else the
// end of the turn.
void standInOrders(BattleField& field, Character& actor);

} // namespace q2::testing
