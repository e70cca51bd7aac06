/*
 * Moves scripted people between the player's caravan, town locations and one-person groups. The
 * number in specialPurpose is the key: addScriptedPerson writes it, and the later searches and
 * removals go by it. People travel as shared pointers, so someone taken out of one list stays
 * alive until the caller has put them into another. An unknown town, a missing player caravan or a
 * location index out of range ends a call early with nothing changed.
 */
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/story/StoryEngine.h"

namespace q2 {

// Role and category are written on the finished character, so they win over whatever the settings
// gave.
std::shared_ptr<Character> StoryEngine::addScriptedPerson(Caravan& caravan, const CharacterSettings& settings, int role,
                                                          int category) const {
    auto person = std::make_shared<Character>(settings);
    caravan.addPerson(person);
    person->specialPurpose = role;
    person->category = category;
    return person;
}

// The item goes in twice, as caravan cargo and as the person's own equipment, with the same in-use
// flag. An unset weapon or jacket leaves that slot as it was.
void StoryEngine::equipScriptedPerson(Caravan& caravan, Character& person, int itemType, double amount, bool markInUse,
                                      std::optional<int> weapon, std::optional<int> jacket) const {
    caravan.addCargo(itemType, amount, markInUse);
    person.addItemToEquipment(Item(itemType, amount), markInUse);
    if (weapon) person.weapons[0] = *weapon;
    if (jacket) person.Jacket = *jacket;
}

std::shared_ptr<Character> StoryEngine::personOfRole(const Caravan& caravan, int role) const {
    for (const auto& person : caravan.People)
        if (person && person->specialPurpose == role) return person;
    return nullptr;
}

std::vector<std::shared_ptr<Character>> StoryEngine::removePeopleOfRole(int role, bool every,
                                                                        bool withEquipment) const {
    std::vector<std::shared_ptr<Character>> removed;
    Caravan* you = player();
    if (!you) return removed;
    // By the person found, never by a position: removing shifts everyone after it.
    while (const auto person = personOfRole(*you, role)) {
        // The loop ends when no match is left, so it relies on removePerson really taking the
        // person out of People.
        you->removePerson(person.get(), withEquipment);
        removed.push_back(person);
        if (!every) break;
    }
    return removed;
}

void StoryEngine::moveToLocation(const std::shared_ptr<Character>& person, int number, int location) const {
    Town* t = town(number);
    if (!person || !t || location < 0 || std::size_t(location) >= t->locations.size()) return;
    auto& people = t->locations[std::size_t(location)].people;
    // The list is optional and is created for the first person placed here.
    if (!people) people.emplace();
    people->push_back(person);
}

std::shared_ptr<Character> StoryEngine::moveFromLocation(int number, int location, int role) const {
    Town* t = town(number);
    Caravan* you = player();
    if (!t || !you || location < 0 || std::size_t(location) >= t->locations.size()) return nullptr;
    auto& people = t->locations[std::size_t(location)].people;
    if (!people) return nullptr;
    for (auto it = people->begin(); it != people->end(); ++it) {
        if (!*it || (*it)->specialPurpose != role) continue;
        // Copy the pointer before erasing: erase invalidates the iterator and may drop the last
        // other reference.
        auto person = *it;
        people->erase(it);
        you->addPerson(person);
        return person;
    }
    return nullptr;
}

std::shared_ptr<Caravan> StoryEngine::leaveAsOnePersonGroup(const std::shared_ptr<Character>& person, int caravanType,
                                                            int nameText, int atTown, int destination,
                                                            int itemInUse) const {
    const Town* start = town(atTown);
    if (!start) return nullptr;
    return game_.leaveAsOnePersonGroup(person, caravanType, nameText, start->x(), start->y(), destination, itemInUse);
}

} // namespace q2
