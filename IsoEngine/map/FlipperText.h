#pragma once

#include <memory>
#include <string>

#include "platform/display/Container.h"

namespace q2 {

class EngineText;

// One half of a flip card: the card's upper or lower half with the part of the sign that
// falls on it. Its origin is the card's hinge, so scaling it vertically folds it there.
class FlipperText : public rt::Container {
public:
    static constexpr unsigned textColour = 0x7C735B;
    static constexpr double textSize = 15;

    FlipperText(double cardWidth, double cardHeight, bool upper);
    // Shows a sign; one wider than the card (a month of three Chinese characters) is set
    // smaller until it fits.
    void setSign(const std::string& value);

    std::shared_ptr<EngineText> TF;
    rt::ShapePtr card;
    rt::ShapePtr halfMask;

private:
    double cardWidth_;
};

} // namespace q2
