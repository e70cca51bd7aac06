#pragma once

#include <memory>

#include "platform/display/Container.h"

namespace q2 {

class EngineText;
class GameData;

// The start of a story game: the opening text and a button, both cut into a darkened
// foreground over the story's backdrop. The button goes on to the travel map.
class StoryIntroScreen : public rt::Container {
public:
    static constexpr int introText = 1608;
    static constexpr int buttonText = 6838;
    static constexpr double textWidth = 820, textCentreY = 220;
    static constexpr double buttonWidth = 200, buttonHeight = 30;

    explicit StoryIntroScreen(GameData* game);

    GameData* GD; // never owns
    std::shared_ptr<EngineText> intro;
    std::shared_ptr<rt::Container> button; // the button's plate with its caption cut out
    std::shared_ptr<rt::Container> hitArea; // takes the button's clicks

    void remove();

private:
    rt::ListenerId clickListener_ = 0;
};

} // namespace q2
