#pragma once

#include <memory>

#include "platform/display/Container.h"

namespace q2 {

class EngineText;

// The intro clip, drawn by our own code: dawn over the dunes, a caravan crossing, the
// game's name rising. 440 x 248 (the shell shows it at twice that), one picture per frame;
// it plays by itself from frame 1 and holds its last frame.
class IntroVideo : public rt::Container {
public:
    static constexpr int totalFrames = 240;
    static constexpr double clipWidth = 440, clipHeight = 248;

    IntroVideo();
    ~IntroVideo() override;

    int currentFrame() const { return frame_; }
    void gotoFrame(int frame);
    void play() { playing_ = true; }
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    void remove();

private:
    void drawFrame();
    int frame_ = 1;
    bool playing_ = true;
    rt::ListenerId frameListener_ = 0;
    rt::ShapePtr dawn_, sun_, caravan_;
    std::shared_ptr<EngineText> title_;
};

} // namespace q2
