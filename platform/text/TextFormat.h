#pragma once

#include <string>
#include <string_view>

namespace rt {

enum class TextFormatAlign { Left, Center, Right };

// The look of a stretch of text. Sizes are in points of the stage (1 pt = 1 stage pixel,
// as the runtime measures them).
struct TextFormat {
    std::string font = "Droid Sans Mono";
    double size = 12;
    unsigned color = 0x000000; // 0xRRGGBB
    bool bold = false;
    bool italic = false;
    bool underline = false;
    TextFormatAlign align = TextFormatAlign::Left; // per paragraph
    double leading = 0; // extra pixels between lines
    double letterSpacing = 0; // extra pixels between characters

    // "left", "center" or "right" (case-insensitive); anything else is left.
    static TextFormatAlign alignFromName(std::string_view name);

    bool operator==(const TextFormat&) const = default;
};

} // namespace rt
