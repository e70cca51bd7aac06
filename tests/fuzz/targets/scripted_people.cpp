/*
 * Reads the input as a scripted-people file, giving the reader both the full path and the bare
 * file name; gathered problems are ignored.
 */
#include "../FuzzTarget.h"

#include "IsoEngine/story/ScriptedPeople.h"

namespace {

void scriptedPeople(fuzz::Bytes input) {
    const std::string path = fuzz::freshScratchDir() + "/scripted_people.json";
    fuzz::writeFile(path, input);
    std::vector<std::string> problems;
    q2::ScriptedPeople::read(path, "scripted_people.json", problems);
}

} // namespace

Q2_FUZZ_TARGET("scripted_people", scriptedPeople);
