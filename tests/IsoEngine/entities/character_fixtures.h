#pragma once

#include <string>
#include <utility>
#include <vector>

#include "IsoEngine/entities/Character.h"
#include "platform/core/SeededRandom.h"

namespace q2::testing {

// A person with nothing left to chance: 30-year-old man, attributes 5/6/7/8, no
// experience, 180 cm at his ideal weight of 72.5 kg, full health (100 HP).
inline CharacterSettings plainSettings() {
    CharacterSettings s;
    s.gender = 1;
    s.age = 30;
    s.physical = 5;
    s.agility = 6;
    s.accuracy = 7;
    s.intelligence = 8;
    for (const SkillEntry& row : Character::skillsList) s.experience[std::string(row.experience)] = 0;
    s.salary = 1000;
    s.salaryCoefficient = 1;
    s.height = 180;
    s.weight = 72.5;
    s.name = "Tesk Odvar";
    return s;
}

// Every saved field as the save writer would read it.
inline std::vector<std::pair<std::string, rt::Value>> savedValues(const Character& c) {
    std::vector<std::pair<std::string, rt::Value>> out;
    for (const rt::SavedField<Character>& f : Character::variablesToSave)
        out.emplace_back(std::string(f.name), f.get(c));
    return out;
}

// Draws taken by a construction; every draw returns r.
inline double drawsTaken(const CharacterSettings& settings, double r) {
    rt::SeededRandom::injectDraws(std::vector<double>(400, r));
    const double before = rt::SeededRandom::position();
    Character c(settings);
    const double taken = rt::SeededRandom::position() - before;
    rt::SeededRandom::clearInjectedDraws();
    return taken;
}

} // namespace q2::testing
