#include "../FuzzTarget.h"

#include "Data/Dialogues.h"

namespace {

// A chapter as the game reads it from the dialogue folder, chunks compiled, then checked.
void dialogueChapter(fuzz::Bytes input) {
    const std::string dir = fuzz::freshScratchDir();
    fuzz::writeFile(dir + "/chapter.json", input);
    q2::Dialogues::loadAll(dir);
    q2::Dialogues::check();
}

} // namespace

Q2_FUZZ_TARGET("dialogue_chapter", dialogueChapter);
