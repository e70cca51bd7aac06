/*
 * Registers story events 1 to 44 as functions in a table keyed by event number. An event writes
 * story flags, dialogue entries and relations, and often sends out squads: it fills a SquadOrder,
 * and spawn() checks the content before passing the order on. Events share state through the story
 * record, so a flag set by one steers the branches of a later one, and some events run another
 * directly through executeMajorEvent. Missing towns, items or caravan types cost the step that
 * needs them, not the whole event. The longer events live in methods of their own, which the table
 * entries call.
 */
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/StoryEngine.h"

namespace q2 {

namespace {

using Cases = std::map<int, StoryEngine::EventCase>;

// What the tribes' attack and defence squads carry.
const SquadSupplies warSupplies{{{80, 10}}, 50, 83};

// A missing town counts as having no people, which leads squadCount to a number at or below zero
// and so to no squads.
double population(const StoryEngine& e, int number) {
    const Town* t = e.town(number);
    return t ? t->population : 0;
}

// N = min(floor((population - offset) / per), cap): a town emptied by losses sends fewer.
int squadCount(const StoryEngine& e, int number, double offset, double per, int cap) {
    // With offset 15, 15 per squad and a cap of 6, a town of 80 sends floor(65 / 15) = 4 squads
    // and one of 200 sends 6. A town of 10 gives -1, which spawn() treats as none.
    return std::min(int(std::floor((population(e, number) - offset) / per)), cap);
}

// Sets only what all orders share; the events add supplies, role, destination or formation to the
// returned order before they spawn it.
SquadOrder squads(int caravanType, int fromTown, int count = 1, std::optional<int> people = std::nullopt) {
    SquadOrder order;
    order.caravanType = caravanType;
    order.fromTown = fromTown;
    order.count = count;
    order.people = people;
    return order;
}

// The defaults stand for "not given": in these events a fan gets a town, a ring gets a radius and
// a row gets neither.
SquadFormation formation(SquadFormation::Kind kind, int town = -1, double radius = 0) {
    SquadFormation f;
    f.kind = kind;
    f.town = town;
    f.radius = radius;
    return f;
}

std::vector<std::shared_ptr<Caravan>> spawn(const StoryEngine& e, int event, const SquadOrder& order) {
    // The count is tested first, so a town with too few people is no content error and reports
    // nothing. The empty result lets callers loop over the new squads without a check.
    if (order.count <= 0 || !e.hasCaravanType(event, order.caravanType) || !e.hasLocation(event, order.fromTown))
        return {};
    return e.spawnSquads(order);
}

void showLocations(const StoryEngine& e, int event, int number, std::initializer_list<int> locations, bool visible) {
    // Locations are checked one by one, so a missing one is reported and the others still change.
    for (int location : locations)
        if (e.hasLocation(event, number, location)) e.showLocation(number, location, visible);
}

void hide(const StoryEngine& e, int event, int number, std::initializer_list<int> locations) {
    showLocations(e, event, number, locations, false);
}

void hideEveryLocation(const StoryEngine& e, int number) {
    // No report here: a missing town is passed over in silence.
    if (Town* t = e.town(number))
        for (auto& location : t->locations) location.visible = false;
}

void store(const StoryEngine& e, int event, int number, std::initializer_list<std::pair<int, double>> goods) {
    for (const auto& [type, amount] : goods)
        if (e.hasItem(event, type)) e.addToStorage(number, type, amount);
}

void addCargo(const StoryEngine& e, int event, Caravan& caravan, std::initializer_list<std::pair<int, double>> goods) {
    for (const auto& [type, amount] : goods)
        if (e.hasItem(event, type)) caravan.addCargo(type, amount);
}

void failQuests(StoryEngine& e, std::initializer_list<int> quests) {
    for (int quest : quests) e.failQuest(quest);
}

// An emptied town: no people, no works.
void empty(const StoryEngine& e, int number) {
    if (Town* t = e.town(number)) {
        t->industries.clear();
        t->population = 0;
    }
}

double reputation(const StoryEngine& e, int number) {
    // Looked up with find, so that asking for a reputation that was never set does not create an
    // entry for it; such a reputation reads as 0.
    const auto found = e.story().specificReputations.find(number);
    return found == e.story().specificReputations.end() ? 0 : found->second;
}

std::shared_ptr<Character> leader(const StoryEngine& e) {
    const Caravan* you = e.player();
    // The player's caravan can exist without people, so callers have to expect null.
    return you && !you->People.empty() ? you->People.front() : nullptr;
}

void releaseRole(const StoryEngine& e, int role, int destination) {
    for (const auto& caravan : e.caravansOfRole(role)) e.release(*caravan, destination);
}

ColorRecord rgb(double r, double g, double b) { return ColorRecord(r, g, b); }

// The face every scripted man of these chapters shares; each sets his own hair and colours.
CharacterSettings scriptedMan(int name, double age, double physical, double agility, double accuracy,
                              double intelligence) {
    // Hair, skin, shirt and trouser colours are not set here. A new scripted man has to set them
    // himself or keeps the defaults of CharacterSettings.
    CharacterSettings s;
    s.name = Texts::fetch(name);
    s.gender = 1;
    s.age = age;
    s.physical = physical;
    s.agility = agility;
    s.accuracy = accuracy;
    s.intelligence = intelligence;
    s.portraitShoulders = 1;
    s.portraitHead = 3;
    s.portraitMouth = 4;
    s.portraitNose = 3;
    s.portraitEyebrows = 3;
    s.portraitEyes = 3;
    s.portraitEars = 2;
    s.portraitBeard = 0;
    s.portraitMoustache = 0;
    s.portraitWhiskers = 0;
    s.portraitShirt = 1;
    s.portraitNecklace = 0;
    s.sleevesType = 5;
    s.hasLeftBracelet = false;
    s.hasRightBracelet = false;
    s.eyesColor = rgb(20, 15, 0);
    s.eyebrowsColor = rgb(20, 15, 0);
    s.lipsColor = rgb(150, 60, 40);
    s.shoesColor = rgb(20, 10, 0);
    return s;
}

} // namespace

// --- the people these chapters write by hand ---------------------------------------------------

CharacterSettings StoryEngine::doctorSettings() {
    CharacterSettings s = scriptedMan(2518, 53, 3, 4, 5, 10);
    s.specialPortrait = 3;
    s.category = PersonCategory::storyCharacter;
    s.portraitHair = 22;
    s.skinColor = rgb(180, 150, 140);
    s.hairColor = rgb(80, 75, 70);
    s.shirtColor = rgb(150, 140, 130);
    s.pantsColor = rgb(20, 40, 80);
    s.braceletColor = rgb(20, 10, 0);
    s.experience = {{"doctorExperience", 25000},
                    {"veterinaryExperience", 17000},
                    {"mechanicExperience", 10},
                    {"travelExperience", 5000}};
    s.experienceModifier = 0.1;
    return s;
}

// No category is set in this record; ambushAtTown33 passes it when it adds the man to his group.
CharacterSettings StoryEngine::ambusherSettings() {
    CharacterSettings s = scriptedMan(2949, 20, 4, 10, 6, 5);
    s.specialPortrait = 5;
    s.portraitHair = 8;
    s.portraitWhiskers = 2;
    // Replaces the value from scriptedMan, as does the line for the whiskers above, so both must
    // come after that call.
    s.hasRightBracelet = true;
    s.skinColor = rgb(180, 160, 50);
    s.hairColor = rgb(20, 15, 0);
    s.shirtColor = rgb(40, 40, 40);
    s.pantsColor = rgb(20, 20, 20);
    s.braceletColor = rgb(20, 10, 0);
    s.experience = {{"rangedWeaponsExperience", 10000}, {"rifleExperience", 10000}};
    return s;
}

CharacterSettings StoryEngine::hunterSettings() {
    CharacterSettings s = scriptedMan(1911, 45, 4, 6, 7, 7);
    s.specialPortrait = 6;
    s.category = PersonCategory::volunteer;
    s.portraitHair = 1;
    s.skinColor = rgb(219, 174, 167);
    s.hairColor = rgb(161, 106, 82);
    s.shirtColor = rgb(113, 93, 75);
    s.pantsColor = rgb(113, 93, 75);
    s.experience = {{"rangedWeaponsExperience", 2000}, {"rifleExperience", 1500},   {"pistolExperience", 2000},
                    {"firstAidExperience", 1000},      {"huntingExperience", 3000}, {"travelExperience", 5000}};
    return s;
}

// Laid out for the battlefield of 70 by 70 that ambushAtTown33 sets up; a change to the field size
// there calls for a look at this list.
std::vector<ObstaclePlacement> StoryEngine::ambushObstacles() {
    return {{33, 43, 13}, {34, 48, 9},  {31, 32, 30}, {3, 10, 3},   {16, 15, 8},  {23, 53, 8},  {5, 60, 2},
            {9, 65, 5},   {17, 8, 15},  {5, 13, 12},  {30, 18, 19}, {2, 40, 16},  {5, 50, 13},  {11, 62, 16},
            {7, 66, 11},  {6, 2, 22},   {9, 17, 28},  {12, 20, 23}, {10, 23, 21}, {20, 28, 25}, {4, 35, 27},
            {7, 44, 22},  {15, 58, 24}, {18, 64, 26}, {27, 4, 33},  {16, 18, 31}, {5, 26, 37},  {5, 23, 39},
            {8, 45, 30},  {19, 52, 36}, {21, 56, 32}, {6, 68, 38},  {7, 8, 46},   {3, 25, 43},  {2, 29, 48},
            {25, 23, 41}, {11, 38, 43}, {10, 42, 45}, {4, 49, 44},  {2, 53, 40},  {8, 60, 43},  {17, 5, 52},
            {24, 17, 57}, {6, 28, 55},  {3, 28, 59},  {7, 36, 54},  {13, 48, 52}, {18, 59, 56}, {5, 64, 53},
            {3, 68, 50},  {16, 6, 68},  {4, 13, 61},  {3, 19, 65},  {11, 22, 63}, {3, 31, 69},  {18, 40, 61},
            {21, 48, 64}, {5, 53, 67},  {2, 60, 65}};
}

// --- the war of the tribes: 1 to 21 --------------------------------------------------------------

namespace {

void addTribesWar(Cases& cases) {
    cases[1] = [](StoryEngine& e, const StoryArgument&) {
        auto& s = e.story();
        s.drekarAttackingLintu = true;
        s.drekarReturned = false;
        e.changeReputation(2, -10);
        // The offset keeps 15 people out of the count: 80 inhabitants give 4 squads of 15, which
        // is 60 people, and the other 20 are not called on.
        SquadOrder order = squads(7, 20, squadCount(e, 20, 15, 15, 6), 15);
        order.supplies = warSupplies;
        order.fearless = true;
        order.role = 3;
        order.formation = formation(SquadFormation::Kind::fan, 17);
        spawn(e, 1, order);
        e.stamp(s.drekarAttackTime);
        e.game().setFactionRelations(1, 2, -30);
        // Unlike the line before, which sets the relation outright, this only lifts it to 0 if it
        // was lower.
        e.floorFactionRelation(0, 2, 0);
    };
    cases[2] = [](StoryEngine& e, const StoryArgument&) {
        // Event 10 clears this flag again but leaves the time as it is, so the time means
        // something only while the flag is set.
        e.story().fafnirStartsKukulAssassination = true;
        e.deadline(e.story().kukulAssassinationTime, 172800);
        e.changeReputation(2, -5);
    };
    cases[3] = [](StoryEngine& e, const StoryArgument&) {
        SquadOrder order = squads(7, 20);
        order.supplies = {{{65, 20}}, 20, 0};
        order.role = 1;
        order.destination = 22;
        // If nothing was spawned the loop has no squads, and the item is not even asked for.
        for (const auto& squad : spawn(e, 3, order))
            if (e.hasItem(3, 76)) squad->addCargo(76, 50);
        e.game().affectFactionRelations(10, 0, 2);
    };
    cases[4] = [](StoryEngine& e, const StoryArgument&) {
        e.changeRelation(8, -100);
        // drekarDefeated looks for this entry and leaves it alone, so a change of the number must
        // be made there too.
        e.startPoint(8, 498);
        e.game().affectFactionRelations(-50, 0, 3);
        e.changeReputation(5, -10);
        e.changeReputation(4, 1);
        hide(e, 4, 22, {0});
        e.story().loisIsDead = true;
        e.failQuest(9);
    };
    cases[5] = [](StoryEngine& e, const StoryArgument&) {
        hide(e, 5, 22, {0});
        // buildCompanionsSquad checks only the town, and without a report, so the caravan type has
        // to be proved here before the squad is built.
        if (e.hasCaravanType(5, 3) && e.hasLocation(5, 22)) e.buildCompanionsSquad();
        e.failQuest(9);
    };
    cases[6] = [](StoryEngine& e, const StoryArgument&) {
        // Read once, so that the loss of reputation and the transport go together: both happen or
        // neither.
        const bool donkey = e.story().requieDonkeyFromApis;
        if (donkey) e.changeReputation(5, -5);
        e.changeMoney(50000);
        e.removePeopleOfRole(2, true, false);
        if (donkey) e.giveTransport(1);
    };
    cases[7] = [](StoryEngine& e, const StoryArgument&) {
        e.story().drekarStartedDefense = true;
        e.story().drekarReturned = false;
        // Counted as in event 1 but with a cap of 5: 200 inhabitants would give floor(185 / 15) =
        // 12 and are cut to 5.
        SquadOrder order = squads(7, 20, squadCount(e, 20, 15, 15, 5), 15);
        order.supplies = warSupplies;
        order.fearless = order.keepDistance = true;
        order.role = 3;
        order.formation = formation(SquadFormation::Kind::ring, -1, 100);
        spawn(e, 7, order);
        hide(e, 7, 20, {1});
    };
    cases[8] = [](StoryEngine& e, const StoryArgument&) { e.drekarDefeated(); };
    cases[9] = [](StoryEngine& e, const StoryArgument&) {
        e.story().kukulIsDead = true;
        hide(e, 9, 17, {0});
        failQuests(e, {5, 6, 7});
        e.changeReputation(2, -10);
        e.game().affectFactionRelations(20, 0, 2);
        e.startPoint(10, 527);
    };
    cases[10] = [](StoryEngine& e, const StoryArgument&) {
        e.story().kukulIsMissing = true;
        hide(e, 10, 17, {0});
        failQuests(e, {5, 6, 7});
        e.changeReputation(2, 2);
        e.changeRelation(7, 10);
        // Calls off what event 2 started.
        e.story().fafnirStartsKukulAssassination = false;
        e.startPoint(10, 527);
    };
    cases[11] = [](StoryEngine& e, const StoryArgument&) {
        e.game().affectFactionRelations(20, 1, 3);
        e.game().affectFactionRelations(20, 0, 3);
        e.failQuest(9);
        // Event 13 reads this flag to decide whether the role 3 squads are released. Event 5, run
        // next, builds the squad that sets out.
        e.story().loisAttacksWithLintu = true;
        e.executeMajorEvent(5);
    };
    cases[12] = [](StoryEngine& e, const StoryArgument&) {
        auto& s = e.story();
        s.lintuStartedAttack = true;
        s.lintuReturned = false;
        // Here 19 people are held back and squads are 12 strong: 60 inhabitants give floor(41 /
        // 12) = 3 squads, and 91 or more reach the cap of 6.
        SquadOrder order = squads(8, 17, squadCount(e, 17, 19, 12, 6), 12);
        order.supplies = warSupplies;
        order.fearless = order.keepDistance = true;
        order.role = 4;
        order.formation = formation(SquadFormation::Kind::fan, 20);
        spawn(e, 12, order);
        e.stamp(s.lintuAttackTime);
        e.game().setFactionRelations(1, 2, -30);
        e.game().setFactionRelations(1, 3, 20);
    };
    cases[13] = [](StoryEngine& e, const StoryArgument&) {
        auto& s = e.story();
        s.lintuAreDestroyed = true;
        hideEveryLocation(e, 17);
        // The list of persons is cleared separately, since empty() touches only the works and the
        // population figure.
        if (Town* t = e.town(17)) t->people.clear();
        empty(e, 17);
        failQuests(e, {5, 6, 7});
        // If event 10 has already made him go missing, he must not be recorded as dead as well.
        if (!s.kukulIsMissing) s.kukulIsDead = true;
        // The role 3 squads are let go in two cases: Lois never joined this attack, or her squad
        // set out, has not returned and she is dead. Otherwise her fight is still open and they
        // keep their role.
        if ((s.loisStartedAttack && !s.loisReturned && s.loisIsDead) || !s.loisAttacksWithLintu) releaseRole(e, 3, 20);
        e.game().eliminateAllRandomGroups(1);
    };
    cases[14] = [](StoryEngine& e, const StoryArgument&) {
        e.story().lintuStartedDefense = true;
        e.story().lintuReturned = false;
        SquadOrder order = squads(8, 17, squadCount(e, 17, 19, 12, 6), 12);
        order.supplies = warSupplies;
        order.fearless = order.keepDistance = true;
        order.role = 4;
        order.formation = formation(SquadFormation::Kind::ring, -1, 70);
        // Morale is set after spawning, on the finished people, so it replaces whatever they were
        // created with.
        for (const auto& squad : spawn(e, 14, order))
            for (const auto& person : squad->People)
                if (person) person->setMorale(20);
    };
    cases[15] = [](StoryEngine& e, const StoryArgument&) {
        hide(e, 15, 24, {0});
        // Without a player's caravan nobody joins, yet the location is hidden all the same.
        if (Caravan* you = e.player()) e.addScriptedPerson(*you, StoryEngine::doctorSettings(), 3, 10);
    };
    cases[16] = [](StoryEngine& e, const StoryArgument&) {
        auto& s = e.story();
        // This flag makes a later drekarDefeated stop early, so that the dialogue entries and
        // quests settled here are not settled a second time.
        s.drekarLeft = true;
        e.startPoint(7, s.agreedToFindAnAllyForLintu ? 1169 : 1171);
        // One squad for every 12 inhabitants less one, with no cap: 80 people give 6 - 1 = 5
        // squads, and fewer than 24 give none.
        SquadOrder order = squads(7, 20, int(std::floor(population(e, 20) / 12)) - 1);
        order.supplies = {{{113, 10}}, 200, 83};
        order.fearless = order.keepDistance = true;
        order.role = 3;
        order.destination = 5;
        // They leave for good and dissolve into town 5; town 20 keeps its count of people.
        Town* home = e.town(20);
        // Both figures are read before spawn() and written back after it, which undoes whatever
        // spawning takes from them. Reading them later would save the reduced numbers.
        const double people = home ? home->population : 0, unemployed = home ? home->unemployed : 0;
        for (const auto& squad : spawn(e, 16, order)) squad->category = CaravanCategory::storyGoingHome;
        if (home) {
            home->population = people;
            home->unemployed = unemployed;
            // The people stay on the books, but the town itself is switched off.
            home->active = false;
        }
        e.startPoint(16, 698);
        e.startPoint(10, 705);
        e.startPoint(15, 716);
        failQuests(e, {3, 5, 7, 10, 14});
        e.game().eliminateAllRandomGroups(2);
    };
    cases[17] = [](StoryEngine& e, const StoryArgument&) {
        auto& s = e.story();
        s.kiviStartedAttack = true;
        e.game().affectFactionRelations(-50, 2, 4);
        e.game().affectFactionRelations(30, 0, 4);
        e.changeRelation(9, -50);
        constexpr int people = 18;
        // No one is held back here, unlike in events 1 and 12: 40 inhabitants give 2 squads of 18,
        // and 90 or more give the full 5.
        SquadOrder order = squads(4, 19, std::min(int(population(e, 19) / people), 5), people);
        // Written in terms of people, so that the supplies follow when the squad size is changed.
        order.supplies = {{{80, people}}, 5 * people, 83};
        order.fearless = order.keepDistance = true;
        order.role = 5;
        order.formation = formation(SquadFormation::Kind::fan, 20);
        spawn(e, 17, order);
        e.stamp(s.kiviAttackTime);
        // Event 20 shows the same three locations again, so the two lists have to match.
        hide(e, 17, 19, {1, 2, 4});
        e.startPoint(15, 714);
    };
    cases[18] = [](StoryEngine& e, const StoryArgument&) {
        hide(e, 18, 19, {4});
        // Leaves before the loop, as there would be nobody to fetch; location 4 is already hidden
        // by then.
        if (!e.hasLocation(18, 19, 5)) return;
        // A reputation of 10 gives a morale of 70, an unset one gives 50 and one of -25 gives 0.
        const double morale = 50 + 2 * reputation(e, 5);
        // Ends when moveFromLocation returns null. It relies on each call taking the person out of
        // the location; otherwise the loop would not stop.
        while (const auto person = e.moveFromLocation(19, 5, 3)) {
            person->category = PersonCategory::volunteer;
            person->setMorale(morale);
        }
    };
    cases[19] = [](StoryEngine& e, const StoryArgument&) {
        e.story().kiviAreDestroyed = true;
        empty(e, 19);
        hideEveryLocation(e, 19);
        // With this tribe gone too, the role 3 squads are released with town 20 as their
        // destination, as in event 13.
        releaseRole(e, 3, 20);
    };
    cases[20] = [](StoryEngine& e, const StoryArgument&) { showLocations(e, 20, 19, {1, 2, 4}, true); };
    cases[21] = [](StoryEngine& e, const StoryArgument&) {
        e.startPoint(13, 828);
        hide(e, 21, 33, {1});
        e.changeReputation(2, -5);
        e.changeReputation(5, -5);
    };
}

} // namespace

void StoryEngine::buildCompanionsSquad() const {
    constexpr int home = 22;
    const Town* start = town(home);
    if (!start) return;
    // The map symbols exist only with the map screen, so the squad is built with null when there
    // is none.
    auto squad = std::make_shared<Caravan>(3, game_.mapMode ? game_.mapMode->mapSymbols : nullptr, &game_);
    squad->x = start->x();
    squad->y = start->y();
    CharacterSettings woman;
    woman.gender = 2;
    for (int i = 0; i < 11; ++i) squad->addPerson(std::make_shared<Character>(woman));
    addCargo(*this, 5, *squad, {{8, 5}, {25, 8}, {39, 50}, {9, 5}});
    // Weapons and ammunition are handed out before Lois joins, so that this cargo goes to the
    // eleven women; she gets her own equipment below.
    squad->distributeWeapons();
    squad->distributeAmmo();
    const auto lois = addScriptedPerson(*squad, GameData::LOIS_SETTINGS, 2,
                                        GameData::LOIS_SETTINGS.category.value_or(PersonCategory::storyCharacter));
    squad->name = Texts::fetch(2233);
    // Her sword and armour go in marked in use, as quest 3 equips its companion: unmarked, the
    // cargo kept a spare of each besides the ones she wears, and a beaten squad yielded both twice.
    equipScriptedPerson(*squad, *lois, 20, 1, true, 19);
    equipScriptedPerson(*squad, *lois, 92, 1, true, std::nullopt, 14);
    supply(*squad, {{{65, 10}, {80, 30}}, 210, 83});
    squad->fearless = true;
    game_.directCaravanToTown(*squad, 20);
    story().loisStartedAttack = true;
    squad->specialPurpose = 2;
    squad->category = CaravanCategory::storyMission;
    // Added at the end of the list, which keeps the player's caravan in first place.
    game_.Caravans.push_back(squad);
    squad->staticMode = true;
    // Comes last, once people, cargo, course and role are all in place.
    squad->update();
}

void StoryEngine::drekarDefeated() {
    auto& s = story();
    // Recorded even when he has already left; after that the method stops, because event 16 has
    // settled his departure in its own way.
    s.drekarDefeated = true;
    if (s.drekarLeft) return;
    constexpr int event = 8;
    // 1. The allies go home, healed and watered.
    for (const auto& [role, home] : {std::pair{2, 18}, std::pair{4, 17}, std::pair{5, 19}}) {
        // The list is taken before the squads are sent home, so the loop below reaches all that
        // held the role beforehand, whatever sending them changes about it.
        const auto going = caravansOfRole(role);
        sendRoleHome(role, home);
        for (const auto& caravan : going) {
            for (const auto& person : caravan->People)
                if (person) person->setHP(person->maxHP());
            caravan->addCargo(ItemType::water, 140);
            // Set after sendRoleHome, so for the role 2 squads this category is the one that
            // stays.
            if (role == 2) caravan->category = CaravanCategory::storyMission;
            caravan->concentrated = true;
        }
    }
    // 2. Drekar's town is left empty, with his stores for the player.
    hide(*this, event, 20, {0});
    // The population and works go first; the stores placed below lie in the player's storage,
    // which empty() does not touch.
    empty(*this, 20);
    showLocations(*this, event, 20, {2}, true);
    if (Town* t = town(20)) t->playersStorageSpace = 270;
    store(*this, event, 20, {{107, 1}, {13, 1}, {25, 2}, {39, 23}});
    addTransportToStorage(20, 3);
    // 3.
    if (game_.mapMode) game_.mapMode->openDialogue(14);
    failQuests(*this, {3, 5, 7, 8, 9, 10, 13, 14});
    startPoint(3, 296);
    // 4.
    if (s.youHelpedDefeatDrekar) {
        game_.affectFactionRelations(-50, 0, 2);
        changeRelation(8, 20);
        const auto you = leader(*this);
        // A leader of gender 2 gains 30 with this character, any other leader 10, and so does a
        // caravan without people.
        changeRelation(10, you && you->gender == 2 ? 30 : 10);
        changeReputation(5, 20);
    }
    // 5.
    const auto eight = s.dialogueDefaults.find(8);
    if (eight == s.dialogueDefaults.end() || (eight->second != 506 && eight->second != 498))
        startPoint(8, s.loisIsDead ? 517 : 516);
    // 6.
    startPoint(16, s.kiviStartedAttack ? 719 : s.broughtOzrinToKivi ? 718 : 605);
    hide(*this, event, 19, {3});
    // 7.
    if (s.loisStartedAttack) {
        startPoint(10, 507);
    } else if (!s.loisIsDead) {
        startPoint(10, 710);
        hide(*this, event, 22, {0});
        // The new location appears only to a player who has met her, but the twelve people arrive
        // at town 18 in both cases.
        if (s.metLois) showLocations(*this, event, 18, {3}, true);
        addPeople(18, 12);
    }
    // 8.
    if (s.lintuStartedDefense) {
        startPoint(7, s.youHelpedDefeatDrekar ? 534 : 533);
        // The loss with faction 1 falls only on a player who stood aside while its defence was
        // under way.
        if (!s.youHelpedDefeatDrekar) game_.affectFactionRelations(-20, 0, 1);
    } else {
        startPoint(7, s.agreedToFindAnAllyForLintu ? 1169 : 1171);
    }
    // 9.
    game_.eliminateAllRandomGroups(2);
}

// --- the wandering tribe and abolition: 22 to 36 ---------------------------------------------------

namespace {

// The tribe packs up and leaves town 25 with its animals, carts and stores.
std::shared_ptr<Caravan> tribeLeaves(StoryEngine& e, int event, int animals,
                                     std::initializer_list<std::pair<int, double>> cargo, int destination) {
    hide(e, event, 25, {4});
    e.startPoint(20, 989);
    auto squad = e.createNariziansSquad();
    // Each round adds one transport of either type, so a count of 7 makes 14 in all. They are
    // handed out after the loop, when all have been added.
    for (int i = 0; i < animals; ++i) {
        squad->addTransport(1);
        squad->addTransport(2);
    }
    squad->distributeTransport();
    addCargo(e, event, *squad, cargo);
    squad->update();
    e.game().directCaravanToTown(*squad, destination);
    squad->moving = true;
    // Event 23 takes this flag back when the whole tribe is killed.
    e.story().nariziansLeft = true;
    return squad;
}

void addTribeAndSouth(Cases& cases) {
    cases[22] = [](StoryEngine& e, const StoryArgument&) {
        hide(e, 22, 25, {4});
        e.game().directCaravanToTown(*e.createNariziansSquad(), 27);
        e.story().nariziansAreMarchingToOrth = true;
        e.game().setFactionRelations(12, 8, 0);
    };
    cases[23] = [](StoryEngine& e, const StoryArgument&) {
        e.story().allNariziansKilled = true;
        e.story().nariziansLeft = false;
        // Once event 24 has solved the mission, the deaths are still recorded, but the dialogue
        // and quests keep the state that event gave them.
        if (e.story().solvedSolanumsMission) return;
        e.startPoint(20, 963);
        e.completeQuest(21);
        failQuests(e, {22, 23});
    };
    cases[24] = [](StoryEngine& e, const StoryArgument&) {
        auto& s = e.story();
        e.completeQuest(19);
        e.startPoint(17, 966);
        // The shift would spill over onto faction 8; the priest's favour is none of theirs.
        const double withEight = e.game().getFactionRelations(8, 0);
        e.game().affectFactionRelations(50, 10, 0);
        e.game().setFactionRelations(8, 0, withEight);
        e.game().affectFactionRelations(40, 10, 11);
        hide(e, 24, 23, {0});
        s.solvedSolanumsMission = true;
        s.countdownToAbolishSlavery = true;
        // Starts the countdown together with the flag above; event 30 is the one that carries out
        // the abolition.
        e.deadline(s.abolishSlaveryTime, 604800);
    };
    cases[25] = [](StoryEngine& e, const StoryArgument&) {
        e.story().allNariziansKilled = true;
        e.startPoint(20, 978);
        e.completeQuest(21);
        failQuests(e, {22, 23});
        e.game().setFactionRelations(12, 8, -50);
        e.changeReputation(4, -3);
        // The money counts as a broken bargain, so event 31 follows at once and adds its own
        // losses in reputation and relations to those above.
        if (e.story().receivedMoneyFromSapoboi) e.executeMajorEvent(31);
    };
    cases[26] = [](StoryEngine& e, const StoryArgument&) {
        auto& s = e.story();
        e.completeQuest(23);
        // A player in debt pays nothing rather than being lifted to 0.
        e.changeMoney(-1000000, true);
        e.changeReputation(5, 20);
        e.game().setFactionRelations(0, 12, 70);
        s.nariziansArePreparingToLeave = true;
        e.deadline(s.nariziansLeaveTime, 172800);
        s.acceptedBuildSettlementMisiion = false;
        s.nariziansDestination = 3;
    };
    cases[27] = [](StoryEngine& e, const StoryArgument&) {
        e.completeQuest(21);
        tribeLeaves(e, 27, 7, {{112, 80}, {ItemType::water, 800}, {75, 200}, {65, 3}, {79, 3}, {62, 100}}, 34);
        if (e.story().sapoboiIsMadAtYou) {
            // Event 33 sets entry 1019 for character 22, so the next line has to come after it for
            // 1030 to stand.
            e.executeMajorEvent(33);
            e.startPoint(22, 1030);
        }
        if (e.story().receivedMoneyFromSapoboi) e.startPoint(22, 1030);
    };
    cases[28] = [](StoryEngine& e, const StoryArgument&) {
        e.story().buildingNarizianSettlement = true;
        e.deadline(e.story().settlementCompleteTime, 604800);
    };
    cases[29] = [](StoryEngine& e, const StoryArgument&) {
        constexpr int settlement = 34;
        Town* t = e.town(settlement);
        // Reports a missing town and leaves before the pointer is used.
        if (!e.hasLocation(29, settlement)) return;
        t->active = true;
        // With the money taken, the settlement gets a fixed name from the texts; otherwise it is
        // named after the player's leader, and without a leader it keeps its name.
        if (e.story().receivedMoneyFromSapoboi) {
            e.renameTown(settlement, 3491);
        } else if (const auto you = leader(e)) {
            e.renameTown(settlement, you->name);
        }
        for (const auto& squad : e.caravansOfRole(6)) {
            // The people of the squad become the population of the town, after which the squad
            // loses its purpose and is switched off so that they are not present twice.
            t->population = double(squad->People.size());
            squad->specialPurpose = Caravan::NaN;
            squad->active = false;
        }
        e.startPoint(21, 990);
    };
    cases[30] = [](StoryEngine& e, const StoryArgument&) {
        // Covers towns 23 to 32 with both ends included; numbers without a town are passed over.
        for (int number = 23; number <= 32; ++number)
            if (Town* t = e.town(number)) t->abolishSlavery();
        failQuests(e, {15, 18});
        e.story().janubiSlaveryAbolished = true;
    };
    cases[31] = [](StoryEngine& e, const StoryArgument&) {
        e.story().sapoboiIsMadAtYou = true;
        e.startPoint(22, 1037);
        e.changeReputation(2, -20);
        e.changeReputation(5, -5);
        e.changeRelation(22, -30);
        e.game().affectFactionRelations(-50, 8, 0);
    };
    cases[32] = [](StoryEngine& e, const StoryArgument&) {
        auto& s = e.story();
        // Runs before the tribe is sent off, so the anger over the money is in place whatever the
        // journey brings.
        if (s.receivedMoneyFromSapoboi) e.executeMajorEvent(31);
        e.completeQuest(21);
        e.completeQuest(22);
        tribeLeaves(e, 32, 3, {{112, 40}, {ItemType::water, 400}, {75, 100}, {65, 3}, {79, 3}, {62, 50}},
                    s.nariziansDestination == 1 ? 17 : 18);
        s.nariziansWentNorth = true;
        s.acceptedFindTribeMission = false;
    };
    cases[33] = [](StoryEngine& e, const StoryArgument&) {
        e.story().sapoboiIsMadAtYou = false;
        e.startPoint(22, 1019);
        // Makes up for event 31 only in part: reputation 2 lost 20 there and regains 15, character
        // 22 lost 30 and regains 20, while reputation 5 and the faction relation get back the full
        // 5 and 50.
        e.changeReputation(2, 15);
        e.changeReputation(5, 5);
        e.changeRelation(22, 20);
        e.game().affectFactionRelations(50, 8, 0);
    };
    cases[34] = [](StoryEngine& e, const StoryArgument&) {
        if (e.story().receivedMoneyFromSapoboi) e.executeMajorEvent(31);
    };
    cases[35] = [](StoryEngine& e, const StoryArgument&) {
        e.startPoint(7, 1048);
        // Set outright, which also wipes out the -50 that event 25 would have left; the two
        // changes below add to the present values instead.
        e.game().setFactionRelations(12, 8, 0);
        e.game().affectFactionRelations(40, 12, 0);
        e.game().affectFactionRelations(10, 1, 0);
        e.stamp(e.story().nariziansCameToLintu);
    };
    cases[36] = [](StoryEngine& e, const StoryArgument&) {
        e.startPoint(10, 1070);
        e.game().setFactionRelations(12, 8, 0);
        e.game().affectFactionRelations(40, 12, 0);
        e.stamp(e.story().nariziansCameToPullid);
    };
}

// --- the ambush at town 33, the bunker and the rebellion: 37 to 44 ---------------------------------

void addAmbushAndRebellion(Cases& cases) {
    cases[37] = [](StoryEngine& e, const StoryArgument&) { e.ambushAtTown33(); };
    cases[38] = [](StoryEngine& e, const StoryArgument&) {
        auto& s = e.story();
        hide(e, 38, 22, {0});
        s.loisIsDead = true;
        const auto nine = s.dialogueDefaults.find(9);
        // Moves character 9 on only from entry 327, and only while the job is accepted and the
        // first zone unresolved. The test against end must stand before the entry is read.
        if (s.youAcceptedFarnirsJob && nine != s.dialogueDefaults.end() && nine->second == 327 && !s.firstZoneResolved)
            e.startPoint(9, 1119);
        e.failQuest(9);
    };
    cases[39] = [](StoryEngine& e, const StoryArgument&) {
        e.removePeopleOfRole(4, false, false);
        e.changeReputation(5, -10);
    };
    cases[40] = [](StoryEngine& e, const StoryArgument&) {
        if (Caravan* you = e.player()) {
            const auto hunter = e.addScriptedPerson(*you, StoryEngine::hunterSettings(), 5, PersonCategory::volunteer);
            // Battle experience is no skill, so the settings record cannot carry it.
            hunter->generalBattleExperience = 5000;
        }
    };
    cases[41] = [](StoryEngine& e, const StoryArgument&) {
        if (Town* t = e.town(15)) {
            // Goes further than empty(), which would leave the stock and the number of unemployed
            // as they are.
            t->industries.clear();
            t->stock.clear();
            t->population = 0;
            t->unemployed = 0;
        }
        hide(e, 41, 15, {2, 3, 4});
    };
    cases[42] = [](StoryEngine& e, const StoryArgument&) {
        if (Caravan* you = e.player())
            for (const auto& person : e.createMikazeOilMainCharacters()) {
                // Category and purpose are set after joining, so they replace anything addPerson
                // may have given the newcomers.
                you->addPerson(person);
                person->category = PersonCategory::storyCharacter;
                person->specialPurpose = 6;
            }
        hide(e, 42, 40, {4});
    };
    cases[43] = [](StoryEngine& e, const StoryArgument&) {
        SquadOrder order = squads(19, 36, 2);
        order.supplies = {{{167, 10}}, 100, 75};
        order.fearless = true;
        order.role = 8;
        order.destination = 40;
        spawn(e, 43, order);
    };
    cases[44] = [](StoryEngine& e, const StoryArgument&) { e.rebelSquadsAtTown40(); };
}

} // namespace

// Settles the story side of the ambush first and only then builds the battle. Quests, relations
// and the stores left in the town therefore change even if the fight cannot be set up for lack of
// a player, a town or the caravan type.
void StoryEngine::ambushAtTown33() {
    constexpr int event = 37, home = 33;
    auto& s = story();
    hide(*this, event, home, {1});
    showLocations(*this, event, home, {0}, true);
    if (Town* t = town(home)) t->playersStorageSpace = 1000;
    store(*this, event, home, {{28, 2}, {61, 5}, {24, 1}, {30, 35}, {32, 18}});
    completeQuest(18);
    failQuests(*this, {16, 17, 19});
    s.kevinIsDead = true;
    // Set outright to -100, whatever the relation was before, unlike the faction relation below,
    // which drops by 70.
    s.characterRelations[17] = -100;
    game_.affectFactionRelations(-70, 10, 0);

    Caravan* you = player();
    const Town* at = town(home);
    if (!you || !at || !hasCaravanType(event, 13)) return;
    auto group = std::make_shared<Caravan>(13, game_.mapMode ? game_.mapMode->mapSymbols : nullptr, &game_);
    group->x = at->x();
    group->y = at->y();
    // Joins behind the player's caravan, which the battle call below takes from the front of the
    // list.
    game_.Caravans.push_back(group);
    addScriptedPerson(*group, ambusherSettings(), 4, PersonCategory::storyCharacter);
    // On difficulty 1 everyone in the group loses a point of both, so a base accuracy of 6 becomes
    // 5. This has to follow the line that adds the ambusher, or he would be left out.
    if (game_.difficulty == 1)
        for (const auto& person : group->People) {
            person->baseAgility -= 1;
            person->baseAccuracy -= 1;
        }
    addCargo(*this, event, *group, {{54, 1}, {2, 1}, {120, 1}, {121, 60}});
    group->distributeWeapons();
    group->distributeAmmo();
    group->distributeArmor();

    BattleSettings settings;
    settings.fieldWidth = 70;
    settings.fieldHeight = 70;
    settings.groupLocations = {PointRecord{35, 25}, PointRecord{35, 14}};
    // The front of the list is the same caravan as you, taken from there because the battle needs
    // the shared pointer and player() returns a raw one. The check above ensures that the list is
    // not empty.
    storyBattle({game_.Caravans.front()}, {group}, std::move(settings), ambushObstacles());
}

// Places a row of squads at town 40, three during the mission and five otherwise. Squads are
// filled with people first, then equipped, taken out of the town's population, supplied and lined
// up, because the later steps depend on how many people are in them.
void StoryEngine::rebelSquadsAtTown40() {
    constexpr int event = 44, home = 40, caravanType = 21;
    hide(*this, event, home, {4});
    const bool mission = story().laMissionInProgress == 3;
    const int n = mission ? 3 : 5;
    const Town* at = town(home);
    if (!at || !hasCaravanType(event, caravanType)) return;
    const SquadFormation row = formation(SquadFormation::Kind::row);
    for (int i = 1; i <= n; ++i) {
        auto squad =
            std::make_shared<Caravan>(caravanType, game_.mapMode ? game_.mapMode->mapSymbols : nullptr, &game_);
        squad->x = at->x();
        squad->y = at->y();
        // During the mission all three squads are put together by hand; otherwise only the third
        // is, and the other four are equipped by equipRandomCaravan.
        if (i == 3 || mission) {
            int generated = 10;
            if (i == 3) {
                // The main characters ride in the third squad in both cases, so it gets 7
                // generated people beside them instead of 10.
                for (const auto& person : createMikazeOilMainCharacters()) squad->addPerson(person);
                generated = 7;
            }
            for (int k = 0; k < generated; ++k) squad->addPerson(std::make_shared<Character>(CharacterSettings{}));
            squad->keepDistance = true;
            squad->name = Texts::fetch(4919);
            const double heads = double(squad->People.size());
            // Measured by the final number of heads: 10 people get round(10 / 3) = 3 of item 22,
            // 20 of item 32 and 50 of item 61. Counting before everyone has joined would leave the
            // squad short.
            addCargo(*this, event, *squad, {{22, std::round(heads / 3)}, {32, 2 * heads}, {61, 5 * heads}});
            squad->distributeWeapons();
            squad->distributeAmmo();
        } else {
            game_.equipRandomCaravan(*squad);
        }
        // The row's people come out of the town's count; the unemployed were counted apart.
        takePeople(home, double(squad->People.size()), true);
        squad->fearless = true;
        supply(*squad, {{{167, 10}}, 100, 75});
        squad->category = CaravanCategory::storyMission;
        squad->specialPurpose = 9;
        // The place in the row counts from 0 while i counts from 1; n tells how many squads share
        // the row.
        formSquad(*squad, row, home, i - 1, n);
        squad->staticMode = true;
        squad->update();
        game_.Caravans.push_back(squad);
    }
}

// Fills the table in three parts, numbers 1 to 21, 22 to 36 and 37 to 44. The numbers do not
// overlap, so the order of the calls does not matter.
void StoryEngine::addEvents1to44(std::map<int, EventCase>& cases) {
    addTribesWar(cases);
    addTribeAndSouth(cases);
    addAmbushAndRebellion(cases);
}

} // namespace q2
