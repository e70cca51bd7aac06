/*
 * Draws one half of a flip card around a hinge at y = 0 and lays the whole sign over it, masked
 * down to this half's part. An upper and a lower half at the same place with the same sign
 * therefore read as one. Card and mask are drawn once; setSign later changes just the text and its
 * size.
 */
#include "IsoEngine/map/FlipperText.h"

#include <algorithm>
#include <cmath>

#include "Interface/EngineText.h"

namespace q2 {

namespace {
constexpr unsigned upperCard = 0x322A21, lowerCard = 0x2A231B, hinge = 0x120D09, edgeLight = 0x4A4033;
} // namespace

FlipperText::FlipperText(double cardWidth, double cardHeight, bool upper) : cardWidth_(cardWidth) {
    const double half = cardHeight / 2;
    // With a card height of 30 the upper half spans -15 to 0 and the lower one 0 to 15.
    const double top = upper ? -half : 0;

    card = make<rt::Shape>();
    rt::Graphics& g = card->graphics;
    g.beginFill(upper ? upperCard : lowerCard);
    g.drawRoundRect(0, top, cardWidth, half, 4, 4);
    g.endFill();
    // Light from the top left: a bright upper edge on the upper half, the hinge's shadow below.
    if (upper) {
        g.beginFill(edgeLight);
        g.drawRect(2, top, cardWidth - 4, 1);
        g.endFill();
    } else {
        g.beginFill(hinge);
        g.drawRect(0, 0, cardWidth, 1);
        g.endFill();
    }

    TF = std::make_shared<EngineText>("00", textColour, textSize, "center", 0, 0, cardWidth, cardHeight);
    TF->centreGlyphsOn(0);
    addChild(TF);

    halfMask = make<rt::Shape>();
    halfMask->graphics.beginFill(0xFFFFFF);
    halfMask->graphics.drawRect(0, top, cardWidth, half);
    halfMask->graphics.endFill();
    TF->setMask(halfMask);
}

void FlipperText::setSign(const std::string& value) {
    TF->setText(value);
    const double room = cardWidth_ - 2;
    double size = textSize;
    if (TF->textWidth() > room) size = std::max(6.0, std::floor(textSize * room / TF->textWidth()));
    if (size != TF->size()) {
        // Glyphs of another size need centring again, or the two halves would not meet at the
        // hinge.
        TF->setSize(size);
        TF->centreGlyphsOn(0);
    }
}

} // namespace q2
