#pragma once

#include <memory>
#include <string>

#include "platform/display/Container.h"

namespace q2 {

class EngineText;
class GameData;

// The end of a game: a black stage with the title, why the game ended and an OK button
// that leaves the game.
class GameOverScreen : public rt::Container {
public:
    static constexpr int titleText = 6799;
    static constexpr double buttonWidth = 200, buttonHeight = 30;

    GameOverScreen(GameData* game, const std::string& description);

    GameData* GD; // never owns
    std::shared_ptr<EngineText> title;
    std::shared_ptr<EngineText> description;
    std::shared_ptr<rt::Container> okButton;

    void remove();

private:
    rt::ListenerId clickListener_ = 0;
};

} // namespace q2
