#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/DisplayObject.h"
#include "platform/text/TextFormat.h"

namespace rt {

enum class TextFieldType { Dynamic, Input };
// Left: the box follows the text, anchored at its left edge (only its height when wordWrap
// is on). None: the box keeps the width and height it was given.
enum class TextFieldAutoSize { None, Left };

// A box of laid-out text, the runtime's text field. The text sits inside the box with a
// 2-pixel gutter on each side, so an auto-sized box is textWidth + 4 by textHeight + 4.
// Character indices count Unicode code points. A fixed box clips its text.
// Input fields take keys and text while they have the stage's focus (Stage::setFocus) and
// send CHANGE (bubbling) after every edit by the user; links in htmlText send LINK.
class TextField : public DisplayObject {
public:
    TextField();
    ~TextField() override;

    // --- content -------------------------------------------------------------------
    // Plain text in the default format; "\r" and "\r\n" become line breaks.
    void setText(const std::string& utf8);
    const std::string& text() const { return text_; }
    int length() const; // in characters
    // Markup: <b> <i> <u> <font color="#RRGGBB" size="N" face="..."> <br> <p align="...">
    // <a href="..."> and the entities &amp; &lt; &gt; &quot; &apos; &#N; &#xN;. Unknown
    // tags are dropped, their text kept. Text outside tags takes the default format.
    void setHtmlText(const std::string& html);
    std::string htmlText() const;

    // The format of text set from now on (the existing text keeps its format).
    void setDefaultTextFormat(const TextFormat& format);
    const TextFormat& defaultTextFormat() const { return defaultFormat_; }
    // Gives the whole existing text this format at once (links stay links).
    void setTextFormat(const TextFormat& format);
    // The format of the first character (the default format when empty).
    TextFormat getTextFormat() const;
    // Colour of all the text and of the default format.
    void setTextColor(unsigned rgb);
    unsigned textColor() const;

    // --- the box -------------------------------------------------------------------------
    // The box's own size (not through scale, unlike other display objects).
    void setWidth(double w) override;
    void setHeight(double h) override;
    void setAutoSize(TextFieldAutoSize mode);
    TextFieldAutoSize autoSize() const { return autoSize_; }
    void setMultiline(bool on);
    bool multiline() const { return multiline_; }
    void setWordWrap(bool on);
    bool wordWrap() const { return wordWrap_; }
    void setSelectable(bool on);
    bool selectable() const { return selectable_; }
    void setType(TextFieldType type);
    TextFieldType type() const { return type_; }
    // Most characters the user may type (0: no limit); text set in code is not cut.
    void setMaxChars(int n) { maxChars_ = n < 0 ? 0 : n; }
    int maxChars() const { return maxChars_; }

    // --- measures -------------------------------------------------------------------------
    double textWidth() const; // widest line, gutter not included
    double textHeight() const; // all lines
    int numLines() const;
    std::string lineText(int line) const; // the text of a laid-out line, without its break
    int unknownGlyphs() const; // characters that no registered face can show
    // Index of the character under a point in the field's space, -1 when none.
    int getCharIndexAtPoint(double x, double y) const;
    // Box of a character in the field's space (empty when out of range).
    Rect getCharBoundaries(int index) const;
    // Box of the glyphs as drawn (their ink, not the line's room above and below) in the
    // field's space; empty when nothing shows. Widgets centre short labels by it.
    Rect inkBounds() const;

    // --- selection and caret ------------------------------------------------------------------
    void setSelection(int beginIndex, int endIndex);
    int selectionBeginIndex() const;
    int selectionEndIndex() const;
    int caretIndex() const { return caret_; }

    // Where a link whose address is not "event:..." goes (the shell opens it in a browser).
    static std::function<void(const std::string& address)> openAddress;

    // --- display object -------------------------------------------------------------------------
    Rect contentBounds() const override;
    bool hitContent(Point local) const override;
    void renderContent(RenderContext& ctx) const override;
    std::uint64_t contentVersion() const override;

    struct Layout; // the laid-out text, built lazily and kept until something changes

private:
    struct Span {
        TextFormat format;
        std::string url; // link address, empty when not a link
    };
    void changed(bool relayout = true);
    const Layout& layout() const;
    void fitBox() const;
    int byteOfChar(int index) const;
    int charOfByte(int byte) const;
    void replaceRange(int fromByte, int toByte, const std::string& utf8, int formatIndex);
    void userInsert(const std::string& utf8);
    void userDelete(bool forward);
    void moveCaret(int index, bool extend);
    void keepCaretVisible();
    bool focused() const;
    void installListeners();
    void onMouseDown(Event& e);
    void onMouseMove(Event& e);
    void onClick(Event& e);
    void onKeyDown(Event& e);
    void onTextInput(Event& e);

    std::string text_;
    // Format of every byte of text_: an index into spans_.
    std::vector<int> formatOfByte_;
    std::vector<Span> spans_;
    TextFormat defaultFormat_;
    mutable double width_ = 100, height_ = 100;
    TextFieldAutoSize autoSize_ = TextFieldAutoSize::None;
    bool multiline_ = false, wordWrap_ = false, selectable_ = true;
    TextFieldType type_ = TextFieldType::Dynamic;
    int maxChars_ = 0;
    int anchor_ = 0, caret_ = 0; // selection from anchor to caret, in characters
    double scrollH_ = 0; // horizontal scroll of a single-line input, in pixels
    bool dragging_ = false; // a pointer drag is selecting text
    std::uint64_t version_ = 0; // bumped whenever the field's look changes
    mutable std::unique_ptr<Layout> layout_;
};

using TextFieldPtr = std::shared_ptr<TextField>;

} // namespace rt
