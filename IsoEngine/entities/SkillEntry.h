#pragma once

#include <string_view>

namespace q2 {

class Character;

// A row of Character::skillsList: how a skill is shown, read and trained. The names are the
// getter's and the field's own, so code that only knows a name can reach both.
struct SkillEntry {
    int name = 0; // text id of the skill's display name
    std::string_view skill; // name of the getter ("doctorSkill", "sight")
    std::string_view experience; // name of the experience field that trains it
    double (Character::*skillOf)() const = nullptr;
    double Character::*experienceOf = nullptr;
};

} // namespace q2
