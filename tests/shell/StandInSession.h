#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/serial/Value.h"
#include "shell/GameSession.h"

namespace q2 {

// Stands in for the game object in the shell's tests: it records what the shell
// asks, reads real save bytes at stage 0 (unpacked and decoded, as the game will), can be
// told to refuse a stage, and shows a plain screen in place of the world with a way back.
class StandInSession : public GameSession {
public:
    StandInSession(rt::ContainerPtr screenNode, bool saved);

    bool load(const std::vector<std::uint8_t>& data, int stage) override;
    void finishInitialization() override;
    void executeDLCOnInit() override;
    void setMode(int mode) override;
    void remove() override;
    void netStatusError(const rt::StoreStatus& status) override;

    // What was asked, in order: "load 0" .. "load 6", "finishInitialization", ...
    std::vector<std::string> calls;
    int failStage = -1; // this load stage refuses the bytes
    bool saved;
    rt::Value record; // the save read at stage 0
    // The way back from the stand-in world (the shell's title).
    std::function<void()> onLeave;

private:
    rt::ContainerPtr screenNode_;
};

} // namespace q2
