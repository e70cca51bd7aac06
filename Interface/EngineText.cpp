/*
 * Sets up a text field from one format record, TF, and keeps the field in step with it. The
 * constructor fills TF and applies it before the text goes in; the setters change TF first and
 * then the field. centreGlyphsOn() measures TF on a separate field, so it should be called after
 * the size is settled.
 */
#include "Interface/EngineText.h"

#include <cmath>

#include "Data/Texts.h"

namespace q2 {

EngineText::EngineText(const std::string& text, unsigned colour, double size, const std::string& align, double x,
                       double y, double width, double height, bool multiline, bool wordWrap, const std::string& font,
                       const std::string& style) {
    this->x = x;
    this->y = y;
    // A given width turns automatic sizing off first, so that the width set next can hold.
    if (std::isnan(width)) {
        setAutoSize(rt::TextFieldAutoSize::Left);
    } else {
        setAutoSize(rt::TextFieldAutoSize::None);
        setWidth(width);
    }
    if (!std::isnan(height)) setHeight(height);
    setSelectable(false);
    setMultiline(multiline);
    setWordWrap(wordWrap);

    TF.color = colour;
    TF.align = rt::TextFormat::alignFromName(align);
    TF.size = size;
    TF.bold = style == "bold" || style == "boldItalic";
    TF.italic = style == "italic" || style == "boldItalic";
    if (!font.empty()) TF.font = font;
    else if (Texts::useSystemFonts && !Texts::systemFontName.empty()) TF.font = Texts::systemFontName;
    else TF.font = gameFont;

    setDefaultTextFormat(TF);
    setText(text);
}

void EngineText::setSize(double points) {
    TF.size = points;
    // Both: the text already shown, and text set later (which takes the default format).
    setDefaultTextFormat(TF);
    setTextFormat(TF);
}

void EngineText::setTextColor(unsigned rgb) {
    TF.color = rgb;
    rt::TextField::setTextColor(rgb);
}

void EngineText::centreGlyphsOn(double centreY) {
    // Measures a fixed sample instead of the field's own text, so labels with descenders line up
    // with those without. If the ink starts at 4 and is 8 high, centring on 20 puts the field at y
    // = 20 - 8 = 12.
    rt::TextField probe;
    probe.setDefaultTextFormat(TF);
    probe.setText("H0");
    const rt::Rect glyphs = probe.inkBounds();
    y = centreY - (glyphs.y + glyphs.height / 2);
}

void EngineText::remove() { removeAllEventListeners(); }

} // namespace q2
