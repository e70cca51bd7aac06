#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

namespace q2 {
class DialogueScreen;
class GameData;
} // namespace q2

namespace q2::testing {

// Plays conversations as the player does: opened through the mode switch, answered by
// pressing the bubbles on a headless stage, and stepped frame by frame.
class ConversationDriver {
public:
    // The game's screen node goes onto the driver's stage.
    ConversationDriver(GameData& game, std::shared_ptr<rt::Container> screenNode, int width = rt::stageWidth,
                       int height = rt::stageHeight);
    // Plays on a stage and runner someone else owns, where the game's screen node already is
    // (a whole game played from its start).
    ConversationDriver(GameData& game, rt::Stage& stage, rt::Headless& runner);
    ~ConversationDriver();

    void open(int character); // setMode(7, character)
    std::vector<int> offered() const; // response ids, top to bottom
    // Presses and releases on the answer's bubble (scrolling it into view first); false, and
    // nothing pressed, when the answer is not offered.
    bool choose(int response);
    void frames(int n);
    int entry() const;
    bool ended() const; // no conversation on screen any more
    DialogueScreen* screen() const;
    rt::Headless& runner() { return runner_; }
    // Presses and releases at a point of the stage.
    void press(double x, double y);
    bool save(const std::string& name); // a PNG under the test output folder

private:
    GameData& game_;
    std::shared_ptr<rt::Container> node_; // on the driver's own stage; null on a borrowed one
    std::unique_ptr<rt::Stage> ownStage_;
    std::unique_ptr<rt::Headless> ownRunner_;
    rt::Stage& stage_;
    rt::Headless& runner_;
};

// The fixture chapter's graph and texts in place of the shipped ones; the shipped ones come
// back when the last user lets go. Another folder of tests/fixtures/dialogue brings its own
// characters.json and chapters, and its texts in <folder>_texts_en.json beside it.
void loadFixtureChapter(const std::string& folder = "chapters");
void unloadFixtureChapter();
std::string fixturePath(const std::string& name);

} // namespace q2::testing
