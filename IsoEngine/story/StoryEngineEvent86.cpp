/*
 * Adds story event 86, which gives the player's caravan a troop of ready-made companions in one
 * go. The table below holds gender and attributes, ScriptedPeople turns them and the row number
 * into full settings, and the event then adds names, uniform and role before each person joins.
 * The event's argument decides whether the last companion comes too.
 */
#include <array>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/story/ScriptedPeople.h"
#include "IsoEngine/story/StoryEngine.h"

namespace q2 {

namespace {

struct Companion {
    int gender;
    std::array<double, 4> attributes;
};

// In the order they join; the last only with the switch.
constexpr Companion companions[] = {
    {2, {3, 4, 7, 5}}, {1, {8, 2, 4, 6}}, {1, {5, 4, 6, 5}}, {1, {5, 5, 5, 5}}, {2, {5, 5, 5, 5}},
    {2, {3, 5, 6, 6}}, {1, {5, 5, 5, 5}}, {1, {3, 3, 9, 5}}, {1, {4, 8, 3, 5}}, {2, {5, 6, 7, 2}},
    {1, {4, 6, 7, 3}}, {2, {7, 4, 6, 3}}, {2, {3, 5, 6, 6}}, {1, {3, 4, 5, 8}}, {2, {3, 2, 8, 6}},
    {2, {5, 5, 5, 5}}, {1, {5, 6, 5, 4}}, {2, {5, 4, 3, 7}}, {1, {5, 3, 6, 5}}, {1, {9, 3, 3, 5}},
    {1, {3, 7, 6, 4}}, {2, {4, 5, 5, 6}}, {1, {7, 3, 4, 6}}, {2, {3, 6, 6, 5}}, {1, {4, 5, 6, 5}},
};
// Must stay one below the length of the table, as the switch adds exactly one more.
constexpr int alwaysBuilt = 24;
constexpr int namedFirst = 24; // from here the names and portraits are the story characters'
// Indexed from namedFirst: companion 24 takes the first name and portrait, companion 25 the
// second.
constexpr int names[] = {498, 497};
constexpr double portraits[] = {10, 9};

} // namespace

void StoryEngine::addEvent86(std::map<int, EventCase>& cases) {
    cases[86] = [](StoryEngine& e, const StoryArgument& arg) {
        Caravan* you = e.player();
        if (!you) return;
        const bool withLast = e.flagArgument(86, arg);
        const int count = withLast ? alwaysBuilt + 1 : alwaysBuilt;
        for (int k = 1; k <= count; ++k) {
            // Companions are numbered from 1, the table from 0.
            const Companion& c = companions[k - 1];
            auto settings = ScriptedPeople::person(k, c.gender, c.attributes);
            if (!settings) {
                // A missing row costs only this companion; the rest still join.
                e.report("story event 86: scripted_people.json has no row " + std::to_string(k) +
                         "; companion left out");
                continue;
            }
            if (k >= namedFirst) {
                settings->name = Texts::fetch(names[k - namedFirst]);
                settings->specialPortrait = portraits[k - namedFirst];
            }
            // One uniform for all of them.
            settings->sleevesType = 5;
            settings->shirtColor = ColorRecord(250, 240, 200, 1);
            settings->pantsColor = ColorRecord(250, 240, 200, 1);
            auto person = std::make_shared<Character>(*settings);
            person->category = PersonCategory::storyCharacter;
            person->oldFaction = 0;
            // With the switch, companion 25 gets 15 and the others 14; without it all 24 get 14.
            person->specialPurpose = withLast && k == count ? 15 : 14;
            you->addPerson(person);
        }
    };
}

} // namespace q2
