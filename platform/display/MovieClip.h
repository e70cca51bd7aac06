#pragma once

#include <functional>
#include <map>

#include "platform/display/Container.h"

namespace rt {

// A container with a timeline of frames numbered from 1. While playing it moves on one
// frame per frame event, from the last frame back to the first. Entering a frame, by
// playing or by a goto, runs the script of that frame, as the runtime's clips do.
class MovieClip : public Container {
public:
    explicit MovieClip(int totalFrames = 1);
    ~MovieClip() override;

    int currentFrame() const { return frame_; }
    int totalFrames() const { return total_; }
    bool isPlaying() const { return playing_; }

    void play();
    void stop();
    // A frame outside the timeline is held to its ends.
    void gotoAndStop(int frame);
    void gotoAndPlay(int frame);

    // One script per frame; a second one replaces the first, an empty one clears it.
    void addFrameScript(int frame, std::function<void()> script);

private:
    void enter(int frame);
    void tick();

    int total_;
    int frame_ = 1;
    bool playing_ = false;
    ListenerId ticker_ = 0;
    std::map<int, std::function<void()>> scripts_;
};

using MovieClipPtr = std::shared_ptr<MovieClip>;

} // namespace rt
