/*
 * Keeps one GameData and puts it behind the interface the shell uses. The constructor makes either
 * an empty game for the load stages or a whole new world, and the other calls are handed straight
 * on. adopt() replaces that game with one already read elsewhere, while remove() ends it and lets
 * it go, so the calls that go through the object must not follow it.
 */
#include "shell/GameDataSession.h"

#include "IsoEngine/game/GameData.h"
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

bool GameDataSession::load(const std::vector<std::uint8_t>& data, int stage) {
    if (game_->load(data, stage)) return true;
    logProblem("load stage " + std::to_string(stage) + ": " + game_->loadError);
    return false;
}

void GameDataSession::finishInitialization() { game_->finishInitialization(); }

void GameDataSession::executeDLCOnInit() { game_->executeDLCOnInit(); }

void GameDataSession::setMode(int mode) { game_->setMode(mode); }

void GameDataSession::remove() {
    game_->remove();
    game_.reset();
}

bool GameDataSession::adopt(std::unique_ptr<GameData>& game, const rt::ContainerPtr& screenNode) {
    if (!game) return false;
    // The empty game made for a staged load goes; the checked one takes its place.
    game_ = std::move(game);
    // The adopted game was built with a screen container of its own, so it is given the shell's
    // before it becomes the current game.
    game_->screenNode = screenNode;
    game_->becomeCurrent();
    return true;
}

void GameDataSession::netStatusError(const rt::StoreStatus& status) { GameData::netStatusError(status); }

} // namespace q2
