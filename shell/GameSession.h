#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/display/Container.h"

namespace rt {
struct StoreStatus;
} // namespace rt

namespace q2 {

class Character;
class GameData;
class GameHost;

// What the shell asks of a running game: the staged load of a save, its start, and its
// end. The shell holds the game only through this, so the whole start-up can be driven
// and checked before the game object is wired in.
class GameSession {
public:
    virtual ~GameSession() = default;
    // One stage (0 to 6) of loading the save bytes; false when the bytes are refused.
    virtual bool load(const std::vector<std::uint8_t>& data, int stage) = 0;
    virtual void finishInitialization() = 0;
    // The extensions' start-of-game hook.
    virtual void executeDLCOnInit() = 0;
    virtual void setMode(int mode) = 0;
    // Tears the game down; called once, when the shell leaves it.
    virtual void remove() = 0;
    // A store's flush failed while this game runs: the storage-full box.
    virtual void netStatusError(const rt::StoreStatus& status) = 0;
    // Takes over a game already read whole from the save (by the load dialogue's check), so
    // the save is not read a second time; the game's screens go into `screenNode`. False
    // when this session cannot, and the save is then loaded stage by stage.
    virtual bool adopt(std::unique_ptr<GameData>& game, const rt::ContainerPtr& screenNode) {
        (void)game;
        (void)screenNode;
        return false;
    }
    // The game object itself; none for a game that stands in for it.
    virtual GameData* game() { return nullptr; }
};

// What a new world is built from: the options and the hero of the new-game screens.
struct NewGameChoices {
    bool storyMode = true;
    int difficulty = 1;
    std::shared_ptr<Character> hero;
};

// Makes the game inside the shell's screen container, which the game holds as its own:
// a new world from the choices, or (saved) an empty one that the load stages fill.
using SessionFactory = std::function<std::unique_ptr<GameSession>(const rt::ContainerPtr& screenNode, GameHost& host,
                                                                  bool saved, const NewGameChoices& choices)>;

} // namespace q2
