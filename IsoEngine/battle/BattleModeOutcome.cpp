/*
 * Carries a battle from its end on the board to the mode it came from. When all opponents panic,
 * the player may take prisoners or let them go, which both lead to onWin(), or fight on. onWin()
 * settles people and caravans, collects the spoils in lootArray, and asks about freed slaves
 * before going on to loot(). loot() drops the board, so everything read from it must be gathered
 * by then. lootClosed() returns what was not taken, using the owner tags set in onWin(), and
 * changes the mode.
 */
#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/BattleMode.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr int spoilsText = 1395, takeText = 4169;

constexpr int humanMeat = 174, cash = 97;
constexpr int weaponCategory = 2, attachmentCategory = 4, thrownCategory = 5, animalCategory = 1;
constexpr int beatenCategory = 2; // a single group heading for the nearest town
constexpr int loneSurvivor = 20; // a person of this story role joins the winner
constexpr int surrenderReputation = 5, strengthReputation = 6;

double round(double v) { return std::floor(v + 0.5); }

// A health that is not a number also counts as dead, since the comparison fails.
bool alive(const Character& p) { return !p.dead && p.health() > 0; }

// Null for spoils without an owner, such as weapons picked off the field. The pointer is only
// compared with caravans still held, not followed.
Caravan* tagOf(const BattleMode::LootEntry& entry) {
    return std::visit([](const auto& thing) { return thing->originallyBelongedTo; }, entry);
}

} // namespace

// Falls back to the game's first caravan once loot() has dropped the board.
std::shared_ptr<Caravan> BattleMode::playerCaravan() const {
    if (BF && !BF->GroupCaravans.empty()) return BF->GroupCaravans[0];
    return GD && !GD->Caravans.empty() ? GD->Caravans[0] : nullptr;
}

std::shared_ptr<Caravan> BattleMode::caravanOf(const Character& person) const {
    if (BF)
        for (const auto& caravan : BF->GroupCaravans)
            if (caravan.get() == person.caravan) return caravan;
    // Used when the person's own caravan pointer matches none on the board: a group that holds a
    // number is taken as an index, after a range check.
    if (const int* g = std::get_if<int>(&person.group);
        g && BF && *g >= 0 && std::size_t(*g) < BF->GroupCaravans.size())
        return BF->GroupCaravans[std::size_t(*g)];
    return nullptr;
}

void BattleMode::onLose() {
    if (GD) GD->setMode(GameData::gameOverMode, 2724);
}

void BattleMode::onAllPanicked() {
    if (!BF) return;
    // After an answer the question rests for five turns: asked on turn 12, it stays silent through
    // turn 16 and may return on 17.
    if (askedWhenPanicked && askedAtTurn && BF->turnCounter - *askedAtTurn < 5) return;
    askedAtTurn = BF->turnCounter;
    BF->paused = true;
    BF->interfaceOnOff(false);
    if (!panicDialogue)
        panicDialogue = makeDialogue(Texts::fetch(1387), 1388, &BattleMode::imprison, 1389, &BattleMode::letGo, 1390,
                                     &BattleMode::keepKilling);
    panicDialogue->disp->visible = true;
    askedWhenPanicked = true;
    hidePointerImages();
}

void BattleMode::imprison() {
    // Holds the screen to the end of the call, even if something further down drops the last other
    // reference to it.
    auto keep = weak_from_this().lock();
    auto player = playerCaravan();
    if (BF && player)
        for (const auto& person : std::vector(BF->ActList)) {
            if (!alive(*person) || person->band != 2) continue;
            // Slaves stay with their caravan, because onWin() collects them there for the second
            // question.
            if (person->category == PersonCategory::slave || person->category == PersonCategory::leavingSlave) continue;
            auto from = caravanOf(*person);
            if (!from) continue;
            // Read before the move, as the faction is overwritten with 0 below and enslave() and
            // the morale here depend on the old one.
            person->oldFaction = from->faction();
            // The move must come before onWin(), which strips and disheartens whoever is still in
            // a band 2 caravan.
            from->removePerson(person.get());
            person->category = PersonCategory::prisoner;
            // Good relations make a calmer prisoner: 25 gives 55, while -40 would give -10 and is
            // raised to 1. Without a known old faction the morale is random.
            if (std::isfinite(person->oldFaction) && GD)
                person->setMorale(std::clamp(30 + GD->getFactionRelations(person->oldFaction, 0), 1.0, 100.0));
            else person->setMorale(MathFunctions::random(20, 40));
            person->faction = 0;
            player->addPerson(person);
        }
    dropDialogue(panicDialogue);
    onWin();
}

void BattleMode::letGo() {
    auto keep = weak_from_this().lock();
    GameData* game = GD; // the victory may already have left the screen
    dropDialogue(panicDialogue);
    onWin();
    if (game) game->affectSpecificReputation(surrenderReputation, 1);
}

// Does not go through onWin(): the same battle goes on. askedAtTurn stays set, so the five turns
// of rest apply.
void BattleMode::keepKilling() {
    dropDialogue(panicDialogue);
    if (GD) GD->affectSpecificReputation(surrenderReputation, -1);
    if (!BF) return;
    BF->paused = false;
    // The HUD comes back only if the player has control at this moment; the focus returns to the
    // board because the question's buttons are gone.
    BF->interfaceOnOff(BF->inControl());
    if (rt::Stage* s = BF->stage()) s->setFocus(BF.get());
}

void BattleMode::onWin() {
    auto keep = weak_from_this().lock();
    // loot() clears BF, so a second report of victory after that ends here and does not collect
    // the spoils twice.
    if (!BF || !GD) return;
    hidePointerImages();
    slaves.clear();

    // Winning against the odds; only a real ratio counts (a side without fighters has none).
    const double odds = strengthRatio();
    // Odds are enemy power over allied power as measured at the start: 2 adds 0.2 to the
    // reputation, 1.5 or less adds nothing.
    if (std::isfinite(odds) && odds > 1.5 && GD->Story) {
        double& reputation = GD->Story->specificReputations[strengthReputation];
        // NaN stands for a value not set yet; adding to it would leave it NaN.
        if (std::isnan(reputation)) reputation = 0;
        reputation += odds * 0.1;
    }

    BF->paused = true;
    BF->interfaceOnOff(false);
    lootArray.clear();
    double meat = 0;
    auto player = playerCaravan();
    const bool cannibal = player && player->cannibal;

    // Walks a copy, so that removing people from their caravans cannot disturb the loop. No band
    // is checked here: people of all sides are cleaned up.
    for (const auto& person : std::vector(BF->ActList)) {
        person->flameSoundChannel.stop();
        if (!alive(*person)) {
            if (auto* story = GD->Story.get()) {
                switch (person->specialPurpose) {
                case 1: story->accompanyedByThum = false; break;
                case 2: story->loisIsDead = true; break;
                case 3: story->ozrinIsDead = true; break;
                case 9: story->eliahsManDead = true; break;
                default: break;
                }
            }
            if (cannibal) meat += person->meatAmount();
            // The dead leave their caravans here, so an empty People list further down means that
            // nobody survived.
            if (auto from = caravanOf(*person)) from->removePerson(person.get());
        } else {
            person->unloadWeapon(0);
            person->unloadWeapon(1);
        }
        // Takes back the factor for the odds that the constructor put on battle morale.
        person->setBattleMorale(person->morale());
        person->bleeding = 0;
        person->burning = 0;
        person->bloodDrops.clear();
        person->randomPointer = Character::NaN;
    }
    // Carries no owner tag, so what is left of it goes to a randomly picked beaten caravan.
    if (cannibal && meat > 0) lootArray.push_back(std::make_shared<Item>(humanMeat, meat));

    lootingFromGroups.clear();
    for (std::size_t g = 0; g < BF->GroupCaravans.size(); ++g) {
        const auto caravan = BF->GroupCaravans[g];
        // GroupBands runs parallel to GroupCaravans: one index serves both.
        const int band = BF->GroupBands[g];
        caravan->randomPointer = Caravan::NaN;
        for (const auto& unit : caravan->Transport) unit->randomPointer = TransportUnit::NaN;

        if (band == 2) {
            lootingFromGroups.push_back(caravan);
            // A copy again, because survivors and slaves are taken out of People inside the loop.
            for (const auto& person : std::vector(caravan->People)) {
                // Defeat leaves 60 percent: 55 becomes 33.
                const double morale = round(person->morale() * 0.6);
                person->setMorale(morale);
                person->setBattleMorale(person->morale());
                // Gear on the person is wiped, not added to the loot; a beaten caravan's share of
                // the spoils is its cargo, transport and money. lootClosed() hands out weapons
                // again from what comes back.
                person->weapons = {0, 0};
                person->attachments = {};
                person->loadedAmmo = {nullptr, nullptr};
                person->grenadeAmounts = {0, 0};
                person->Jacket = 0;
                person->Headgear = 0;
                person->equipment.clear();
                person->passengerIn = nullptr;
                // Checked after the wipe, so only the living can join the player or be listed as
                // slaves.
                if (!(person->health() > 0)) continue;
                if (person->specialPurpose == loneSurvivor) {
                    person->category = PersonCategory::storyCharacter;
                    caravan->removePerson(person.get());
                    if (player) player->addPerson(person);
                } else if (person->category == PersonCategory::slave) {
                    const double faction = caravan->faction();
                    if (std::isfinite(faction)) person->faction = int(faction);
                    // Between here and the answer a slave belongs to no caravan; this list keeps
                    // the person alive.
                    slaves.push_back(person);
                    caravan->removePerson(person.get());
                }
            }
            for (const auto& stack : caravan->Cargo) {
                // Copies, so that the trade and the merging below can change amounts without
                // touching the caravan's stacks. The tag remembers where leftovers go back to.
                auto copy = std::make_shared<Item>(stack->type, stack->amount());
                copy->originallyBelongedTo = caravan.get();
                lootArray.push_back(copy);
            }
            for (const auto& unit : std::vector(caravan->Transport)) {
                // Wrecked units and dead animals stay behind for the loop further down.
                if (!(unit->health() > 0)) continue;
                // All links are cut, since the cart, its animal and its riders may end up with
                // different owners.
                unit->cart = nullptr;
                unit->attachedTo = nullptr;
                unit->passengerIn = nullptr;
                unit->Passengers.clear();
                unit->originallyBelongedTo = caravan.get();
                lootArray.push_back(unit);
                caravan->removeTransport(unit);
            }
            caravan->Cargo.clear();
            if (caravan->money > 0) {
                // Money travels as a stack so it can be traded; the caravan's own sum drops to 0
                // to avoid counting it twice. lootClosed() turns it back.
                auto money = std::make_shared<Item>(cash, caravan->money);
                money->originallyBelongedTo = caravan.get();
                lootArray.push_back(money);
                caravan->money = 0;
            }
            if (GD->mapMode) GD->mapMode->storyOnDestroyed(*caravan);
            caravan->aggressive = false;
            caravan->specialPurpose = Caravan::NaN;
            // An empty caravan gets no destination, as it is destroyed at the end of this pass.
            if (!caravan->People.empty()) GD->directCaravanToNearestTown(*caravan);
            caravan->category = beatenCategory;
        } else if (band == 1 && std::isfinite(odds)) {
            for (const auto& person : caravan->People) {
                const double morale = person->morale();
                // Closes part of the gap to 100, more against stronger enemies: morale 60 at odds
                // 2 gains round(40 * 0.05 * 2) = 4.
                person->setMorale(morale + round((100 - morale) * 0.05 * odds));
                person->setBattleMorale(50);
            }
        } else if (band == 1) {
            // Odds that are not finite would spoil the morale sum, so only the battle morale is
            // reset.
            for (const auto& person : caravan->People) person->setBattleMorale(50);
        }

        // Runs for every band, so the player's dead animals give meat too. Wrecks that are not
        // animals leave nothing.
        for (const auto& unit : std::vector(caravan->Transport)) {
            if (unit->health() > 0) continue;
            caravan->removeTransport(unit);
            if (unit->category() != animalCategory) continue;
            const int type = unit->meat();
            // The meat joins an earlier stack of its type if there is one, and then shares that
            // stack's owner tag.
            const auto stack = std::find_if(lootArray.begin(), lootArray.end(), [&](const LootEntry& e) {
                const auto* item = std::get_if<std::shared_ptr<Item>>(&e);
                return item && (*item)->type == type;
            });
            if (stack != lootArray.end()) {
                auto& item = std::get<std::shared_ptr<Item>>(*stack);
                item->setAmount(item->amount() + unit->meatAmount());
            } else {
                lootArray.push_back(std::make_shared<Item>(type, unit->meatAmount()));
            }
        }
        // lootingFromGroups still holds a beaten caravan destroyed here, so the tags pointing to
        // it stay valid until lootClosed().
        if (caravan->People.empty()) {
            caravan->active = false;
            if (GD->mapMode) GD->mapMode->destroyCaravan(caravan);
        }
    }

    for (int x = 0; x < BF->gridWidth; ++x)
        for (int y = 0; y < BF->gridHeight; ++y) {
            const auto& pile = BF->DroppedWeapons[std::size_t(x)][std::size_t(y)];
            if (!pile) continue;
            for (const DroppedWeaponEntry& entry : *pile) {
                const WeaponData* weapon = WeaponsData::Weapons[entry.type];
                const WeaponType* kind = weapon ? WeaponsData::WeaponTypes[weapon->type] : nullptr;
                const bool thrown = kind && kind->category == thrownCategory;
                // A weapon number without an item of its own, if one lies in the pile, adds no
                // weapon.
                if (const auto item = Item::itemNumFromCatSubCat(weaponCategory, entry.type)) {
                    // A thrown entry counts every piece that left the cargo, not one.
                    const double pieces = thrown ? std::max(entry.ammoAmount, 1.0) : 1;
                    lootArray.push_back(std::make_shared<Item>(*item, pieces));
                }
                // Rounds left in a dropped gun become their own stack. Thrown weapons are left
                // out, because their ammoAmount was already counted as pieces.
                if (!thrown && entry.ammoAmount > 0 && entry.ammoType > 0)
                    lootArray.push_back(std::make_shared<Item>(entry.ammoType, entry.ammoAmount));
                for (int attachment : entry.attachments)
                    if (attachment > 0)
                        if (const auto item = Item::itemNumFromCatSubCat(attachmentCategory, attachment))
                            lootArray.push_back(std::make_shared<Item>(*item, 1));
            }
        }
    for (const auto& bolts : BF->DroppedBolts)
        if (bolts) lootArray.push_back(std::make_shared<Item>(bolts->type, bolts->amount()));

    // One stack per item type, in order of first appearance. The first stack's tag wins: 30 pieces
    // from one caravan and 20 from another become 50 that go back to the first. Transport units
    // are not merged.
    std::vector<LootEntry> merged;
    for (const LootEntry& entry : lootArray) {
        const auto* item = std::get_if<std::shared_ptr<Item>>(&entry);
        if (item) {
            const auto earlier = std::find_if(merged.begin(), merged.end(), [&](const LootEntry& e) {
                const auto* other = std::get_if<std::shared_ptr<Item>>(&e);
                return other && (*other)->type == (*item)->type;
            });
            if (earlier != merged.end()) {
                auto& into = std::get<std::shared_ptr<Item>>(*earlier);
                into->setAmount(into->amount() + (*item)->amount());
                continue;
            }
        }
        merged.push_back(entry);
    }
    lootArray = std::move(merged);

    if (!slaves.empty()) {
        std::string text = Texts::replace(Texts::fetch(1391), "@number@", std::to_string(slaves.size()));
        double slavery = 0;
        if (GD->Story) {
            // Uses find and not the index operator, so that asking does not create an entry. A
            // missing or NaN value counts as 0 and brings the extra paragraph.
            const auto it = GD->Story->specificReputations.find(7);
            if (it != GD->Story->specificReputations.end() && !std::isnan(it->second)) slavery = it->second;
        }
        if (slavery <= 0) text += "\n\n" + Texts::fetch(3772);
        slavesDialogue =
            makeDialogue(text, 1392, &BattleMode::enslave, 1393, &BattleMode::leave, 1394, &BattleMode::escort);
        slavesDialogue->disp->visible = true;
    } else {
        loot();
    }
}

void BattleMode::enslave() {
    auto keep = weak_from_this().lock();
    auto player = playerCaravan();
    for (const auto& slave : slaves) {
        slave->faction = 0;
        if (player) player->addPerson(slave);
        // The opposite of imprison(): people on bad terms with their old faction take it better.
        // Relations of -50 give 70; 30 would give -10 and is raised to 5.
        if (std::isfinite(slave->oldFaction) && GD)
            slave->setMorale(std::clamp(20 - GD->getFactionRelations(slave->oldFaction, 0), 5.0, 100.0));
        else slave->setMorale(round(5 + MathFunctions::random(0, 1, false) * 10));
        if (GD) GD->enslaveAPerson();
    }
    dropDialogue(slavesDialogue);
    loot();
}

void BattleMode::leave() {
    auto keep = weak_from_this().lock();
    auto player = playerCaravan();
    // Without slaves no caravan is made, so an empty one cannot reach the map.
    if (GD && player && !slaves.empty()) {
        auto freed = std::make_shared<Caravan>(5, GD->mapMode ? GD->mapMode->mapSymbols : nullptr, GD);
        for (const auto& slave : slaves) {
            slave->category = PersonCategory::volunteer;
            freed->addPerson(slave);
            GD->freeASlave(*slave);
        }
        // The freed caravan starts on the player's spot, so each lists the other as recently met.
        freed->x = player->x;
        freed->y = player->y;
        GD->Caravans.push_back(freed);
        GD->directCaravanToNearestTown(*freed);
        freed->recentlyInteractedCaravans.push_back(player.get());
        player->recentlyInteractedCaravans.push_back(freed.get());
    }
    dropDialogue(slavesDialogue);
    loot();
}

void BattleMode::escort() {
    auto keep = weak_from_this().lock();
    auto player = playerCaravan();
    for (const auto& slave : slaves) {
        // imprison() skips this category just like slaves, so escorted people are not taken
        // prisoner in a later battle.
        slave->category = PersonCategory::leavingSlave;
        slave->faction = 0;
        if (player) player->addPerson(slave);
        slave->setMorale(MathFunctions::random(30, 70));
        if (GD) {
            // Inside the loop, so it counts per person: five escorted slaves add 10.
            GD->affectSpecificReputation(surrenderReputation, 2);
            GD->freeASlave(*slave);
        }
    }
    dropDialogue(slavesDialogue);
    loot();
}

void BattleMode::loot() {
    auto keep = weak_from_this().lock();
    // From here on BF and BI are null.
    dropBoardAndHud();
    onLootShown();
    // A free exchange over the spoils; the cash goes on the table at once.
    tradeWindow = std::make_shared<TradeWindow>(GD);
    addChild(tradeWindow);
    tradeWindow->onExit = [this] {
        auto window = tradeWindow; // the window's own handler is still running
        lootClosed();
    };
    // The window works on lootArray itself through the pointer, so the vector must not be replaced
    // while the window is open. What it holds at closing is what lootClosed() gives back.
    tradeWindow->setPartner(TradePartner(&lootArray), std::make_shared<rt::Container>(), nullptr, std::nullopt, true,
                            std::vector<std::string>{}, rt::toUpper(Texts::fetch(spoilsText)), std::nullopt, false,
                            rt::toUpper(Texts::fetch(takeText)));
    // Follows setPartner, which supplies the stock the money is taken from.
    tradeWindow->takeMoney();
    tradeWindow->visible = true;
}

// Returns the leftovers in two passes, tagged goods to their owners and then the rest at random,
// and only afterwards lets the owners share them out.
void BattleMode::lootClosed() {
    auto keep = weak_from_this().lock();
    std::vector<std::shared_ptr<Caravan>> noted;
    std::vector<LootEntry> aside;
    const auto giveTo = [](Caravan& caravan, const LootEntry& entry) {
        if (const auto* item = std::get_if<std::shared_ptr<Item>>(&entry)) {
            // Cash is money wherever it lands.
            if ((*item)->type == cash) caravan.money += (*item)->amount();
            // Uncapped: the containers may come back after the liquid they held.
            else caravan.addCargo((*item)->type, (*item)->amount(), false, true);
        } else {
            caravan.addTransport(std::get<std::shared_ptr<TransportUnit>>(entry));
        }
    };
    for (const LootEntry& entry : lootArray) {
        // Searching the beaten caravans turns the plain tag into an owning pointer; a null or
        // unknown tag finds nothing and the entry is set aside.
        Caravan* owner = tagOf(entry);
        std::shared_ptr<Caravan> caravan;
        for (const auto& beaten : lootingFromGroups)
            if (beaten.get() == owner) caravan = beaten;
        if (!caravan) {
            aside.push_back(entry);
            continue;
        }
        giveTo(*caravan, entry);
        // Each owner is noted once, however many entries it gets back.
        if (std::find(noted.begin(), noted.end(), caravan) == noted.end()) noted.push_back(caravan);
        // Transport units live on in the caravan, so the tag must not stay on them into a later
        // battle.
        std::visit([](const auto& thing) { thing->originallyBelongedTo = nullptr; }, entry);
    }
    // With no beaten caravan to receive them, the entries set aside are dropped with lootArray.
    if (!lootingFromGroups.empty())
        for (const LootEntry& entry : aside) {
            // The clamp keeps the index valid at both ends of the random range.
            const int pick = int(MathFunctions::random(0, double(lootingFromGroups.size()) - 1));
            giveTo(*lootingFromGroups[std::size_t(std::clamp(pick, 0, int(lootingFromGroups.size()) - 1))], entry);
        }
    lootArray.clear();
    for (const auto& caravan : noted) {
        // Waits until all goods are back, so that weapons, ammunition and armour are shared out
        // from the full cargo.
        caravan->distributeWeapons();
        caravan->distributeAmmo();
        caravan->distributeArmor();
        caravan->distributeLiquidsContainers();
        caravan->distributeTransport();
        caravan->distributeDrivers();
    }
    // Comes last, because the change of mode may take this screen down; without a recorded origin
    // it goes to travel.
    if (GD) GD->setMode(GD->cameFromMode.value_or(GameData::travelMode));
}

} // namespace q2
