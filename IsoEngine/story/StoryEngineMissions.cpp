#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/StoryTriggers.h"
#include "IsoEngine/story/StoryEngine.h"
#include "platform/core/Random.h"

namespace q2 {

// The repeatable missions character 32 hands out at town 5: event 91 accepts one of eight
// kinds, events 92 to 106 carry it out, 94 pays it and 95 settles a failed one. The state
// lives in the story record's qgMission members.

namespace {

constexpr int deskTown = 5, firstQuest = 39; // quest of kind k: 39 + k
constexpr int medicine = 63, cement = 197;
enum Role { movedPeople = 16, doctor = 17, strandedPeople = 18, escortedMan = 19, prisoner = 20 };
enum SquadRole { postedSquad = 19, strandedGroup = 20, hunters = 21, campedSquad = 22 };

double orZero(double v) { return std::isnan(v) ? 0 : v; }
int townOf(double member) { return member >= 0 && member == std::floor(member) ? int(member) : -1; }

// A whole number from lo to hi, each as likely, from the unseeded source.
double draw(double lo, double hi) { return MathFunctions::random(lo, hi); }

struct Mission {
    StoryEngine& e;
    Qavrelin2MainStory& s;
    explicit Mission(StoryEngine& engine) : e(engine), s(engine.story()) {}

    int kind() const { return int(orZero(s.qgMissionInProgress)); }
    int town1() const { return townOf(s.qgMissionTown1); }
    int town2() const { return townOf(s.qgMissionTown2); }
    double distance(int a, int b) const {
        const Town* from = e.town(a);
        const Town* to = e.town(b);
        return from && to ? MathFunctions::CalcDistance(from->x(), from->y(), to->x(), to->y()) : 0;
    }
    double distance() const { return distance(town1(), deskTown); }
    // Game seconds since acceptance. Below one second counts as one: a report in the same
    // second (or a clock set back by a load) would make the rate and reward infinite.
    double elapsed() const { return std::max(1.0, e.game().Time - orZero(s.qgMissionStartTime)); }

    void popUp(int number, double value = MapMode::NaN) const {
        MapMode* map = e.game().mapMode.get();
        if (!map) return;
        MapMode::DialogueArgs args;
        args.number = value;
        map->openDialogue(number, {}, args);
    }
    // The town the caravan stands at; the mission's own town when the map has not set it.
    int here(int fallback) const {
        const Caravan* you = e.player();
        return you && std::isfinite(you->overTown) ? int(you->overTown) : fallback;
    }
    void enter(int number) const {
        if (MapMode* map = e.game().mapMode.get(); map && e.town(number)) storytriggers::enter(*map, number);
    }
    // Kinds 1 to 5 are rated; the others pay the same however they went.
    void complete(std::optional<double> rate = std::nullopt) const {
        s.qgMissionCompleted = true;
        if (rate) s.qgMissionSuccessRate = *rate;
    }
    // A failure at a town lets the caravan in there.
    void fail(int atTown = -1) const {
        s.qgMissionFailed = true;
        if (atTown >= 0) enter(atTown);
    }
    void addPeople(Caravan& caravan, double count, int category, int role) const {
        for (int i = 0; i < int(count); ++i) {
            auto person = std::make_shared<Character>();
            caravan.addPerson(person);
            person->category = category;
            person->specialPurpose = role;
        }
    }
    // A story squad of the caravan type at town 1, out of nobody's population.
    std::shared_ptr<Caravan> squad(int type, int role, std::optional<int> people = std::nullopt) const {
        SquadOrder order;
        order.caravanType = type;
        order.fromTown = town1();
        order.people = people;
        order.keepsTownPeople = true;
        order.role = role;
        const auto made = e.spawnSquads(order);
        return made.empty() ? nullptr : made.front();
    }
    // On the straight line from town a towards town b, d x u from a (u uniform in [0, 1)),
    // raised to `nearest` and then lowered to d - 30: towns close together put it nearer.
    void placeBetween(Caravan& c, int a, int b, double nearest) const {
        const Town* from = e.town(a);
        const Town* to = e.town(b);
        if (!from || !to) return;
        const double d = distance(a, b);
        const double along = std::min(std::max(d * rt::Random::real(), nearest), d - 30);
        const double t = d > 0 ? along / d : 0;
        c.x = from->x() + (to->x() - from->x()) * t;
        c.y = from->y() + (to->y() - from->y()) * t;
    }
    void name(Caravan& c, int text) const { c.name = Texts::fetch(text); }
    // Goods of kinds 5 and 6 handed over at town 1: all that is owed, or what the caravan has.
    void deliver(int item, int fullPopUp, int partPopUp, bool rated) const {
        Caravan* you = e.player();
        const Item* carried = you ? you->findCargo(item) : nullptr;
        const double have = carried ? carried->amount() : 0;
        if (!(have > 0)) {
            enter(town1());
            return;
        }
        const double owed = orZero(s.qgMissionAmount);
        if (have >= owed) {
            s.qgMissionStage = 2;
            complete(rated ? std::optional<double>(distance() * 50 / elapsed()) : std::nullopt);
            popUp(fullPopUp, owed);
            e.takeGoods(item, owed);
        } else {
            popUp(partPopUp, have); // reads the amount still owed before it drops
            s.qgMissionAmount = owed - have;
            e.takeGoods(item, have);
        }
    }
};

// The acceptance of each kind, after the pool and the common state.
void acceptKind(const Mission& m, int kind, const std::vector<int>& pool) {
    StoryEngine& e = m.e;
    Qavrelin2MainStory& s = m.s;
    const auto pick = [&pool] { return pool[std::size_t(draw(0, double(pool.size()) - 1))]; };
    s.qgMissionTown1 = pick();
    if (kind == 1 || kind == 4) {
        int second = pick();
        while (second == int(s.qgMissionTown1)) second = pick();
        s.qgMissionTown2 = second;
    }
    Caravan* you = e.player();
    switch (kind) {
    case 1: s.qgMissionAmount = draw(5, 10); break;
    case 2:
        if (you) {
            CharacterSettings settings;
            settings.experience = {{"doctorExperience", 100000}};
            e.addScriptedPerson(*you, settings, doctor, PersonCategory::storyCharacter);
        }
        break;
    case 3:
        if (const auto post = m.squad(31, postedSquad)) {
            const Town* t1 = e.town(m.town1());
            post->guardPosition = PointRecord{t1->x(), t1->y() + 250};
            post->looseGuard = true;
        }
        break;
    case 4: {
        s.qgMissionAmount = draw(15, 25);
        const auto group = m.squad(29, strandedGroup, int(s.qgMissionAmount));
        if (!group) break;
        m.name(*group, 6662);
        group->moving = false;
        m.placeBetween(*group, m.town1(), m.town2(), 30);
        for (const auto& person : group->People)
            if (person) person->setHealth(person->maxHealth() * (0.1 + 0.8 * rt::Random::real()));
        group->update();
        break;
    }
    case 5:
        s.qgMissionAmount = draw(1000, 4000);
        e.giveGoods(medicine, s.qgMissionAmount);
        break;
    case 6:
        s.qgMissionAmount = draw(60, 100);
        e.giveGoods(cement, s.qgMissionAmount);
        s.qgMissionCashReward = 1000 + s.qgMissionAmount * 0.002 * m.distance(deskTown, m.town1());
        break;
    case 7: break;
    case 8:
        if (const auto camp = m.squad(31, campedSquad)) {
            const Town* t1 = e.town(m.town1());
            const double bearing = rt::Random::real() * 2 * std::numbers::pi;
            const double r = MathFunctions::random(200, 300, false);
            camp->x = t1->x() + r * std::sin(bearing);
            camp->y = t1->y() - r * std::cos(bearing);
            m.name(*camp, 6675);
            camp->moving = false;
            camp->aggressive = false;
        }
        break;
    }
    e.acceptQuest(firstQuest + kind);
}

// What completing each kind is worth: the relation with faction 18 and the reward, the terms
// marked (w) rounded halves up; then the specific reputations.
struct Reward {
    double relation, reward;
    std::vector<std::pair<int, double>> reputations;
};

Reward rewardFor(const Mission& m, int kind) {
    const double r = orZero(m.s.qgMissionSuccessRate);
    const auto w = StoryEngine::roundHalfUp;
    switch (kind) {
    case 1: return {w(20 * r), 10000 + w(20000 * r), {}};
    case 2: return {w(30 * r), 10000 + w(0.5 * m.distance() * r), {}};
    case 3: return {w(40 * r), 20000 + w(30000 * r), {{6, 5}}};
    case 4: return {w(80 * r), 20000 + w(80000 * r), {{5, 10}, {2, 5}}};
    case 5: return {w(30 * r), 5000 + w(10000 * r), {{5, 2}}};
    case 6: return {10, orZero(m.s.qgMissionCashReward), {}};
    case 7: return {30, 40000 + w(m.distance()), {{6, 5}, {8, -1}}};
    default: return {40, 50000 + w(m.distance()), {{5, 10}, {6, 10}}};
    }
}

void completeMission(const Mission& m, int kind) {
    StoryEngine& e = m.e;
    e.completeQuest(firstQuest + kind);
    const Reward reward = rewardFor(m, kind);
    e.game().affectFactionRelations(reward.relation, 18, 0);
    m.s.qgMissionCashReward = reward.reward;
    for (const auto& [reputation, delta] : reward.reputations) e.changeReputation(reputation, delta);
    e.changeMoney(reward.reward);
    m.s.qgMissionInProgress = 0;
}

void failMission(const Mission& m, int kind) {
    struct Penalty {
        int kind;
        double relation;
        std::vector<std::pair<int, double>> reputations;
    };
    static const Penalty penalties[] = {
        {1, -30, {{2, -1}, {6, -10}}}, {2, -20, {{2, -1}, {6, -5}}}, {4, -5, {{6, -1}}}, {7, -5, {{6, -1}}}, {8, 0, {}},
    };
    StoryEngine& e = m.e;
    for (const Penalty& p : penalties) {
        if (p.kind != kind) continue;
        e.failQuest(firstQuest + kind);
        if (p.relation != 0) e.game().affectFactionRelations(p.relation, 18, 0);
        for (const auto& [reputation, delta] : p.reputations) e.changeReputation(reputation, delta);
    }
    m.s.qgMissionInProgress = 0;
}

} // namespace

std::vector<int> StoryEngine::missionTownPool() const {
    std::vector<int> pool;
    for (int row : {102, 103})
        for (int number : regionTowns(row)) {
            const Town* t = town(number);
            if (!t) {
                report("faction missions: region " + std::to_string(row) + " names town " + std::to_string(number) +
                       ", which the world lacks; skipped");
                continue;
            }
            // An inactive town is never reached, so its mission could neither end nor fail;
            // nor is town 0, which the map's arrival checks read as a mission town never set.
            if (number != deskTown && number != 0 && t->active) pool.push_back(number);
        }
    return pool;
}

void StoryEngine::addMissions(std::map<int, EventCase>& cases) {
    cases[91] = [](StoryEngine& e, const StoryArgument& arg) {
        Mission m(e);
        const auto requested = e.numberArgument(91, arg);
        const auto settleRefused = [&](const std::string& why) {
            e.report("story event 91: " + why + "; no mission started");
            // The desk must not stay blocked by the kind the caller stored for a mission that
            // never began; a mission already under way is left as it is.
            const double stored = orZero(m.s.qgMissionInProgress);
            if (!(stored >= 1 && stored <= 8) || (requested && stored == *requested)) m.s.qgMissionInProgress = 0;
        };
        const auto& kind = requested;
        if (!kind || *kind < 1 || *kind > 8) {
            settleRefused("mission kind " + (kind ? std::to_string(*kind) : std::string("missing")) +
                          " is not one of 1 to 8");
            return;
        }
        const std::vector<int> pool = e.missionTownPool();
        const bool twoTowns = *kind == 1 || *kind == 4;
        const auto different = [&pool] {
            return std::any_of(pool.begin(), pool.end(), [&pool](int t) { return t != pool.front(); });
        };
        // Two different towns are needed for kinds 1 and 4; redrawing could never find them.
        if (pool.empty() || (twoTowns && !different())) {
            settleRefused("too few towns to send a mission of kind " + std::to_string(*kind) + " to");
            return;
        }
        Qavrelin2MainStory& s = m.s;
        s.qgMissionStage = 1;
        s.qgMissionStartTime = e.game().Time;
        s.qgMissionCompleted = s.qgMissionFailed = false;
        acceptKind(m, *kind, pool);
    };

    // --- kind 1: people from town 1 to town 2 --------------------------------------------------
    cases[92] = [](StoryEngine& e, const StoryArgument&) {
        Mission m(e);
        m.popUp(33);
        m.s.qgMissionStage = 2;
        if (Caravan* you = e.player())
            m.addPeople(*you, orZero(m.s.qgMissionAmount), PersonCategory::storyCharacter, movedPeople);
        e.takePeople(m.town1(), orZero(m.s.qgMissionAmount), true); // never below none
    };
    cases[93] = [](StoryEngine& e, const StoryArgument&) {
        Mission m(e);
        m.s.qgMissionStage = 3;
        const double count = double(e.deliverPeopleOfRole(movedPeople, m.town2()).size());
        if (count < 1) {
            m.fail(m.here(m.town2()));
            return;
        }
        m.popUp(34, count);
        const double amount = orZero(m.s.qgMissionAmount);
        m.complete(amount > 0 ? count / amount : 1);
    };

    // --- kind 2: a doctor to town 1 -------------------------------------------------------------
    cases[96] = [](StoryEngine& e, const StoryArgument&) {
        Mission m(e);
        m.s.qgMissionStage = 2;
        if (e.removePeopleOfRole(doctor, false, false).empty()) {
            m.fail(m.here(m.town1()));
            return;
        }
        if (Town* t = e.town(m.town1())) t->population = std::max(0.0, t->population + 1);
        m.popUp(35);
        m.complete(m.distance() * 50 / m.elapsed());
    };

    // --- kind 3: the squad posted near town 1 --------------------------------------------------
    cases[97] = [](StoryEngine& e, const StoryArgument&) {
        Mission m(e);
        // A posted squad that outlived its paid mission can still be attacked later; that must
        // not complete whatever mission runs by then.
        if (m.kind() != 3) return;
        m.complete((m.distance() * 50 + 86400) / m.elapsed());
    };

    // --- kind 4: the stranded group -------------------------------------------------------------
    cases[98] = [](StoryEngine& e, const StoryArgument& arg) {
        Caravan* group = e.caravanArgument(98, arg);
        Caravan* you = e.player();
        if (!group || !you) return;
        Mission m(e);
        m.s.qgMissionStage = 2;
        const auto people = group->People;
        for (const auto& person : people) {
            if (!person) continue;
            group->removePerson(person.get(), false); // the kit stays with the group
            person->category = PersonCategory::storyCharacter;
            person->specialPurpose = strandedPeople;
            you->addPerson(person);
        }
        m.popUp(36);
        // Without its role its removal at the end of the tick is no loss of the mission.
        group->specialPurpose = Caravan::NaN;
        group->active = false;
    };
    cases[99] = [](StoryEngine& e, const StoryArgument&) {
        Mission m(e);
        m.s.qgMissionStage = 3;
        const int at = m.here(-1);
        const double count = double(e.deliverPeopleOfRole(strandedPeople, at).size());
        if (count < 1) {
            m.fail(); // the arrival has let the caravan in already
            return;
        }
        const double amount = orZero(m.s.qgMissionAmount);
        m.complete(amount > 0 ? count / amount : 1);
    };
    cases[100] = [](StoryEngine& e, const StoryArgument&) {
        Mission m(e);
        m.fail();
        m.s.qgMissionStage = 3;
        m.popUp(37);
    };

    // --- kinds 5 and 6: goods to town 1 ---------------------------------------------------------
    cases[101] = [](StoryEngine& e, const StoryArgument&) { Mission(e).deliver(medicine, 38, 39, true); };
    cases[102] = [](StoryEngine& e, const StoryArgument&) { Mission(e).deliver(cement, 40, 41, false); };

    // --- kind 7: a man from town 1 to town 5 ------------------------------------------------------
    cases[103] = [](StoryEngine& e, const StoryArgument&) {
        Mission m(e);
        m.s.qgMissionStage = 2;
        if (Caravan* you = e.player()) {
            CharacterSettings man;
            man.gender = 1;
            e.addScriptedPerson(*you, man, escortedMan, PersonCategory::storyCharacter);
        }
        if (const auto hunting = m.squad(32, hunters)) {
            hunting->fearless = true;
            m.placeBetween(*hunting, m.town1(), deskTown, 300);
        }
        m.popUp(43);
    };
    cases[104] = [](StoryEngine& e, const StoryArgument&) {
        Mission m(e);
        if (e.deliverPeopleOfRole(escortedMan, deskTown).empty()) {
            m.fail(deskTown);
            return;
        }
        m.popUp(42);
        m.complete();
        if (const auto found = e.caravansOfRole(hunters); !found.empty()) {
            found.front()->category = CaravanCategory::storyGoingHome;
            e.game().directCaravanToNearestTown(*found.front());
        }
    };

    // --- kind 8: the prisoner of the camped squad ------------------------------------------------
    cases[105] = [](StoryEngine& e, const StoryArgument& arg) {
        Caravan* camp = e.caravanArgument(105, arg);
        Mission m(e);
        m.s.qgMissionStage = 2;
        if (!camp) return;
        m.addPeople(*camp, 1, PersonCategory::prisoner, prisoner);
        camp->specialPurpose = Caravan::NaN; // its end after the battle is no failure
    };
    cases[106] = [](StoryEngine& e, const StoryArgument&) {
        Mission m(e);
        m.s.qgMissionStage = 3;
        const int at = m.here(-1);
        if (e.removePeopleOfRole(prisoner, false, false).empty()) {
            m.fail(at);
            return;
        }
        if (Town* t = e.town(at)) t->population = std::max(0.0, t->population + 1);
        m.popUp(44);
        m.complete();
    };

    // --- reporting back to character 32 ------------------------------------------------------------
    const auto underWay = [](const Mission& m, int event) {
        if (m.kind() >= 1 && m.kind() <= 8) return true;
        m.e.report("story event " + std::to_string(event) + ": no mission under way; nothing to settle");
        return false;
    };
    cases[94] = [underWay](StoryEngine& e, const StoryArgument&) {
        Mission m(e);
        if (!underWay(m, 94)) return;
        completeMission(m, m.kind());
    };
    cases[95] = [underWay](StoryEngine& e, const StoryArgument&) {
        Mission m(e);
        if (!underWay(m, 95)) return;
        // Both flags set: the completed mission is paid, never punished.
        if (m.s.qgMissionCompleted) completeMission(m, m.kind());
        else failMission(m, m.kind());
    };
}

} // namespace q2
