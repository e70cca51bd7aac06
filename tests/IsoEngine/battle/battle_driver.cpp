#include "IsoEngine/battle/battle_driver.h"

#include <cmath>

#include "Interface/Button.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/BattleMode.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/CaravanEncounterMenu.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/headless/Headless.h"

namespace q2::testing {

BattleDriver::BattleDriver(GameData& game, rt::Headless& runner) : game_(game), runner_(runner) {}

BattleMode* BattleDriver::battle() const { return dynamic_cast<BattleMode*>(game_.currentScreenContainer.get()); }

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

void BattleDriver::click(const std::shared_ptr<Button>& button) {
    runner_.step();
    ++frames;
    const rt::Point at = button->localToGlobal({20, 10});
    runner_.click(at.x, at.y);
}

bool BattleDriver::meet(const std::shared_ptr<Caravan>& group, int dialogue, const std::string& option) {
    MapMode* map = game_.mapMode.get();
    if (!map) return fail("no travel map");
    MapMode::DialogueArgs args;
    args.group = group;
    map->openDialogue(dialogue, {}, args);
    auto menu = map->dialoguesOpen.empty() ? nullptr
                                           : std::dynamic_pointer_cast<CaravanEncounterMenu>(map->dialoguesOpen.back());
    if (!menu) return fail("no encounter menu");
    std::size_t i = 0;
    while (i < menu->shownOptions.size() && menu->shownOptions[i] != option) ++i;
    if (i == menu->shownOptions.size()) return fail("the menu offers no \"" + option + "\"");
    click(menu->buttons[i]);
    if (!battle() && !map->openDialoguesData.empty() && map->openDialoguesData.back().num == MapMode::questionDialogue)
        click(map->newestBox()->approveButton);
    if (!battle()) return fail("no battle screen");
    battle()->onLootShown = [this] {
        lootShown = true;
        lootEntries = battle()->lootArray.size();
    };
    return true;
}

bool BattleDriver::end(End how, const Policy& policy) {
    BattleMode* b = battle();
    // A fight that ended by itself may have dropped its board already, on its way to the loot.
    if (!b || (!b->BF && how != End::fought)) return fail("no battle to end");
    if (BattleField* field = b->BF.get()) {
        switch (how) {
        case End::enemyFelled:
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
        if (frames >= frameBudget) return fail("the battle did not end");
        b = battle();
        if (!b) return fail("mode 2 without a battle screen");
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
            noteTurn(*b->BF);
            playTurn(*b->BF);
        }
        runner_.step();
        ++frames;
    }
    report = "mode " + std::to_string(game_.mode) + " after " + std::to_string(frames) + " frames";
    return true;
}

void BattleDriver::noteTurn(const BattleField& field) {
    const Character* a = field.actor();
    if (!a || (field.turnCounter == loggedTurn_ && field.nowActing == loggedActor_)) return;
    loggedTurn_ = field.turnCounter;
    loggedActor_ = field.nowActing;
    const auto whole = [](double v) { return std::to_string(long(std::floor(v + 0.5))); };
    turnLog.push_back(std::to_string(field.turnCounter) + "." + std::to_string(field.nowActing) + " " + a->name +
                      " band " + whole(a->band) + " HP " + whole(a->HP()) + " AP " + whole(a->AP) + " at " +
                      whole(a->squareX) + "," + whole(a->squareY));
}

void BattleDriver::playTurn(BattleField& field) {
    if (field.paused || field.gameEnded) return;
    Character* actor = field.actor();
    // An opponent's turn is the driver's: taken under control, the AI leaves it alone.
    if (playOpponents && actor && !actor->controlled && actor->band == 2) {
        actor->controlled = true;
        actor->AICue.clear();
        actor->squaresToProcess.clear();
    }
    if (field.inControl()) field.standInOrders(*actor);
}

} // namespace q2::testing
