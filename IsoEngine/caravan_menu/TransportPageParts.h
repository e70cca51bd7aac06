#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "platform/display/Container.h"
#include "platform/display/Filters.h"
#include "platform/text/TextUtil.h"

// What the transport, carts and passengers pages of the caravan menu share: how they write
// figures and draw their framed bars.
namespace q2::transportPage {

inline std::string upper(int id, int gender = 0, int maxLength = 0) {
    return rt::toUpper(Texts::fetch(id, gender, maxLength));
}

// Rounded to the nearest whole number, halves upward; a figure that is not a number shows 0.
inline std::string whole(double x) { return rt::numberToString(std::isfinite(x) ? std::floor(x + 0.5) : 0); }

// To n decimals, in the shortest form (2, not 2.0).
inline std::string decimals(double x, int n) {
    const double scale = std::pow(10.0, n);
    return rt::numberToString(std::isfinite(x) ? std::floor(x * scale + 0.5) / scale : 0);
}

inline std::shared_ptr<EngineText> addField(rt::Container& into, double size, const std::string& align, double x,
                                            double y, double width = NAN) {
    auto field = std::make_shared<EngineText>("", 0xFFFFFF, size, align, x, y, width);
    into.addChild(field);
    return field;
}

// A page's note in place of everything else when the caravan has nothing to show there,
// centred across the page and wrapped.
inline std::shared_ptr<EngineText> addNote(rt::Container& into, const std::string& text) {
    constexpr double margin = 30, top = 200;
    auto note = std::make_shared<EngineText>(text, 0xFFFFFF, 16, "center", margin, top,
                                             CaravanMenu::grooveX - 2 * margin, NAN, true, true);
    into.addChild(note);
    return note;
}

// A white frame, added to what the shape already holds.
inline void drawFrame(rt::Graphics& frame, double x, double y, double width, double height) {
    frame.lineStyle(1, 0xFFFFFF);
    frame.drawRect(x, y, width, height);
    frame.lineStyle();
}

// Redraws a bar inside a frame: a share of the given full length, from the right edge when
// asked.
inline void drawBar(rt::Shape& bar, double x, double y, double width, double height, double fullLength, double share,
                    bool fromRight = false) {
    bar.graphics.clear();
    const double length = fullLength * std::clamp(std::isfinite(share) ? share : 0.0, 0.0, 1.0);
    if (!(length > 0)) return;
    const double inset = (width - fullLength) / 2;
    bar.graphics.beginFill(0xFFFFFF);
    bar.graphics.drawRect(fromRight ? x + width - inset - length : x + inset, y + 4, length, height - 8);
    bar.graphics.endFill();
}

// A frame of its own with its bar.
inline void drawFramedBar(rt::Shape& frame, rt::Shape& bar, double x, double y, double width, double height,
                          double fullLength, double share, bool fromRight = false) {
    frame.graphics.clear();
    drawFrame(frame.graphics, x, y, width, height);
    drawBar(bar, x, y, width, height, fullLength, share, fromRight);
}

inline double share(double part, double whole) { return whole > 0 ? part / whole : 0; }

// A title and its value on one line across a width; the title set once, upper-cased, cut to
// a length (0: whole) and with a colon when asked.
inline CaravanMenu::FigurePair addPair(rt::Container& into, int caption, int length, double x, double y, double width,
                                       bool colon = true) {
    CaravanMenu::FigurePair p{addField(into, 12, "left", x, y), addField(into, 12, "right", x, y, width)};
    p.title->setText(upper(caption, 0, length) + (colon ? ":" : ""));
    return p;
}

// A dark line over a light one, across a panel.
inline void drawRule(rt::Graphics& g, double x, double y, double width) {
    g.lineStyle(1, 0x000000, 0.6);
    g.moveTo(x, y);
    g.lineTo(x + width, y);
    g.lineStyle(1, 0xFFFFFF, 0.3);
    g.moveTo(x, y + 1);
    g.lineTo(x + width, y + 1);
    g.lineStyle();
}

// A shadowed background bitmap with an empty holder over it for a picture at a scale;
// returns the background.
inline rt::ContainerPtr addPictureHolder(rt::Container& into, const std::string& background, double x, double y,
                                         double scale, rt::ContainerPtr& picture) {
    auto bg = into.make<rt::Container>();
    bg->make<ImportedBitmap>(background);
    bg->x = x;
    bg->y = y;
    bg->filters = {std::make_shared<rt::DropShadowFilter>(3, 45, 0x000000, 0.6, 5, 5, 1, 2)};
    picture = into.make<rt::Container>();
    picture->x = x;
    picture->y = y;
    picture->scaleX = picture->scaleY = scale;
    picture->mouseEnabled = picture->mouseChildren = false;
    return bg;
}

} // namespace q2::transportPage
