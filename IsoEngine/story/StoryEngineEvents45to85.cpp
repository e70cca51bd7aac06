/*
 * Fills the story's event table with the handlers for events 45 to 85. A handler works on the
 * StoryEngine passed to it: it sets flags and timers in the main story record, spawns or redirects
 * squads, changes towns and adds people to the player's caravan. Events depend on each other
 * through those flags and through role numbers, since a squad or person tagged in one event is
 * found again by its role in a later one. Some handlers run other events directly, and the small
 * helpers at the top hold the spawning and supplying steps they share.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/ScriptedPeople.h"
#include "IsoEngine/story/StoryEngine.h"
#include "platform/core/SeededRandom.h"

namespace q2 {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int squadFood = 75; // what a squad fills its free capacity with
constexpr int ration = 168; // one per head on the longer marches
constexpr int ammoCrate = 167;

// Rations by the head count the squad was given, so after it is made: its frozen figures are
// taken again with the cargo aboard.
void supplyPerHead(StoryEngine& e, Caravan& squad) {
    // The head count sets both the number of rations and the second figure: a squad of 25 gets 25
    // of item 168 and 500. An order cannot state these beforehand where it leaves the squad's size
    // open.
    const double people = double(squad.People.size());
    squad.staticMode = false;
    e.supply(squad, {{{ration, people}}, 20.0 * people, squadFood});
    // Static mode goes back on before update, the same closing order that events 72 and 75 use for
    // the groups they build by hand.
    squad.staticMode = true;
    squad.update();
}

const SquadSupplies fieldSupplies{{{ammoCrate, 10}}, 100, squadFood};

// Numbers for which no town is found are passed over, so a list may name towns that are absent and
// the step gets a real town by reference.
template <class Steps>
void eachTown(const std::vector<int>& towns, StoryEngine& e, Steps steps) {
    for (int number : towns)
        if (Town* t = e.town(number)) steps(*t);
}

// Drops the first entry matching, leaving the others: the region's towns lose one of each.
template <class List, class Match>
void eraseFirst(List& list, Match match) {
    // The test against end() is needed because erasing end() is undefined; a list without a match
    // stays as it was, and a second match is kept.
    if (const auto it = std::find_if(list.begin(), list.end(), match); it != list.end()) list.erase(it);
}

// Most of these squads are troops already under arms: the town they leave keeps its people.
std::vector<std::shared_ptr<Caravan>> spawnTroops(StoryEngine& e, const SquadOrder& order) {
    // Without the home town nothing is spawned and the result is empty. Callers that loop over the
    // squads can therefore use that town inside the loop without checking it again.
    Town* home = e.town(order.fromTown);
    if (!home) return {};
    // Both figures are read before spawning and written back after it, which undoes whatever
    // spawnSquads did to them. Event handlers that call spawnSquads directly let those changes
    // stand.
    const double population = home->population, unemployed = home->unemployed;
    auto squads = e.spawnSquads(order);
    home->population = population;
    home->unemployed = unemployed;
    return squads;
}

// One of the story's people with a fixed look: row of the looks file, gender, attributes and
// name; the rest the event sets.
struct Scripted {
    int row;
    int gender;
    std::array<double, 4> attributes;
    // When this is 0, name must be set, because join builds a std::string from it and a null
    // pointer there is undefined behaviour.
    int nameText; // 0: the literal
    const char* name = nullptr;
    std::map<std::string, double, std::less<>> experience = {};
    std::optional<double> specialPortrait = std::nullopt;
};

// Inactive squads still in the list are not counted. Event 80 relies on this to tell whether a
// side has troops left in the field.
int activeOfRole(GameData& game, int role) {
    int n = 0;
    for (const auto& c : game.Caravans)
        if (c && c->active && c->specialPurpose == role) ++n;
    return n;
}

} // namespace

// Handlers capture the helper lambdas by value, because those locals are gone once this function
// returns while the table lives on. Assigning through the index replaces a handler already stored
// under the same number.
void StoryEngine::addEvents45to85(std::map<int, EventCase>& cases) {
    const auto popUp = [](StoryEngine& e, int number) {
        if (e.game_.mapMode) e.game_.mapMode->openDialogue(number);
    };
    // Category and role are written after addPerson, so they hold whatever joining the caravan
    // does to the person. A count of zero or less, or a missing player caravan, adds nobody.
    const auto addRandomPeople = [](StoryEngine& e, int count, int category, int role) {
        Caravan* you = e.player();
        for (int i = 0; you && i < count; ++i) {
            auto person = std::make_shared<Character>();
            you->addPerson(person);
            person->category = category;
            person->specialPurpose = role;
        }
    };

    // Joins the player's caravan; a row the looks file lacks leaves that person out, logged.
    const auto join = [](StoryEngine& e, int event, const Scripted& p, int category,
                         int role) -> std::shared_ptr<Character> {
        Caravan* you = e.player();
        if (!you) return nullptr;
        // The result is empty when the looks file has no such row, so callers must test the
        // returned person before equipping them. A returned person also proves that the player's
        // caravan exists.
        auto settings = ScriptedPeople::person(p.row, p.gender, p.attributes);
        if (!settings) {
            e.report("story event " + std::to_string(event) + ": scripted_people.json has no row " +
                     std::to_string(p.row) + "; that person is left out");
            return nullptr;
        }
        settings->name = p.nameText ? Texts::fetch(p.nameText) : std::string(p.name);
        settings->experience = p.experience;
        settings->specialPortrait = p.specialPortrait;
        // Role comes before category in this call, the reverse of the order in join's own
        // parameters. Both are ints here, so take care not to swap them.
        return e.addScriptedPerson(*you, *settings, role, category);
    };
    const auto moraleFromRelation = [](StoryEngine& e, Character& person, int character) {
        // Morale is three times the relation with a ceiling of 100: a relation of 20 gives 60, and
        // 40 would give 120 and is cut to 100. NaN counts as 0, since it would otherwise spread
        // into the morale. A negative relation is not raised here.
        const double relation = e.story().characterRelations[character];
        person.setMorale(std::min(3 * (std::isnan(relation) ? 0 : relation), 100.0));
    };

    // --- the rebellion at town 40 -----------------------------------------------------------
    cases[45] = [popUp](StoryEngine& e, const StoryArgument&) {
        e.sendRoleHome(8, 40);
        popUp(e, 23);
        e.startPoint(24, 1421);
        e.story().mikazeRebelsDefeted = true;
    };
    cases[61] = [](StoryEngine& e, const StoryArgument&) {
        // Events 44 and 62 run to their end before the relation is touched. The ceiling is then
        // applied ahead of the loss of 20, so the loss starts from the capped figure.
        e.executeMajorEvent(44);
        e.executeMajorEvent(62);
        e.ceilFactionRelation(13, 0, 0);
        e.game_.affectFactionRelations(-20, 13, 0);
    };
    cases[62] = [](StoryEngine& e, const StoryArgument&) {
        SquadOrder order;
        order.caravanType = 19;
        order.fromTown = 40;
        order.count = 3;
        // Head count for each of the three squads: 10 when difficulty is 1, 12 at any other
        // setting.
        order.people = e.game_.difficulty == 1 ? 10 : 12;
        order.supplies = fieldSupplies;
        order.fearless = order.keepDistance = true;
        order.role = 13;
        order.formation = {SquadFormation::Kind::row, 40, 0, false, true};
        // They march in from 500 north of the town to their posts 100 north of it.
        for (const auto& squad : spawnTroops(e, order)) {
            // Keeping the x of the guard post makes the march a straight line south: from 500
            // north to the post at 100 north is 400 to cover.
            squad->x = squad->guardPosition->x;
            squad->y = e.town(40)->y() - 500;
        }
    };
    cases[63] = [](StoryEngine& e, const StoryArgument&) {
        // Once the rebels have returned they can no longer be declared dead. The flag set below is
        // what makes event 64 skip its second half.
        if (e.story().rebelsReturned) return;
        e.story().allRebelsAreDead = true;
        e.startPoint(25, 1623);
    };
    cases[64] = [](StoryEngine& e, const StoryArgument&) {
        e.story().mikazePoliceDefeated = true;
        for (int number : {40, 41})
            if (Town* t = e.town(number)) t->setFaction(10);
        // The towns change faction in either case. With the rebels dead there is nobody to
        // release, and point 25 must keep the 1623 that event 63 gave it rather than receive 1622.
        if (e.story().allRebelsAreDead) return;
        for (const auto& rebels : e.caravansOfRole(9)) {
            e.release(*rebels, 40);
            rebels->concentrated = true;
        }
        e.startPoint(25, 1622);
    };
    cases[65] = [](StoryEngine& e, const StoryArgument&) {
        // Only the first of the created leaders joins the player, and only if there is a caravan
        // to join. The location is shown even when nobody does.
        const auto leaders = e.createMikazeOilMainCharacters();
        if (Caravan* you = e.player(); you && !leaders.empty()) {
            you->addPerson(leaders.front());
            leaders.front()->category = PersonCategory::volunteer;
        }
        e.showLocation(40, 4, false);
    };

    // --- the war of towns 37 and 36 -----------------------------------------------------------
    cases[46] = [](StoryEngine& e, const StoryArgument&) {
        Qavrelin2MainStory& s = e.story();
        s.provokedOzbet = s.releasingOzbetDefenders = true;
        e.deadline(s.nextBunchTime, 28800);
        // The count starts from 0 so that event 47 numbers its bunches 1 and 2. Running this event
        // again would allow two more.
        s.currentOzbetDefendersBunch = 0;
        e.startPoint(24, 1431);
        e.completeQuest(30);
    };
    cases[47] = [](StoryEngine& e, const StoryArgument&) {
        Qavrelin2MainStory& s = e.story();
        e.deadline(s.nextBunchTime, 28800);
        // The bunch is counted before the town is looked up, so it is used up even when town 36 is
        // missing. Bunch 1 leaves releasing on; bunch 2 turns it off.
        s.currentOzbetDefendersBunch += 1;
        if (s.currentOzbetDefendersBunch >= 2) s.releasingOzbetDefenders = false;
        const Town* target = e.town(36);
        if (!target) return;
        SquadOrder order;
        order.caravanType = 22;
        order.fromTown = 37;
        order.count = 3;
        order.supplies = fieldSupplies;
        order.fearless = order.keepDistance = order.concentrated = true;
        order.role = 10;
        const double b = s.currentOzbetDefendersBunch; // counted first: the first bunch is 1
        const auto squads = e.spawnSquads(order);
        for (std::size_t k = 0; k < squads.size(); ++k) {
            const double i = double(k + 1);
            // With i from 1 to 3 the squads stand at x offsets of -200, 0 and 200 from town 36.
            // The first bunch has a y offset of -200 and the second 0, so the two form separate
            // rows.
            squads[k]->guardPosition = PointRecord{target->x() - 400 + 200 * i, target->y() - 400 + 200 * b};
            // The three directions fan out evenly around pi: pi - 0.5, pi and pi + 0.5.
            squads[k]->direction = pi - 1 + i / 2;
        }
    };
    cases[48] = [](StoryEngine& e, const StoryArgument&) {
        e.story().janubiStartedDefense = true;
        const Town* home = e.town(36);
        if (!home) return;
        SquadOrder order;
        order.caravanType = 23;
        order.supplies = fieldSupplies;
        order.fearless = order.keepDistance = true;
        order.role = 11;
        // One at a time so that the squads alternate between the two towns in order.
        for (int i = 1; i <= 6; ++i) {
            // Odd turns draw on town 38 and even ones on town 36, giving 38, 36, 38, 36, 38, 36.
            order.fromTown = i % 2 ? 38 : 36;
            const auto squads = e.spawnSquads(order);
            // A squad that could not be made leaves its place in the ring empty, because the
            // position depends on i and not on how many squads exist.
            if (squads.empty()) continue;
            // 1.047 is close to pi / 3, so six squads stand 60 degrees apart on a circle of radius
            // 200 around town 36. Squad 1 is about 173 east and 100 north, squad 3 is due south
            // and squad 6 due north.
            squads[0]->guardPosition =
                PointRecord{home->x() + 200 * std::sin(1.047 * i), home->y() - 200 * std::cos(1.047 * i)};
            // Odd and even squads start from different base angles. Squad 1 gets about 3.93 - 2.25
            // + 0.25 = 1.93 and squad 2 gets 0 - 2.25 + 0.5 = -1.75; later squads of the same
            // parity turn by 0.5 more each time.
            squads[0]->direction = (i % 2 ? 1.25 * pi : 0) - 2.25 + i / 4.0;
        }
    };
    cases[49] = [popUp](StoryEngine& e, const StoryArgument&) {
        e.story().ozbetDefeated = true;
        // Role 11 marks the defenders placed by event 48. All of them are sent to town 36,
        // although half were raised in town 38.
        e.sendRoleHome(11, 36);
        popUp(e, 24);
        e.startPoint(24, 1432);
        e.startPoint(27, 1436);
        eachTown({37, 45}, e, [](Town& t) {
            t.setBannedGoods({});
            t.setSpecialPrices({});
            t.setEntranceControl(false);
            t.setFaction(13);
            t.allowsSlaves = true;
        });
        e.showLocation(37, 0, false);
        e.game_.eliminateAllRandomGroups(20);
    };
    cases[50] = [popUp](StoryEngine& e, const StoryArgument&) {
        e.story().janubiDefeated = true;
        // Role 10 marks the bunches raised by event 47, which return to their own town 37.
        e.sendRoleHome(10, 37);
        popUp(e, 25);
        e.showLocation(36, 0, false);
        e.showLocation(36, 2, false);
        eachTown(regionTowns(74), e, [](Town& t) {
            t.abolishSlavery();
            t.setBannedGoods({165, 104});
            t.setSpecialPrices({{165, 20}, {104, 10}});
            t.setFaction(14);
            const auto mine = [](const std::shared_ptr<Industry>& i) { return i && i->type == 21; };
            // The two industry lists are searched separately, so each loses its own first entry of
            // type 21. A town with two such industries keeps the second, and likewise for stock
            // entries of type 104.
            eraseFirst(t.industries, mine);
            eraseFirst(t.playersIndustries, mine);
            eraseFirst(t.stock, [](const std::shared_ptr<Item>& s) { return s && s->type == 104; });
        });
        e.game_.eliminateAllRandomGroups(19);
    };

    // --- the escorted caravan and the new slaves ------------------------------------------------
    cases[51] = [](StoryEngine& e, const StoryArgument&) {
        // Moves the bunch timer too, as the story always has; nothing reads it by then.
        e.deadline(e.story().nextBunchTime, 28800);
        SquadOrder order;
        order.caravanType = 24;
        order.fromTown = 36;
        order.fearless = true;
        order.role = 12;
        order.destination = int(e.story().escortWFMCaravanTo);
        // The order carries neither a head count nor supplies, so the cargo can be worked out only
        // once the squad exists.
        for (const auto& squad : spawnTroops(e, order)) supplyPerHead(e, *squad);
    };
    cases[52] = [addRandomPeople](StoryEngine& e, const StoryArgument&) {
        // The number is drawn once and reused, so the stored figure, the people and the goods
        // agree. With 12 people that is 12 of item 112, 120 of water and 60 of item 45.
        const int n = int(rt::SeededRandom::integer(10, 20));
        e.story().newSerinoSlavesNum = n;
        addRandomPeople(e, n, PersonCategory::slave, 7);
        e.giveGoods(112, n);
        e.giveGoods(ItemType::water, 10.0 * n);
        e.giveGoods(45, 5.0 * n);
        e.story().wfmMissionDone = true;
    };

    // --- the cannibal pact -------------------------------------------------------------------------
    cases[53] = [](StoryEngine& e, const StoryArgument&) {
        Caravan* you = e.player();
        if (!you) return;
        you->cannibal = true;
        // Every group's setting for item 82 is overwritten with 10, whatever the player had chosen
        // for it.
        for (GroupSettings& group : you->groupSettings) group.foodstuffs[82] = 10;
        // The menu's pages list the foods they were built with: build them anew.
        GameData& game = e.game_;
        if (game.caravanMenu) {
            // The old menu is detached before the pointer is replaced; otherwise the screen node
            // could go on holding it beside the new one.
            game.caravanMenu->remove();
            if (game.caravanMenu->parent()) game.caravanMenu->removeFromParent();
        }
        // The new menu opens on the category last used and stays hidden, so the swap does not pop
        // it up. Without a screen node it is created but attached to nothing.
        game.caravanMenu = std::make_shared<CaravanMenu>(&game, game.lastCaravanMenuCategory);
        game.caravanMenu->visible = false;
        if (game.screenNode) game.screenNode->addChild(game.caravanMenu);
    };
    cases[54] = [popUp](StoryEngine& e, const StoryArgument&) {
        e.story().sapoboiKilled = true;
        e.showLocation(29, 4, false);
        popUp(e, 26);
    };

    // --- the workers for town 47 -----------------------------------------------------------------
    cases[55] = [join](StoryEngine& e, const StoryArgument&) {
        for (const Scripted& p : {Scripted{101, 1, {4, 5, 6, 5}, 5287}, Scripted{102, 1, {3, 5, 8, 3}, 5288}}) {
            const auto escort = join(e, 55, p, PersonCategory::other, 8);
            // A null here means either no caravan or a missing looks row, and it also covers the
            // dereferences of the player below.
            if (!escort) continue;
            e.equipScriptedPerson(*e.player(), *escort, 22, 1, true, 21);
            e.equipScriptedPerson(*e.player(), *escort, 20, 1, true, std::nullopt);
            e.equipScriptedPerson(*e.player(), *escort, 32, 50, true, std::nullopt);
            // Item 20 was handed over without a weapon number, so the second weapon slot is filled
            // here directly.
            escort->weapons[1] = 19;
        }
    };
    cases[56] = [join](StoryEngine& e, const StoryArgument&) {
        join(e, 56, {103, 1, {3, 2, 4, 6}, 5289}, PersonCategory::storyCharacter, 9);
        e.story().eliahsManDead = false;
    };
    cases[57] = [join](StoryEngine& e, const StoryArgument&) {
        // The name text is 0, so join takes the literal. As in event 56 the person gets role 9,
        // and the flag is cleared even when nobody could be added.
        join(e, 57, {104, 1, {3, 4, 6, 7}, 0, "Scratch"}, PersonCategory::storyCharacter, 9);
        e.story().eliahsManDead = false;
    };
    cases[58] = [addRandomPeople](StoryEngine& e, const StoryArgument&) {
        e.story().bringingWorkers = true;
        addRandomPeople(e, 16, PersonCategory::storyCharacter, 10);
    };
    cases[60] = [addRandomPeople](StoryEngine& e, const StoryArgument&) {
        e.story().bringingWorkers = true;
        const Town* t = e.town(47);
        const double population = t ? t->population : 0;
        // The group fills the gap up to 16 residents and adds one: a population of 10 gives 7, and
        // 16 or more gives 2. A missing town counts as empty and gives 17. The cast drops
        // fractions before the 1 is added, so 10.5 gives 6.
        addRandomPeople(e, int(std::max(16 - population, 1.0)) + 1, PersonCategory::storyCharacter, 10);
    };
    cases[59] = [](StoryEngine& e, const StoryArgument&) {
        e.story().doneWithTheWinchester = true;
        if (Town* t = e.town(47)) {
            e.addIndustry(47, 9, 50);
            e.addIndustry(47, 36, t->population);
            // This runs after both industries are added, so the new ones are withdrawn from sale
            // together with those already there.
            for (const auto& industry : t->industries)
                if (industry) industry->forSale = false;
            t->setConstantPopulation(false);
        }
        e.showLocation(47, 0);
        e.renameTown(47, 5332);
        if (Town* t = e.town(45)) {
            t->setBannedGoods({104});
            t->setSpecialPrices({{104, 15}, {95, 0.6}});
            e.addIndustry(45, 37, 20);
            t->population += 20;
        }
        e.addMissingRoute(29);
    };

    // --- companions, the raid and the warehouse at town 18 ---------------------------------------
    cases[66] = [](StoryEngine& e, const StoryArgument&) {
        SquadOrder order;
        order.caravanType = 21;
        order.fromTown = 37;
        order.people = 25;
        order.fearless = order.concentrated = true;
        // Event 77 looks this role up: a squad still carrying it then can be drawn into the war.
        order.role = 14;
        order.destination = 5;
        for (const auto& squad : spawnTroops(e, order)) supplyPerHead(e, *squad);
    };
    cases[67] = [join](StoryEngine& e, const StoryArgument&) {
        for (const Scripted& p : {Scripted{105, 1, {5, 7, 4, 4}, 5995}, Scripted{106, 1, {3, 6, 6, 4}, 5996}})
            join(e, 67, p, PersonCategory::volunteer, 0);
    };
    cases[69] = [join, moraleFromRelation](StoryEngine& e, const StoryArgument&) {
        e.showLocation(37, 10, false);
        // The two experience values are stored by name and the last 8 is the special portrait.
        // Since the name text is 0, the literal name is used.
        const Scripted sigurd{
            107, 1, {4, 3, 10, 7}, 0, "Sigurd", {{"rangedWeaponsExperience", 3000}, {"rifleExperience", 2000}}, 8};
        if (const auto man = join(e, 69, sigurd, PersonCategory::volunteer, 0)) moraleFromRelation(e, *man, 15);
    };
    cases[71] = [join](StoryEngine& e, const StoryArgument&) {
        // The weapon and jacket numbers belong to the first item. The second item is handed over
        // in its own amount with neither.
        struct Warrior {
            Scripted who;
            int item, second;
            double secondAmount;
            int weapon;
            std::optional<int> jacket;
        };
        const Warrior warriors[] = {
            {{108,
              2,
              {4, 6, 6, 4},
              6154,
              nullptr,
              {{"closeBattleExperience", 10000},
               {"swordsExperience", 8000},
               {"dodgeExperience", 5000},
               {"painExperience", 3000}}},
             18,
             92,
             1,
             17,
             14},
            {{109,
              2,
              {9, 3, 5, 3},
              6155,
              nullptr,
              {{"closeBattleExperience", 15000},
               {"swordsExperience", 12000},
               {"dodgeExperience", 3000},
               {"painExperience", 10000}}},
             19,
             92,
             1,
             18,
             14},
            {{110, 2, {3, 7, 9, 3}, 6156, nullptr, {{"rangedWeaponsExperience", 10000}, {"crossbowExperience", 8000}}},
             108,
             39,
             100,
             29,
             std::nullopt},
        };
        for (const Warrior& w : warriors) {
            const auto woman = join(e, 71, w.who, PersonCategory::other, 12);
            if (!woman) continue;
            e.equipScriptedPerson(*e.player(), *woman, w.item, 1, true, w.weapon, w.jacket);
            e.equipScriptedPerson(*e.player(), *woman, w.second, w.secondAmount, true, std::nullopt);
        }
        // Three people are asked of town 18 whether or not each of the three warriors could be
        // added above.
        e.takePeople(18, 3); // stops at none
    };
    cases[68] = [moraleFromRelation](StoryEngine& e, const StoryArgument&) {
        e.showLocation(18, 2, false);
        e.showLocation(18, 3, false);
        e.showLocation(22, 0, false);
        if (Caravan* you = e.player()) {
            // This companion is built from settings held in GameData, not from the looks file, so
            // join and its missing-row case play no part.
            auto lois = std::make_shared<Character>(GameData::LOIS_SETTINGS);
            you->addPerson(lois);
            lois->category = PersonCategory::volunteer;
            moraleFromRelation(e, *lois, 10);
        }
        e.story().loisLeft = true;
    };
    cases[70] = [](StoryEngine& e, const StoryArgument&) {
        Qavrelin2MainStory& s = e.story();
        s.reginsMenDefeated = true;
        e.changeReputation(6, 5);
        e.startPoint(8, 1874);
        e.changeRelation(8, 20);
        // The gain of 25 depends on loisIsDead being unset, while start point 10 is set in either
        // case.
        if (!s.loisIsDead) e.changeRelation(10, 25);
        e.startPoint(10, 1882);
        e.completeQuest(35);
        e.game_.affectFactionRelations(50, 3, 0);
        // Writing noTime cancels whatever departure time was stored.
        s.sigurdSaidHeWouldLeave = Qavrelin2MainStory::noTime;
        e.startPoint(34, 1863);
    };
    cases[72] = [](StoryEngine& e, const StoryArgument&) {
        e.story().loisWariorsLeft = true;
        Caravan* you = e.player();
        if (!you) return;
        // Role 12 is the one event 71 gives its warriors. The flag above is set even if none are
        // left, but no empty group is created.
        const auto warriors = e.removePeopleOfRole(12, true, true);
        if (warriors.empty()) return;
        GameData& game = e.game_;
        auto group = std::make_shared<Caravan>(3, game.mapMode ? game.mapMode->mapSymbols : nullptr, &game);
        group->x = you->x;
        group->y = you->y;
        for (const auto& person : warriors) {
            group->addPerson(person);
            // Equipment is also entered in the group's cargo in its own amount, so the goods
            // travel with the person wearing them.
            for (const auto& item : person->equipment)
                if (item) group->addCargo(item->type, item->amount(), true);
        }
        group->category = CaravanCategory::storyGoingHome;
        group->name = Texts::fetch(2233);
        // Supplies follow the number of warriors actually left: three of them get 3 rations and 60
        // of water, while the food stays at 10.
        const double n = double(warriors.size());
        group->addCargo(ration, n);
        group->addCargo(ItemType::water, 20 * n);
        group->addCargo(squadFood, 10);
        game.Caravans.push_back(group);
        // People and cargo are aboard before the group is made static, so that update works from
        // the full load. The route to town 18 is given last, when the group is already in the
        // game's list.
        group->staticMode = true;
        group->update();
        game.directCaravanToTown(*group, 18);
    };
    // Shared by the two ways of opening the warehouse: event 73 fills it with goods, while event
    // 74 charges the stored price and records ownership.
    const auto openWarehouse = [](StoryEngine& e) {
        e.showLocation(18, 5);
        if (Town* t = e.town(18)) t->playersStorageSpace = 2500;
    };
    cases[73] = [openWarehouse](StoryEngine& e, const StoryArgument&) {
        openWarehouse(e);
        e.addToStorage(18, 205, 14000);
        if (Town* t = e.town(18)) t->addToStock(205, 14000, t->stock);
    };
    cases[74] = [openWarehouse](StoryEngine& e, const StoryArgument&) {
        openWarehouse(e);
        // A price below 0 would pay the player for the warehouse: it takes nothing instead.
        const double price = e.story().warehousePrice;
        // A NaN price fails this test as well, so no money moves. Ownership is recorded whether or
        // not anything was paid.
        if (price > 0) e.changeMoney(-price);
        e.story().youOwnPullidWarehouse = true;
    };
    cases[75] = [](StoryEngine& e, const StoryArgument&) {
        Caravan* you = e.player();
        const Town* at = e.town(18);
        if (!you || !at) return;
        // Event 76 adds these men as story characters; they are changed to volunteers while still
        // in the player's caravan, before being taken out by role.
        for (const auto& person : you->People)
            if (person && person->specialPurpose == 13) person->category = PersonCategory::volunteer;
        const auto men = e.removePeopleOfRole(13, true, false);
        // With no men left the flag stays as it was and no group is formed.
        if (men.empty()) return;
        e.story().fafnirsMenAreWithYou = false;
        GameData& game = e.game_;
        auto group = std::make_shared<Caravan>(2, game.mapMode ? game.mapMode->mapSymbols : nullptr, &game);
        group->x = at->x();
        group->y = at->y();
        for (const auto& person : men) group->addPerson(person);
        // Three units each of types 1 and 11 are added after the people, so that both are present
        // when distributeTransport matches them up.
        for (int unit : {1, 1, 1, 11, 11, 11}) group->addTransport(unit);
        group->distributeTransport();
        group->category = CaravanCategory::storyMission;
        group->aggressive = false;
        group->fearless = true;
        group->specialPurpose = 16;
        group->name = Texts::fetch(6360);
        // Only three of the amounts depend on the head count: two men carry 4 of item 75, 2 of
        // item 146 and 100 of item 148. The rest are fixed.
        const double n = double(men.size());
        for (const auto& [type, amount] : std::initializer_list<std::pair<int, double>>{{ration, 5},
                                                                                        {ItemType::water, 100},
                                                                                        {squadFood, 2 * n},
                                                                                        {ItemType::forage, 30},
                                                                                        {205, 28000},
                                                                                        {146, n},
                                                                                        {148, 50 * n}})
            group->addCargo(type, amount);
        // Weapons and then ammunition are handed out only after loading, since the group is given
        // its stock of both as cargo.
        group->distributeWeapons();
        group->distributeAmmo();
        game.Caravans.push_back(group);
        group->staticMode = true;
        group->update();
        game.directCaravanToTown(*group, 59);
    };

    cases[76] = [join](StoryEngine& e, const StoryArgument&) {
        // Person roles and squad roles are separate sets that reuse numbers: role 13 here marks
        // companions for event 75, while the squads of event 62 carry 13 as caravans.
        for (const Scripted& p : {Scripted{111, 1, {3, 3, 7, 7}, 6348}, Scripted{112, 1, {3, 8, 4, 4}, 6349}})
            join(e, 76, p, PersonCategory::storyCharacter, 13);
        e.story().fafnirsMenAreWithYou = true;
    };

    // --- the war of factions 17 and 18 around towns 5 and 53 -------------------------------------
    cases[77] = [](StoryEngine& e, const StoryArgument&) {
        Qavrelin2MainStory& s = e.story();
        GameData& game = e.game_;
        e.showLocation(5, 7, false);
        s.federationAttackStarted = true;
        game.setFactionRelations(17, 18, -100);
        game.affectFactionRelations(50, 18, 0);
        if (s.piratesWillBecomeHostile || s.piratesWillAttack) {
            game.affectFactionRelations(-50, 20, 17);
            e.floorFactionRelation(20, 0, 0);
        }
        SquadOrder order;
        order.caravanType = 29;
        order.fromTown = 5;
        order.count = 4;
        order.people = 35;
        order.fearless = order.concentrated = order.keepDistance = true;
        order.role = 17;
        order.formation = {SquadFormation::Kind::row, 5, 0, false, false};
        spawnTroops(e, order);
        // A reinforcement that has already arrived becomes a new squad of the recorded size.
        // Otherwise the first squad of event 66 still on its way is redirected to town 53. Either
        // way it ends up with role 17 and counts among the attackers in event 80.
        if (s.liberationArmyReinforcementArrived) {
            SquadOrder more;
            more.caravanType = 21;
            more.fromTown = 5;
            more.people = int(s.liberationArmyReinforcementMen);
            more.fearless = more.concentrated = true;
            more.role = 17;
            more.destination = 53;
            spawnTroops(e, more);
        } else if (const auto underWay = e.caravansOfRole(14); !underWay.empty()) {
            underWay.front()->specialPurpose = 17;
            e.release(*underWay.front(), 53);
        }
        s.qubbaAttackPhase = 1;
    };
    cases[78] = [](StoryEngine& e, const StoryArgument&) {
        e.story().federationStartedDefehse = true;
        SquadOrder order;
        order.caravanType = 30;
        order.fromTown = 53;
        order.count = e.game_.difficulty == 2 ? 6 : 5;
        order.people = 32;
        order.fearless = order.keepDistance = true;
        order.role = 18;
        order.formation = {SquadFormation::Kind::row, 53, 0, true, false};
        spawnTroops(e, order);
        for (const auto& pirates : e.caravansOfRole(17)) {
            // Role 17 also covers the squads of event 77, which must not be stirred here; type 26
            // picks out those that event 79 raised.
            if (pirates->type != 26) continue;
            e.release(*pirates, 53);
            pirates->aggressive = true;
            pirates->concentrated = false;
        }
    };
    cases[79] = [](StoryEngine& e, const StoryArgument&) {
        e.story().piratesReleased = true;
        const Town* target = e.town(53);
        if (!target) return;
        SquadOrder order;
        order.caravanType = 26;
        order.fromTown = 69;
        order.people = 25;
        order.fearless = order.concentrated = true;
        order.role = 17;
        for (const auto& squad : spawnTroops(e, order)) {
            squad->name = Texts::fetch(6376);
            // They wait 250 south of town 53 in close order. Event 78 later releases them against
            // the town, makes them aggressive and loosens the formation.
            squad->guardPosition = PointRecord{target->x(), target->y() + 250};
        }
    };
    cases[80] = [](StoryEngine& e, const StoryArgument& arg) {
        Qavrelin2MainStory& s = e.story();
        const bool again = e.flagArgument(80, arg);
        // Both sides are counted once, before anything is released, so all three tests judge the
        // same situation. The tests exclude one another, and while both sides still have active
        // squads nothing happens.
        const int attackers = activeOfRole(e.game_, 17), defenders = activeOfRole(e.game_, 18);
        const auto releaseActive = [&e](int role, int destination) {
            for (const auto& c : e.caravansOfRole(role)) {
                if (!c->active) continue;
                e.release(*c, destination);
                c->concentrated = true;
            }
        };
        // The flag lets the surviving defenders be sent to town 5 only once.
        if (attackers == 0 && defenders > 0 && !s.sentFederationTroopsToQubba) {
            releaseActive(18, 5);
            s.sentFederationTroopsToQubba = true;
        }
        // Mutual destruction is declared only while neither side has won: events 81 and 82 set the
        // two capture flags tested here.
        if (attackers == 0 && defenders == 0 && !s.federationCapturedQubba && !s.qubbaCapturedTheFederation) {
            s.bothSidesDestroyed = true;
            e.showLocation(5, 7);
            e.startPoint(32, 2019);
        }
        // Unlike the defenders, the attackers can be sent out a second time when the event's
        // argument asks for it.
        if (attackers > 0 && defenders == 0 && (!s.sentQubbaTroopsToAusz || again)) {
            releaseActive(17, 53);
            s.sentQubbaTroopsToAusz = true;
        }
    };
    cases[81] = [popUp](StoryEngine& e, const StoryArgument&) {
        e.story().qubbaCapturedTheFederation = true;
        e.game_.eliminateAllRandomGroups(39);
        popUp(e, 30);
        // The two outcomes mirror each other: here the towns of region 103 go to faction 18 and
        // lose slavery, while event 82 gives those of region 102 to faction 17 and allows it.
        eachTown(regionTowns(103), e, [](Town& t) {
            t.abolishSlavery();
            t.setFaction(18);
        });
        e.startPoint(25, 2062);
        e.startPoint(32, 1985);
        e.showLocation(5, 7);
        e.game_.affectFactionRelations(50, 18, 0);
    };
    cases[82] = [popUp](StoryEngine& e, const StoryArgument& arg) {
        e.failQuest(25);
        e.story().federationCapturedQubba = true;
        e.game_.eliminateAllRandomGroups(38);
        eachTown(regionTowns(102), e, [](Town& t) {
            t.allowsSlaves = true;
            t.setFaction(17);
        });
        e.showLocation(37, 0, false);
        // A true argument suppresses only the dialogue; every change above has already been made.
        if (!e.flagArgument(82, arg)) popUp(e, 31);
    };

    // --- the player's people -----------------------------------------------------------------------
    const auto freed = [](StoryEngine& e, bool withRole15) {
        // Event 86 must finish first, because event 85 inspects the last person in the caravan as
        // soon as this helper returns. Events 83 and 85 pass true and 84 passes false.
        e.executeMajorEvent(86, withRole15);
        e.showLocation(53, 9, false);
    };
    cases[83] = [freed](StoryEngine& e, const StoryArgument&) { freed(e, true); };
    cases[84] = [freed](StoryEngine& e, const StoryArgument&) { freed(e, false); };
    cases[85] = [freed](StoryEngine& e, const StoryArgument&) {
        freed(e, true);
        // Only the role-15 companion just added: were that one left out, nobody else is taken.
        if (Caravan* you = e.player();
            you && !you->People.empty() && you->People.back() && you->People.back()->specialPurpose == 15)
            you->People.back()->category = PersonCategory::prisoner;
    };
}

} // namespace q2
