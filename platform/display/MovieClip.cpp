#include "platform/display/MovieClip.h"

#include <algorithm>

#include "platform/display/Event.h"

namespace rt {

MovieClip::MovieClip(int totalFrames) : total_(std::max(totalFrames, 1)) {}

MovieClip::~MovieClip() = default;

void MovieClip::play() {
    playing_ = true;
    // Only a playing clip listens, so a still one costs the frame loop nothing.
    if (!ticker_) ticker_ = addEventListener(events::ENTER_FRAME, [this](Event&) { tick(); });
}

void MovieClip::stop() {
    playing_ = false;
    if (ticker_) removeEventListener(ticker_);
    ticker_ = 0;
}

void MovieClip::gotoAndStop(int frame) {
    stop();
    enter(frame);
}

void MovieClip::gotoAndPlay(int frame) {
    play();
    enter(frame);
}

void MovieClip::addFrameScript(int frame, std::function<void()> script) {
    if (script) scripts_[frame] = std::move(script);
    else scripts_.erase(frame);
}

void MovieClip::enter(int frame) {
    frame_ = std::clamp(frame, 1, total_);
    const auto found = scripts_.find(frame_);
    if (found == scripts_.end()) return;
    // A copy: the script may replace itself or tear the clip down.
    const std::function<void()> script = found->second;
    script();
}

void MovieClip::tick() {
    if (playing_) enter(frame_ >= total_ ? 1 : frame_ + 1);
}

} // namespace rt
