/*
 * Plays whole battles without a person at the controls, from the encounter menu to the moment the
 * game leaves battle mode. meet opens the fight, and end forces an outcome or lets the fight run,
 * then loops frame by frame, answering dialogues and giving the current actor orders. A shared
 * decision routine picks each order; it is carried out either by direct calls on the field or by
 * simulated pointer and HUD presses. A pointer press is held over one frame, so its state is kept
 * between calls.
 */
#include "IsoEngine/battle/battle_driver.h"

#include <cmath>

#include "Data/WeaponTypes.h"
#include "Interface/Button.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/BattleInterface.h"
#include "IsoEngine/battle/BattleMode.h"
#include "IsoEngine/battle/InterfaceButton.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/CaravanEncounterMenu.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/headless/Headless.h"

namespace q2::testing {

BattleDriver::BattleDriver(GameData& game, rt::Headless& runner) : game_(game), runner_(runner) {}

// Null whenever another kind of screen is showing. The screen can change during any frame, so
// callers ask again instead of keeping the pointer.
BattleMode* BattleDriver::battle() const { return dynamic_cast<BattleMode*>(game_.currentScreenContainer.get()); }

// Returns false so that a caller can record the reason and give up in one statement. A later
// failure replaces an earlier one.
bool BattleDriver::fail(const std::string& why) {
    failure = why + " (" + where() + ")";
    return false;
}

std::string BattleDriver::where() const {
    std::string out = "mode " + std::to_string(game_.mode) + " after " + std::to_string(frames) + " frames";
    if (const BattleMode* b = battle()) {
        out += b->BF ? std::string(", board ") + (b->BF->paused ? "paused" : "running") +
                           (b->BF->gameEnded ? ", ended" : "")
                     : ", no board";
        if (b->panicDialogue) out += ", the panic question open";
        if (b->slavesDialogue) out += ", the slaves question open";
    }
    return out;
}

// Lets one frame pass before pressing, and reads the button's position after it, so a button that
// has just appeared or moved is hit where it now stands. That frame counts toward the budget.
void BattleDriver::click(const std::shared_ptr<Button>& button) {
    runner_.step();
    ++frames;
    const rt::Point at = button->localToGlobal({20, 10});
    runner_.click(at.x, at.y);
}

// Opens the encounter, chooses the option by its text and confirms if a question follows. Succeeds
// only if a battle screen is up afterwards.
bool BattleDriver::meet(const std::shared_ptr<Caravan>& group, int dialogue, const std::string& option) {
    MapMode* map = game_.mapMode.get();
    if (!map) return fail("no travel map");
    MapMode::DialogueArgs args;
    args.group = group;
    map->openDialogue(dialogue, {}, args);
    auto menu = map->dialoguesOpen.empty() ? nullptr
                                           : std::dynamic_pointer_cast<CaravanEncounterMenu>(map->dialoguesOpen.back());
    if (!menu) return fail("no encounter menu");
    // The index found among the shown options is used on the buttons as well, so the two lists
    // must run in the same order.
    std::size_t i = 0;
    while (i < menu->shownOptions.size() && menu->shownOptions[i] != option) ++i;
    if (i == menu->shownOptions.size()) return fail("the menu offers no \"" + option + "\"");
    click(menu->buttons[i]);
    if (!battle() && !map->openDialoguesData.empty() && map->openDialoguesData.back().num == MapMode::questionDialogue)
        click(map->newestBox()->approveButton);
    if (!battle()) return fail("no battle screen");
    // The callback captures this driver, so the driver must live as long as the battle screen may
    // call it. The loot is counted at the moment it is shown.
    battle()->onLootShown = [this] {
        lootShown = true;
        lootEntries = battle()->lootArray.size();
    };
    return true;
}

// Sets up the chosen ending once, then runs frames until the game leaves battle mode. Returns
// false, with the reason in failure, when there is no battle, an answer is unknown or the frame
// budget runs out.
bool BattleDriver::end(End how, const Policy& policy) {
    BattleMode* b = battle();
    // A fight that ended by itself may have dropped its board already, on its way to the loot.
    if (!b || (!b->BF && how != End::fought)) return fail("no battle to end");
    if (BattleField* field = b->BF.get()) {
        switch (how) {
        case End::enemyFelled:
            // The opponents are marked dead directly, without Hit, and the frames that follow let
            // the battle find that out.
            for (const auto& person : field->ActList)
                if (person->band == 2) {
                    person->setHP(0);
                    person->dead = true;
                }
            break;
        case End::lost:
            // What the turn engine does when the leader falls.
            field->GroupCaravans[0]->People[0]->setHP(0);
            field->loseTheGame();
            break;
        case End::panic:
            // What the turn engine does at a turn change when no opponent will fight on.
            field->onAllPanicked();
            break;
        case End::fought: break;
        }
    }
    while (game_.mode == GameData::battleMode) {
        // Keeps a fight that neither side can finish from looping forever.
        if (frames >= frameBudget) return fail("the battle did not end");
        // Fetched anew on each round because the last frame may have replaced the screen.
        b = battle();
        if (!b) return fail("mode 2 without a battle screen");
        // Presses the button whose place in names matches the answer, so names must follow the
        // order butt1, butt2, butt3.
        const auto pick = [&](BattleMode::OutcomeDialogue& d, const std::string& answer,
                              const std::vector<std::string>& names) {
            const std::shared_ptr<Button> buttons[] = {d.butt1, d.butt2, d.butt3};
            for (std::size_t k = 0; k < names.size(); ++k)
                if (names[k] == answer) {
                    answers.push_back(answer);
                    click(buttons[k]);
                    return true;
                }
            return fail("no answer \"" + answer + "\"");
        };
        // Questions and the loot window come before any fighting. Each branch goes back to the
        // loop's start because click has already run and counted a frame.
        if (b->panicDialogue) {
            if (!pick(*b->panicDialogue, policy.panic, {"imprison", "letGo", "keepKilling"})) return false;
            continue;
        }
        if (b->slavesDialogue) {
            if (!pick(*b->slavesDialogue, policy.slaves, {"enslave", "leave", "escort"})) return false;
            continue;
        }
        if (b->tradeWindow && b->tradeWindow->visible) {
            // Leave the spoils: everything on the table goes back, so the question comes.
            if (b->tradeWindow->ConfirmDialogue->visible) click(b->tradeWindow->ConfirmDialogue->approveButton);
            else click(b->tradeWindow->exitButton);
            continue;
        }
        if (b->BF) {
            if (onFrame) onFrame(*b->BF);
            // Logged before the actor is given an order, so the line shows the HP, AP and square
            // the turn began with.
            noteTurn(*b->BF);
            playTurn(*b->BF);
        }
        runner_.step();
        ++frames;
    }
    report = "mode " + std::to_string(game_.mode) + " after " + std::to_string(frames) + " frames";
    return true;
}

// Adds one line per turn, not per frame, by remembering the last turn counter and actor index. An
// entry reads like "3.1 name band 2 HP 14 AP 6 at 10,12".
void BattleDriver::noteTurn(const BattleField& field) {
    const Character* a = field.actor();
    if (!a || (field.turnCounter == loggedTurn_ && field.nowActing == loggedActor_)) return;
    loggedTurn_ = field.turnCounter;
    loggedActor_ = field.nowActing;
    // Rounds to the nearest whole number with halves going up: 6.5 is shown as 7.
    const auto whole = [](double v) { return std::to_string(long(std::floor(v + 0.5))); };
    turnLog.push_back(std::to_string(field.turnCounter) + "." + std::to_string(field.nowActing) + " " + a->name +
                      " band " + whole(a->band) + " HP " + whole(a->HP()) + " AP " + whole(a->AP) + " at " +
                      whole(a->squareX) + "," + whole(a->squareY));
}

// Gives at most one order per frame. A held press is dealt with first, even on a paused or ended
// field, so the button is not left down.
void BattleDriver::playTurn(BattleField& field) {
    if (held_) {
        // The targeting had its frame: the button comes up, and a press that changed nothing
        // ends the turn next.
        runner_.release(heldX_, heldY_);
        held_ = false;
        const Character* a = field.actor();
        // Same actor, same turn, same AP and still in control together mean that the press had no
        // effect. Without this check the same useless press would be repeated for good.
        missed_ = field.inControl() && field.nowActing == actorBefore_ && field.turnCounter == turnBefore_ && a &&
                  a->AP == apBefore_;
        return;
    }
    if (field.paused || field.gameEnded) return;
    Character* actor = field.actor();
    // An opponent's turn is the driver's: taken under control, the AI leaves it alone.
    if (playOpponents && actor && !actor->controlled && actor->band == 2) {
        actor->controlled = true;
        // Plans the AI had already queued are dropped, so they do not run alongside the driver's
        // orders.
        actor->AICue.clear();
        actor->squaresToProcess.clear();
    }
    if (!field.inControl()) return;
    if (byClicks) clickTurn(field, *actor);
    else standInOrders(field, *actor);
}

namespace {

constexpr int thrownCategory = 5;

// What the policy wants of the actor now.
struct Order {
    // endTurn is the default, so an empty Order returned from decide means that the actor has
    // nothing useful left to do.
    enum Kind { endTurn, heal, throwAt, reload, attack, walk } kind = endTurn;
    Character* who = nullptr;
    std::vector<PointRecord> way; // a walk's squares
};

// Measures straight-line distance in squares and skips the actor's own band, band 3 and the dead.
// On a tie the earlier one in ActList stays; with nobody left the result is null.
Character* nearestOpponent(const BattleField& f, const Character& a) {
    Character* nearest = nullptr;
    double best = INFINITY;
    for (const auto& p : f.ActList) {
        if (p->band == a.band || p->band == 3 || p->dead || !(p->HP() > 0)) continue;
        const double d = std::hypot(p->squareX - a.squareX, p->squareY - a.squareY);
        if (d < best) {
            best = d;
            nearest = p.get();
        }
    }
    return nearest;
}

// Tries healing, throwing, shooting, striking and walking in that order, and takes the first that
// applies. It changes nothing on the field, so it can be asked again with mayReload false after a
// reload has failed.
Order decide(BattleField& f, Character& a, bool mayReload) {
    Character* nearest = nearestOpponent(f, a);
    if (!nearest) return {};
    if (a.hasFirstAid && a.AP >= a.healAP())
        for (const auto& p : f.ActList) {
            if (p->band != a.band || p->dead || !(p->HP() > 0) || !(p->bleeding >= 1)) continue;
            // Reaches the actor's own square and the four beside it; a diagonal neighbour gives 1
            // + 1 = 2 and is passed over.
            if (std::abs(p->squareX - a.squareX) + std::abs(p->squareY - a.squareY) > 1) continue;
            return {Order::heal, p.get(), {}};
        }
    const WeaponType* kind = a.currentWeaponType();
    if (kind && kind->category == thrownCategory && a.grenadeAmounts[std::size_t(a.currSlot == 1 ? 1 : 0)] > 0) {
        // The throw distance is converted to pixels because x and y, unlike squareX and squareY,
        // are pixel positions.
        const double reach = a.maxThrowDistance(f.initialGrenadeHeight, f.grenadeAngle) * f.pixelsPerMeter;
        const double d = std::hypot(nearest->x - a.x, nearest->y - a.y);
        // not at a foe beside the thrower: the blast would take the thrower too
        if (d <= reach && d >= 3 * f.squareWidth)
            return a.AP >= a.weaponModeAP() ? Order{Order::throwAt, nearest, {}} : Order{};
    }
    if (kind && kind->category >= 2 && kind->category <= 4) {
        const std::shared_ptr<Item> ammo = a.currentAmmo();
        if (!(ammo && ammo->amount() > 0)) {
            // with nothing left to load, the actor closes in all the same
            if (mayReload && a.AP >= a.currentWeaponReloadAP()) return {Order::reload, nullptr, {}};
        } else if (f.calculateHitChance(a, *nearest) > 0) {
            // With a possible shot but too little AP the turn ends here, so the actor keeps its
            // place. A hit chance of zero falls through to closing in.
            return a.AP >= a.weaponModeAP() ? Order{Order::attack, nearest, {}} : Order{};
        }
    }
    const int ax = int(a.squareX), ay = int(a.squareY), tx = int(nearest->squareX), ty = int(nearest->squareY);
    // Only the four straight neighbours count as adjacent; from a diagonal square the actor still
    // walks.
    if (std::abs(ax - tx) + std::abs(ay - ty) == 1)
        return a.AP >= a.weaponModeAP() ? Order{Order::attack, nearest, {}} : Order{};
    // The shortest way to a square beside the opponent.
    std::optional<std::vector<PointRecord>> way;
    // Paths lead to the free squares around the opponent, not to the one it stands on. The path
    // with the fewest squares wins, and the first found wins a tie.
    for (const PointRecord& d : BattleField::directions) {
        const int gx = tx + int(d.x), gy = ty + int(d.y);
        if (!f.ASMap->walkable(gx, gy)) continue;
        auto found = f.ASMap->findPath(ax, ay, gx, gy);
        if (found && (!way || found->size() < way->size())) way = std::move(found);
    }
    if (!way || way->empty() || a.AP < f.walkCost(a)) return {};
    return {Order::walk, nullptr, std::move(*way)};
}

} // namespace

// Carries the decision out through direct calls, with no pointer or HUD involved.
void standInOrders(BattleField& f, Character& a) {
    Order order = decide(f, a, true);
    if (order.kind == Order::reload) {
        // The person's own reload is called here and not the field's order, so the AP is charged
        // by hand, and only if it worked.
        const double cost = a.currentWeaponReloadAP();
        if (a.reload()) {
            a.AP -= cost;
            f.updateInterface();
            return;
        }
        // With mayReload false no second reload can be chosen, so the reload case below has
        // nothing to do.
        order = decide(f, a, false);
    }
    switch (order.kind) {
    case Order::endTurn: f.nextTurn(); break;
    case Order::heal: f.heal(*order.who); break;
    case Order::throwAt: f.orderThrow(a, order.who->x, order.who->y); break;
    case Order::attack:
        // Orders are not accepted in phase 2, so the next frame does not give another one on top
        // of the running attack.
        f.phase = 2;
        f.startAttack(a, *order.who);
        break;
    case Order::walk:
        // The way is in squares and must be converted into the field's Path before the walk
        // begins.
        f.Path = f.convertAStoPath(order.way);
        f.beginWalk();
        break;
    case Order::reload: break;
    }
}

// Goes from map to screen, adds the scroll offset of MobilePart, then converts to stage
// coordinates for the pointer. A missing MobilePart counts as no offset.
std::pair<double, double> BattleDriver::onStage(const BattleField& field, double x, double y) const {
    const PointRecord p = field.map2Screen(x, y);
    const double ox = field.MobilePart ? field.MobilePart->x : 0, oy = field.MobilePart ? field.MobilePart->y : 0;
    const rt::Point at = field.localToGlobal({p.x + ox, p.y + oy});
    return {at.x, at.y};
}

// Clear of the band along the edges, where the pointer would scroll the view.
bool BattleDriver::inView(const BattleField& field, double x, double y) const {
    const PointRecord p = field.map2Screen(x, y);
    const double sx = p.x + (field.MobilePart ? field.MobilePart->x : 0),
                 sy = p.y + (field.MobilePart ? field.MobilePart->y : 0);
    // Ten pixels more than the scrolling band, so a target near its border is refused as well.
    const double margin = field.screenMoveMargin + 10;
    return sx >= margin && sy >= margin && sx <= field.screenWidth - margin && sy <= field.screenHeight - margin;
}

// Finds the button by the order it carries. Unlike click it runs no frame, so the caller's loop
// supplies the next one. False means there is no HUD or no such button.
bool BattleDriver::pressHud(const std::string& command) {
    BattleMode* b = battle();
    if (!b || !b->BI) return false;
    for (const auto& button : b->BI->buttons)
        if (button->parameter == command) {
            const rt::Point p = button->localToGlobal({6, 6});
            runner_.click(p.x, p.y);
            ++hudPresses;
            return true;
        }
    return false;
}

void BattleDriver::clickTurn(BattleField& f, Character& a) {
    // Packs turn and actor into one number: turn 3 with actor 2 gives 3002. This stays unique
    // while actor indexes are below 1000.
    const long turn = long(f.turnCounter) * 1000 + f.nowActing;
    // A miss belongs to the turn it happened in and must not end the next actor's turn.
    if (turn != long(turnBefore_) * 1000 + actorBefore_) missed_ = false;
    // The view must stand still, or the square under the pointer moves before the press counts.
    if (f.MobilePart &&
        (std::abs(f.MobilePart->x - f.viewTargetX) > 0.5 || std::abs(f.MobilePart->y - f.viewTargetY) > 0.5))
        return;
    const auto endTurn = [&] {
        missed_ = false;
        // The failure is only recorded here; the loop in end runs on and may stop at its frame
        // budget.
        if (!pressHud("next turn")) fail("no HUD button to end the turn");
    };
    if (missed_) return endTurn();

    Order order = decide(f, a, true);
    if (order.kind == Order::reload) {
        pressHud("reload");
        const std::shared_ptr<Item> after = a.currentAmmo();
        // Either control has moved on or the magazine is filled, and the next frame decides
        // afresh. If it is still empty, a second decision is made without reloading.
        if (!f.inControl() || f.actor() != &a || (after && after->amount() > 0)) return;
        order = decide(f, a, false);
    }
    double x = 0, y = 0;
    switch (order.kind) {
    case Order::endTurn: return endTurn();
    case Order::reload: return;
    case Order::heal:
        // The mode has to be on before a press on the patient heals, so switching takes this frame
        // and the press comes in a later one.
        if (!f.healingMode) {
            pressHud("switch healing mode");
            return;
        }
        x = order.who->x;
        y = order.who->y;
        break;
    case Order::throwAt:
    case Order::attack:
        x = order.who->x;
        y = order.who->y;
        break;
    case Order::walk: {
        // The farthest square of the way that shows in the view.
        std::size_t k = order.way.size();
        // Steps back from the far end until a square's centre is in view; k is one more than the
        // index. The 0.5 aims at the middle, so column 4 is pressed at 4.5 square widths.
        while (k > 0 &&
               !inView(f, (order.way[k - 1].x + 0.5) * f.squareWidth, (order.way[k - 1].y + 0.5) * f.squareHeight))
            --k;
        if (k == 0) return endTurn();
        x = (order.way[k - 1].x + 0.5) * f.squareWidth;
        y = (order.way[k - 1].y + 0.5) * f.squareHeight;
        break;
    }
    }
    if (!inView(f, x, y)) {
        // Out of sight: the camera goes to the nearest enemy once a turn, as the player's E does.
        if (lookedAt_ != turn) {
            lookedAt_ = turn;
            runner_.key('E');
            return;
        }
        return endTurn();
    }
    const auto [px, py] = onStage(f, x, y);
    runner_.move(px, py);
    // Pressed but not released: the next playTurn call lets go, after a frame in which the field
    // can take aim.
    runner_.press(px, py);
    ++clicks;
    held_ = true;
    heldX_ = px;
    heldY_ = py;
    // What playTurn compares after the release to tell whether the press did anything.
    actorBefore_ = f.nowActing;
    turnBefore_ = f.turnCounter;
    apBefore_ = a.AP;
}

} // namespace q2::testing
