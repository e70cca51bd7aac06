/*
 * Runs the daily life of a caravan's people: pay, food, water, weight, morale, wounds and death.
 * peoplePass advances a clock for each person and calls personCycle when a cycle is full; a second
 * loop then removes the dead, and morale spreads through the group last. Within a cycle the order
 * matters, because water in the food lowers the need to drink, and morale reads the hunger and
 * thirst just updated. A pay question is answered later through approvePay or declinePay, with
 * mercenaryToPayTo holding the person in between.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {
constexpr int medicineType = 63;
constexpr double cycle = GameData::peopleCycleLength;
// Scales a day's amount to one cycle, so changing the cycle length leaves daily consumption as it
// was.
constexpr double F = cycle / 1440;
constexpr int gameOverMode = 6;
constexpr int gameOverText = 2723;

// These figures divide, so a larger one means a weaker effect.
struct Dividers {
    double weightGain, weightLoss, hungerDamage, lowWeightDamage, thirstDamage;
};

Dividers dividersFor(int difficulty) {
    // Difficulty 1 halves the harm: a hunger of 300 costs 0.01 HP a cycle here and 0.02 otherwise.
    // A calorie surplus of 100 adds 0.2 to the weight instead of 0.1.
    if (difficulty == 1) return {500, 3000, 30000, 400, 140};
    return {1000, 1500, 15000, 200, 70};
}

// A group index outside the list falls back to default settings, so callers need no check of their
// own.
GroupSettings settingsFor(const Caravan& caravan, int category) {
    const int g = caravan.getSettingsGroup(category);
    if (g >= 0 && std::size_t(g) < caravan.groupSettings.size()) return caravan.groupSettings[std::size_t(g)];
    return {};
}

std::string personText(int id, const Character& person) {
    return Texts::replace(Texts::fetch(id, person.gender), "@name@", person.name);
}

// Finds the owning pointer for a plain reference. Null means the person is no longer in the
// caravan, which personCycle uses as its test after a dismissal.
std::shared_ptr<Character> held(const Caravan& caravan, const Character& person) {
    for (const auto& p : caravan.People)
        if (p.get() == &person) return p;
    return nullptr;
}

// A finite positive figure, else the fallback: dividing by it stays meaningful.
double positive(double v, double fallback) { return std::isfinite(v) && v > 0 ? v : fallback; }

struct Meal {
    double calories = 0;
    double water = 0; // litres the food held
};

Meal eat(Caravan& caravan, Character& person, double g) {
    Meal meal;
    for (const FoodstuffPortion& portion : caravan.getConsumedFoodstuffs(person, F)) {
        if (!(portion.amount > 0)) continue;
        const GoodsType* goods = Item::getDataFromType(portion.itemType).goods;
        if (!goods) continue;
        // Calories, water and taste are counted from the amount takeCargo returns, not from the
        // portion asked for.
        const double amount = MapMode::takeCargo(caravan, portion.itemType, portion.amount);
        const double calories = std::isfinite(goods->calories) ? goods->calories : 0;
        meal.calories += calories * amount;
        if (std::isfinite(goods->waterPercentage) && std::isfinite(goods->weight))
            meal.water += goods->waterPercentage * amount * goods->weight;
        // G is guarded: a person with no calorie need takes no taste from the meal.
        if (g > 0 && std::isfinite(goods->taste))
            person.setMorale(person.morale() + goods->taste * 0.01 * amount * calories / g);
    }
    return meal;
}

void updateHunger(Character& person, double eaten, double g) {
    if (eaten < g) person.hunger += g - eaten;
    else if (person.hunger > 0) person.hunger = (person.hunger - (eaten - g + 10)) / 2;
    // The decay also limits hunger: a constant shortfall settles at 39 times its size instead of
    // growing without end.
    person.hunger = std::max(person.hunger * 0.975, 0.0);
}

// Thirst may go below zero, which is a reserve built up by drinking more than needed; driftMorale
// rewards it. Only positive thirst costs HP.
void drink(Caravan& caravan, Character& person, double fromFood, double rations, const Dividers& d) {
    const double need = person.waterConsumption() * F - fromFood;
    const double wanted = person.waterConsumption() * rations / 100 * F - fromFood;
    // Limited by the stock, and not below zero when the food already held more water than the
    // ration allows.
    const double drink = std::max(0.0, std::min(wanted, MapMode::cargoStock(caravan, ItemType::water)));
    // A shortage of 0.02 adds 2 to thirst. Once the need is met, a thirst of 40 falls to (40 - 10)
    // / 2 = 15 before the decay.
    if (need > drink) person.thirst += (need - drink) * 100;
    else if (person.thirst > 0) person.thirst = std::max(person.thirst - (10 + (drink - need) * 100), 0.0) / 2;
    else person.thirst -= (drink - need) * 5;
    person.thirst *= 0.975;
    MapMode::takeCargo(caravan, ItemType::water, drink);
    if (person.thirst > 0) person.setHP(person.HP() - person.thirst / d.thirstDamage);
}

// Small pushes are added up and written back once. Eating above b lifts morale by a root, so a
// surplus of 100 gives 0.1, while a thirst of 100 takes 0.5.
void driftMorale(Character& person, double eaten, double b) {
    double m = person.morale();
    const double margin = std::sqrt(std::abs(eaten - b)) / 100;
    m += eaten > b ? margin : -margin;
    m -= person.hunger / 10000;
    if (person.thirst > 0) m -= std::sqrt(person.thirst) / 20;
    else m += std::pow(std::abs(person.thirst), 0.3) / 20;
    // Pulls morale towards 50 from either side: at 80 it loses 0.3, at 20 it gains 0.3.
    m -= (m - 50) / 100;
    static constexpr double woundLoss[] = {0, 0.0001, 0.0002, 0.001, 0.005};
    m -= woundLoss[std::clamp(person.wounded(), 0, 4)];
    person.setMorale(m);
}

// Returns the healing work, for the doctors' experience.
double treatWounds(Caravan& caravan, Character& person, const GroupSettings& group) {
    const int level = person.wounded();
    if (level <= 0) return 0;
    const double work = level * 2 * F;
    const bool walking = person.passengerIn == nullptr;
    // Only level 1 heals by itself. Level 2 neither gains nor loses here, and levels 3 and 4 get
    // worse, by half as much again for someone on foot.
    switch (level) {
    case 1: person.setHP(person.HP() + person.maxHP() / 1000 + 0.01); break;
    case 3: person.setHP(person.HP() - 0.1 - (walking ? 0.05 : 0)); break;
    case 4: person.setHP(person.HP() - 0.2 - (walking ? 0.1 : 0)); break;
    default: break;
    }
    // The level is asked for again because the HP may just have changed; the clamp keeps it inside
    // the table.
    const int dosage = group.medicineUse[std::size_t(std::clamp(person.wounded(), 0, 4))];
    const double daily = dosage >= 0 && std::size_t(dosage) < GameData::medsDosage.size()
                             ? GameData::medsDosage[std::size_t(dosage)]
                             : 0;
    const double dose = MapMode::takeCargo(caravan, medicineType, daily * F);
    person.setHP(person.HP() + dose / 40);
    const double doctors = caravan.doctorSkill();
    // Doctors do more for worse wounds: a skill of 100 gives 0.1 HP at level 2 and 0.2 at level 4.
    // Any excess over the maximum is cut off at the end of personCycle.
    if (std::isfinite(doctors) && doctors > 0) person.setHP(person.HP() + doctors / 2000 * person.wounded());
    return work;
}

} // namespace

void MapMode::storyOfTheDead(const Character& person) {
    if (!GD) return;
    // This event does not depend on the story object, so it comes before the null test.
    if (person.specialPurpose == 2) GD->storyInterface.executeMajorEvent(38);
    Qavrelin2MainStory* story = GD->Story.get();
    if (!story) return;
    switch (person.specialPurpose) {
    case 1: story->accompanyedByThum = false; break; // the companion of quest 3 is gone
    case 3: story->ozrinIsDead = true; break;
    case 9: story->eliahsManDead = true; break;
    case 11: story->noraIsDead = true; break;
    default: break;
    }
}

// Returns false only when the player's leader has died and the game is over. GD must be set, as it
// is used without a test. A caravan left without people becomes inactive and still returns true.
bool MapMode::peoplePass(Caravan& caravan) {
    const double step = GD->gameSpeed * GameData::mapModeTimeMultiplier;
    for (std::size_t i = 0; i < caravan.People.size();) {
        // The copied pointer keeps the person alive while personCycle may take them out of the
        // list.
        const std::shared_ptr<Character> person = caravan.People[i];
        if (!person) {
            ++i;
            continue;
        }
        person->cycleCounter = soundClock(person->cycleCounter) + step;
        bool stayed = true;
        if (person->cycleCounter >= cycle) {
            // Only the cycle's length is taken off, so the remainder counts towards the next one.
            // With a long step, leftover cycles are worked off one per pass.
            person->cycleCounter -= cycle;
            caravan.needsUpdate = true;
            stayed = personCycle(caravan, *person);
        }
        // When the person has left, the next one has moved into index i, so the index must stay
        // where it is.
        if (stayed) ++i;
    }
    const bool players = isPlayersCaravan(caravan);
    for (std::size_t i = 0; i < caravan.People.size();) {
        const std::shared_ptr<Character> person = caravan.People[i];
        if (!person || person->HP() > 0) {
            ++i;
            continue;
        }
        if (players) {
            // Index 0 is the leader, whose death ends the game at once; the rest of the group is
            // not processed any further.
            if (i == 0) {
                GD->setMode(gameOverMode, gameOverText);
                stopped = true;
                return false;
            }
            openBox(messageDialogue, rt::toUpper(personText(881, *person)));
            storyOfTheDead(*person);
        }
        // Drops a pending pay question about the dead person, so a later answer finds nobody to
        // pay or dismiss.
        if (mercenaryToPayTo == person) mercenaryToPayTo = nullptr;
        caravan.removePerson(int(i));
    }
    if (caravan.People.empty()) {
        caravan.active = false;
        return true;
    }
    if (!players || !caravan.People.front()) return true;
    Character& leader = *caravan.People.front();
    // The player's leader recovers one hundredth of the gap to 80: a morale of 60 becomes 60.2.
    if (leader.morale() < 80) leader.setMorale(leader.morale() + (80 - leader.morale()) / 100);
    std::vector<Character*> byWits;
    for (const auto& p : caravan.People)
        if (p) byWits.push_back(p.get());
    // An unset intelligence sorts last, so the order stays a strict one.
    const auto wits = [](const Character* p) {
        const double v = p->intelligence();
        return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v;
    };
    // Stable, so people of equal intelligence keep their order in the caravan.
    std::stable_sort(byWits.begin(), byWits.end(),
                     [&](const Character* a, const Character* b) { return wits(a) > wits(b); });
    for (std::size_t a = 0; a < byWits.size(); ++a)
        for (std::size_t b = a + 1; b < byWits.size(); ++b) {
            // The less intelligent person is drawn towards the other's morale. With intelligence
            // 80 against 50 and morale 70 against 60, the change is 30 * 10 / 1000 = 0.3. Equal
            // intelligence changes nothing.
            const double change = (byWits[a]->intelligence() - byWits[b]->intelligence()) *
                                  (byWits[a]->morale() - byWits[b]->morale()) / 1000;
            if (std::isfinite(change)) byWits[b]->setMorale(byWits[b]->morale() + change);
        }
    return true;
}

// Returns false when the person is no longer in the caravan. Falling to 0 HP still returns true,
// as peoplePass removes the dead afterwards.
bool MapMode::personCycle(Caravan& caravan, Character& person) {
    const bool players = isPlayersCaravan(caravan);
    if (person.category == PersonCategory::mercenary && person.payDay <= GD->Time) {
        // An unset minimum salary asks for nothing, rather than reading as money short.
        const double least = std::isfinite(person.minSalary) ? person.minSalary : 0;
        if (caravan.money >= least) {
            if (person.autoPay) payMercenary(person, caravan);
            else if (!players) dismissPerson(held(caravan, person), caravan);
            else if (openDialoguesData.empty()) {
                // The question waits while any box is open and comes again next cycle.
                mercenaryToPayTo = held(caravan, person);
                std::string text = personText(1289, person);
                text = Texts::replace(text, "@money@", rt::numberToString(person.salary) + "€");
                openBox(questionDialogue, rt::toUpper(text));
                if (auto box = newestBox()) {
                    box->onApprove = [this] { approvePay(); };
                    box->onCancel = [this] { declinePay(); };
                }
            }
        } else if (players) {
            std::string text = personText(1274, person) + "\n\n";
            Town* town = nullptr;
            const double n = caravan.overTown;
            // An overTown of NaN fails both comparisons, so town stays null and the mercenary is
            // handled as being on the road.
            if (n >= 0 && n < double(GD->Towns.size())) town = GD->Towns[std::size_t(n)].get();
            if (!town) {
                openBox(messageDialogue, rt::toUpper(text + personText(1275, person)));
                // The new category no longer matches the pay test above, so the message is not
                // repeated every cycle.
                person.category = PersonCategory::leavingMercenary;
            } else {
                openBox(messageDialogue, rt::toUpper(text + personText(1276, person)));
                person.salary = person.minSalary;
                // The town must receive its pointer before the removal, because held searches the
                // caravan and would return null afterwards.
                town->people.push_back(held(caravan, person));
                caravan.removePerson(&person);
                return false;
            }
        }
    }
    if (!held(caravan, person)) return false; // dismissed over a town

    const Dividers d = dividersFor(GD->difficulty);
    // Looked up after the pay step, which may have changed the category.
    const GroupSettings group = settingsFor(caravan, person.category);
    // GDA and BMR of a person with no body figures count 0, never NaN.
    const double g = positive(person.GDA(), 0) * F;
    const double b = positive(person.BMR(), 0) * F;
    const Meal meal = eat(caravan, person, g);
    const double c = meal.calories;
    updateHunger(person, c, g);

    const double weight = person.weight();
    // Below the ideal weight a shortfall costs less: outside difficulty 1, 150 missing calories
    // take off 0.1 there, but 0.15 at or above the ideal weight.
    const double change = c < b && weight < person.idealWeight ? (c - b) / d.weightLoss : (c - b) / d.weightGain;
    if (std::isfinite(change)) person.setWeight(weight + change);

    if (person.hunger > 0) person.setHP(person.HP() - person.hunger / d.hungerDamage);
    // For an ideal weight of 80 the damage starts below 48; at 44 it is 4 / 200 = 0.02 HP, or half
    // that at difficulty 1.
    if (person.weight() < 0.6 * person.idealWeight)
        person.setHP(person.HP() - (0.6 * person.idealWeight - person.weight()) / d.lowWeightDamage);

    drink(caravan, person, meal.water, group.waterRations, d);
    driftMorale(person, c, b);
    const double work = treatWounds(caravan, person, group);
    if (players && work > 0) caravan.distributeExperience("doctorSkill", "doctorExperience", work);
    person.travelExperience += 0.1;
    if (person.HP() > person.maxHP()) person.setHP(person.maxHP());
    return true;
}

// The pending person is taken out first. If they died while the box was open, the pointer is null
// and the box simply closes.
void MapMode::approvePay() {
    const std::shared_ptr<Character> person = std::move(mercenaryToPayTo);
    mercenaryToPayTo = nullptr;
    if (person && GD && !GD->Caravans.empty() && GD->Caravans.front()) payMercenary(*person, *GD->Caravans.front());
    closeDialogue();
}

// Refusing to pay dismisses the mercenary. The local pointer keeps the person alive through the
// dismissal.
void MapMode::declinePay() {
    const std::shared_ptr<Character> person = std::move(mercenaryToPayTo);
    mercenaryToPayTo = nullptr;
    if (person && GD && !GD->Caravans.empty() && GD->Caravans.front()) dismissPerson(person, *GD->Caravans.front());
    closeDialogue();
}

} // namespace q2
