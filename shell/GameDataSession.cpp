#include "shell/GameDataSession.h"

#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "shell/ShellLog.h"

namespace q2 {

GameDataSession::GameDataSession(const rt::ContainerPtr& screenNode, GameHost& host, bool saved,
                                 const NewGameChoices& choices) {
    if (saved) game_ = std::make_unique<GameData>(screenNode, &host, 1);
    else
        game_ = std::make_unique<GameData>(screenNode, &host, GameData::SavedArgument{}, choices.storyMode,
                                           choices.difficulty, choices.hero);
}

GameDataSession::~GameDataSession() = default;

bool GameDataSession::load(const std::vector<std::uint8_t>&, int stage) {
    logProblem("load stage " + std::to_string(stage) + ": the game cannot read saves yet");
    return false;
}

void GameDataSession::finishInitialization() { game_->finishInitialization(); }

// No extension can be loaded yet, so none has a start-of-game hook to run.
void GameDataSession::executeDLCOnInit() {}

// The game's own screen switch is still to come; until then the mode is noted and the travel
// map shown for mode 1.
void GameDataSession::setMode(int mode) {
    if (game_->mode != 0) game_->cameFromMode = game_->mode;
    game_->mode = mode;
    if (game_->mapMode) game_->mapMode->visible = mode == 1;
}

void GameDataSession::remove() {
    if (game_->screenNode) game_->screenNode->removeChildren();
    game_.reset();
}

void GameDataSession::netStatusError(const rt::StoreStatus& status) { GameData::netStatusError(status); }

} // namespace q2
