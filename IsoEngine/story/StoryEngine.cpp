/*
 * Connects the game's story interface to a table of numbered event cases. The constructor fills
 * the table arc by arc, install routes the interface's calls to the engine, and executeMajorEvent
 * looks up a case and runs it with the engine itself, so a case can start further events. The
 * argument readers let a case take the value it expects from a variant.
 */
#include "IsoEngine/story/StoryEngine.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "IsoEngine/game/GameData.h"

namespace q2 {

std::function<void(const std::string& line)> StoryEngine::log;

StoryEngine::StoryEngine(GameData& game) : game_(game) {
    addEvents1to44(cases_);
    addEvents45to85(cases_);
    addEvent86(cases_);
    addEvents87to109(cases_);
}

std::shared_ptr<StoryEngine> StoryEngine::install(GameData& game) {
    auto engine = std::make_shared<StoryEngine>(game);
    StoryHandler handler;
    // Each of these closures shares ownership of the engine, so it lives as long as the handler
    // does, even if the caller drops the returned pointer. The game is held by reference and must
    // outlive both.
    handler.executeMajorEvent = [engine](int event, const StoryArgument& argument) {
        engine->executeMajorEvent(event, argument);
    };
    handler.acceptQuest = [engine](int quest) { engine->acceptQuest(quest); };
    handler.completeQuest = [engine](int quest) { engine->completeQuest(quest); };
    handler.failQuest = [engine](int quest) { engine->failQuest(quest); };
    handler.openConversation = [&game](int character) { game.setMode(GameData::conversationMode, character); };
    game.storyInterface.install(std::move(handler));
    return engine;
}

void StoryEngine::executeMajorEvent(int event, const StoryArgument& argument) {
    const auto found = cases_.find(event);
    if (found == cases_.end()) return;
    // Nested events run inline; a chain this deep can only be an extension's loop, and a
    // stack overflow would take the player's game with it.
    if (depth_ >= maxEventDepth) {
        // With a limit of 16, sixteen nested events run and the seventeenth is refused; those
        // already running carry on with their remaining steps.
        report("story event " + std::to_string(event) + " refused: events nested deeper than " +
               std::to_string(maxEventDepth));
        return;
    }
    ++depth_;
    found->second(*this, argument);
    --depth_;
}

bool StoryEngine::flagArgument(int event, const StoryArgument& argument) const {
    if (const bool* flag = std::get_if<bool>(&argument)) return *flag;
    // A number works as a switch too: 0 is off, and 1 or -3 is on. No argument at all reads as off
    // without a report.
    if (const int* number = std::get_if<int>(&argument)) return *number != 0;
    if (std::holds_alternative<Caravan*>(argument))
        report("story event " + std::to_string(event) + ": a caravan given where a switch is read; ignored");
    return false;
}

std::optional<int> StoryEngine::numberArgument(int event, const StoryArgument& argument) const {
    if (const int* number = std::get_if<int>(&argument)) return *number;
    // Giving nothing is allowed and stays silent; a bool is not turned into a number but reported.
    if (!std::holds_alternative<std::monostate>(argument))
        report("story event " + std::to_string(event) + ": a number is read, something else given; ignored");
    return std::nullopt;
}

Caravan* StoryEngine::caravanArgument(int event, const StoryArgument& argument) const {
    if (Caravan* const* caravan = std::get_if<Caravan*>(&argument)) return *caravan;
    if (!std::holds_alternative<std::monostate>(argument))
        report("story event " + std::to_string(event) + ": a caravan is read, something else given; ignored");
    return nullptr;
}

void StoryEngine::report(const std::string& line) const {
    if (log) log(line);
    else std::fprintf(stderr, "qavrelin2: %s\n", line.c_str());
}

} // namespace q2
