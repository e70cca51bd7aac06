#pragma once

#include <memory>

#include "shell/GameSession.h"

namespace q2 {

// The shell's hold on the real game object: a new world built at once from the choices.
// Saved games are refused until the game reads a save stage by stage.
class GameDataSession : public GameSession {
public:
    GameDataSession(const rt::ContainerPtr& screenNode, GameHost& host, bool saved, const NewGameChoices& choices);
    ~GameDataSession() override;

    bool load(const std::vector<std::uint8_t>& data, int stage) override;
    void finishInitialization() override;
    void executeDLCOnInit() override;
    void setMode(int mode) override;
    void remove() override;
    void netStatusError(const rt::StoreStatus& status) override;
    bool adopt(std::unique_ptr<GameData>& game, const rt::ContainerPtr& screenNode) override;
    GameData* game() override { return game_.get(); }

private:
    std::unique_ptr<GameData> game_;
};

} // namespace q2
