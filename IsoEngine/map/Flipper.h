#pragma once

#include <memory>
#include <string>

#include "platform/display/MovieClip.h"

namespace q2 {

class FlipperText;

// A flip-card display of the travel panel's date. Frame 1 is the resting face showing
// `currVal`; playing the clip folds the old upper half down over the new face and unfolds
// the new lower half, then comes back to frame 1 and stops there.
class Flipper : public rt::MovieClip {
public:
    static constexpr int flipFrames = 7;
    // The card fills its window in the panel's art, 30 pixels high.
    static constexpr double cardHeight = 30;

    // Room for `signs` characters of the panel's monospaced font.
    explicit Flipper(int signs);

    double cardWidth;
    std::shared_ptr<FlipperText> OldUpper, OldLower, NewUpper, NewLower;
    std::string currVal; // the value shown, or turning to

    // Writes the value into both halves of the resting face, or of the new face.
    void setOld(const std::string& value);
    void setNew(const std::string& value);
    // Stops the clip and drops its halves.
    void empty();

private:
    void showFrame(int frame);
};

} // namespace q2
