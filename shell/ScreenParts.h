#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "platform/display/Container.h"

namespace q2 {

class EngineText;

// Pieces the shell screens share.
namespace screenParts {

inline constexpr unsigned parchment = 0xF1E2C0;

// The text upper-cased, cut to maxLength when above 0.
std::string upper(int id, int maxLength = 0);
// The darkened brass foreground, over a rectangle of the stage.
rt::ShapePtr foreground(double x, double y, double width, double height, double darkness = 0.32);
// A bold line of text added to the container.
std::shared_ptr<EngineText> line(rt::Container& into, const std::string& text, double size, double x, double y,
                                 const std::string& align = "left", double width = NAN, unsigned colour = 0xFFFFFF);

// Moves a child so that its origin lies on the stage's: a question box built for stage
// coordinates then covers the whole stage from inside a panel.
void alignWithStage(rt::DisplayObject& child);

} // namespace screenParts
} // namespace q2
