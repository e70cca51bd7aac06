#pragma once

#include <limits>
#include <string>

#include "platform/text/TextField.h"

namespace q2 {

// A text field with the game's preset look, fixed at construction; never selectable.
// Width and height NaN mean "not given": the field then sizes itself to its text.
class EngineText : public rt::TextField {
public:
    // The game's own font, used whenever no font is given and system fonts are off.
    static constexpr const char* gameFont = "Droid Sans Mono";

    // align: "left", "center" or "right". font "" picks the game's (or the language's
    // system) font. style: "regular", "bold", "italic" or "boldItalic".
    explicit EngineText(const std::string& text = "", unsigned colour = 0xFFFFFF, double size = 12,
                        const std::string& align = "center", double x = 0, double y = 0,
                        double width = std::numeric_limits<double>::quiet_NaN(),
                        double height = std::numeric_limits<double>::quiet_NaN(), bool multiline = false,
                        bool wordWrap = false, const std::string& font = "", const std::string& style = "regular");

    // The format built at construction; also the field's default format.
    rt::TextFormat TF;

    double size() const { return TF.size; }
    // Re-applies the whole format, so text already shown takes the new size at once.
    void setSize(double points);
    // Keeps TF in step, so a later size change does not bring the old colour back.
    void setTextColor(unsigned rgb);
    // Moves the field up or down so that the glyph box of capitals and digits in its format
    // is centred on centreY. The font's line leaves more room above the glyphs than below,
    // so a field placed by its top shows short labels low.
    void centreGlyphsOn(double centreY);

    void remove();
};

} // namespace q2
