/*
 * Implements an editable text box: content is UTF-8 text plus a parallel array that gives each
 * byte the index of a format span, laid out by Pango and drawn with cairo. Content changes end in
 * changed(), which drops the cached layout where lines may move and raises a version number; the
 * next query or draw rebuilds the layout on demand. Callers count in characters while Pango and
 * the arrays count in bytes, so byteOfChar and charOfByte stand between them. Mouse, key and text
 * events lead to the caret and editing methods, and a successful user edit finishes by dispatching
 * a change event.
 */
#include "platform/text/TextField.h"

#include <algorithm>
#include <cmath>

#include <glib.h>
#include <pango/pangocairo.h>

#include "platform/display/RenderContext.h"
#include "platform/display/Stage.h"
#include "platform/text/FontLibrary.h"
#include "platform/text/HtmlText.h"

namespace rt {

namespace {

// Margin in pixels on each side between box and text. Subtracting it from a box position, and
// adding scrollH_ horizontally, gives the text space that the line table uses.
constexpr double gutter = 2;

double px(int pangoUnits) { return pangoUnits / double(PANGO_SCALE); }
// Pango counts in ints of 1/1024 pixel: kept well inside that range, NaN taken as 0.
int units(double pixels) {
    if (!(pixels == pixels)) return 0;
    // The clamp has to come before the conversion: 2e6 times 1024 is 2,048,000,000, just under the
    // largest 32-bit int.
    return static_cast<int>(std::lround(std::clamp(pixels, -2e6, 2e6) * PANGO_SCALE));
}
// Beyond this FreeType gives up and Pango's sizes overflow; no screen needs glyphs near it.
constexpr double largestFontSize = 2000;

// Pango and the unchecked g_utf8 walkers used throughout need valid UTF-8, so outside text passes
// through here before it is stored. The repaired string belongs to GLib, hence the copy and
// g_free.
std::string validUtf8(const std::string& s) {
    if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) return s;
    gchar* fixed = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
    std::string out(fixed);
    g_free(fixed);
    return out;
}

// Turns "\r\n" and a lone "\r" into one "\n", so a line break is always one character to the
// caret, the length and the line table.
std::string normaliseBreaks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The caller owns the description and must free it.
PangoFontDescription* describe(const TextFormat& f) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, FontLibrary::familyFor(f.font).c_str());
    // An absolute size is in pixels, not points, so the context's resolution doesn't scale it. The
    // comparison with 1 is false for NaN, which thus becomes 1; std::clamp alone would let NaN
    // through.
    pango_font_description_set_absolute_size(d,
                                             std::clamp(f.size > 1 ? f.size : 1.0, 1.0, largestFontSize) * PANGO_SCALE);
    pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

// One finished layout with its line table. The entries point at lines owned by the PangoLayout, so
// they die with it, and a copy would release the same object twice.
struct TextField::Layout {
    struct Line {
        PangoLayoutLine* line;
        int startByte, endByte; // endByte: past the line's text, before a break
        double x; // left of the line in text space (alignment)
        double y, height, baseline, width;
    };
    PangoLayout* pango = nullptr;
    std::vector<Line> lines;
    double textWidth = 0, textHeight = 0;

    Layout() = default;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    ~Layout() {
        if (pango) g_object_unref(pango);
    }

    // The line holding a byte offset (a break belongs to the line it ends).
    int lineOfByte(int byte) const {
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (byte < lines[i + 1].startByte) return static_cast<int>(i);
        return static_cast<int>(lines.size()) - 1;
    }
    int lineAtY(double y) const {
        // Positions above the text give the first line and those below it the last; the gap made
        // by leading counts to the line under it.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (y < lines[i].y + lines[i].height) return static_cast<int>(i);
        return static_cast<int>(lines.size()) - 1;
    }
};

// Shared by all fields: onClick passes it link addresses that don't start with "event:". While it
// is empty, such clicks do nothing.
std::function<void(const std::string&)> TextField::openAddress;

TextField::TextField() {
    // Keeps span index 0 valid from the start.
    spans_.push_back({defaultFormat_, ""});
    installListeners();
}

TextField::~TextField() = default;

// --- content ------------------------------------------------------------------------

void TextField::setText(const std::string& utf8) {
    std::string text = validUtf8(normaliseBreaks(utf8));
    // Screens often set the same figure every frame; that must not cost a new layout.
    if (text == text_ && spans_.size() == 1 && spans_[0].format == defaultFormat_ && spans_[0].url.empty()) return;
    text_ = std::move(text);
    // Plain text drops all earlier formatting and links: one span remains and every byte points to
    // it. Both arrays have to be replaced together with the text, since lookups index them without
    // a check.
    spans_.assign(1, {defaultFormat_, ""});
    formatOfByte_.assign(text_.size(), 0);
    // length() reads text_, so the caret can be fitted only after the new text is in place. Any
    // selection collapses.
    anchor_ = caret_ = std::min(caret_, length());
    scrollH_ = 0;
    changed();
}

// Counts code points, not bytes, by walking the text on each call: "é" is one character but two
// bytes.
int TextField::length() const {
    return static_cast<int>(g_utf8_strlen(text_.data(), static_cast<gssize>(text_.size())));
}

void TextField::setHtmlText(const std::string& html) {
    // Literal "\r" needs no treatment beforehand, because parse() turns it into "\n" itself.
    auto runs = HtmlText::parse(validUtf8(html), defaultFormat_);
    text_.clear();
    formatOfByte_.clear();
    spans_.clear();
    for (auto& run : runs) {
        // Runs with the same format and link share a span. With a plain default, "a<b>b</b>c"
        // gives two spans and the byte indices 0, 1, 0.
        int index = -1;
        for (std::size_t k = 0; k < spans_.size(); ++k)
            if (spans_[k].format == run.format && spans_[k].url == run.url) index = static_cast<int>(k);
        if (index < 0) {
            index = static_cast<int>(spans_.size());
            spans_.push_back({run.format, run.url});
        }
        text_ += run.text;
        formatOfByte_.insert(formatOfByte_.end(), run.text.size(), index);
    }
    if (spans_.empty()) spans_.push_back({defaultFormat_, ""});
    anchor_ = caret_ = std::min(caret_, length());
    scrollH_ = 0;
    changed();
}

std::string TextField::htmlText() const {
    std::vector<HtmlText::Run> runs;
    // Collects stretches of bytes with the same span index into runs. They are written against the
    // current default format, so a later change of that default also changes the markup.
    for (std::size_t b = 0; b < text_.size();) {
        int k = formatOfByte_[b];
        std::size_t e = b;
        while (e < text_.size() && formatOfByte_[e] == k) ++e;
        runs.push_back({text_.substr(b, e - b), spans_[static_cast<std::size_t>(k)].format,
                        spans_[static_cast<std::size_t>(k)].url});
        b = e;
    }
    return HtmlText::write(runs, defaultFormat_);
}

// Spans already in use keep their format; the next setText or setHtmlText picks up the new
// default.
void TextField::setDefaultTextFormat(const TextFormat& format) { defaultFormat_ = format; }

void TextField::setTextFormat(const TextFormat& format) {
    if (text_.empty()) return;
    if (std::all_of(spans_.begin(), spans_.end(), [&](const Span& s) { return s.format == format; })) return;
    // The spans stay separate even though they now look alike, because each still carries its own
    // link.
    for (Span& s : spans_) s.format = format;
    changed();
}

TextFormat TextField::getTextFormat() const {
    if (text_.empty()) return defaultFormat_;
    // The first character's format stands for the whole field.
    return spans_[static_cast<std::size_t>(formatOfByte_[0])].format;
}

void TextField::setTextColor(unsigned rgb) {
    defaultFormat_.color = rgb;
    for (Span& s : spans_) s.format.color = rgb;
    // The layout can stay: colour moves no glyphs, and renderContent reads it from the spans while
    // drawing.
    changed(false);
}

unsigned TextField::textColor() const { return getTextFormat().color; }

// --- the box ----------------------------------------------------------------------------

void TextField::setWidth(double w) {
    // With 0.0 as the first argument std::max gives 0 for NaN as well as for negative widths. An
    // unchanged width returns early and saves a layout.
    if (std::max(0.0, w) == width_) return;
    width_ = std::max(0.0, w);
    changed(); // wrapping and alignment follow the width
}

void TextField::setHeight(double h) {
    if (std::max(0.0, h) == height_) return;
    height_ = std::max(0.0, h);
    // Height affects neither wrapping nor alignment, so the lines stay.
    changed(false);
}

void TextField::setAutoSize(TextFieldAutoSize mode) {
    autoSize_ = mode;
    changed();
}

void TextField::setMultiline(bool on) {
    multiline_ = on;
    // The flag governs only breaks that the user types, not how existing text is laid out.
    changed(false);
}

void TextField::setWordWrap(bool on) {
    wordWrap_ = on;
    changed();
}

void TextField::setSelectable(bool on) {
    selectable_ = on;
    // Collapses the selection onto the caret, so none is left to show.
    if (!on) anchor_ = caret_;
    changed(false);
}

void TextField::setType(TextFieldType type) {
    type_ = type;
    changed(false);
}

void TextField::changed(bool relayout) {
    // Pass false only when no glyph or line can move. References obtained from layout() dangle
    // after a reset.
    if (relayout) layout_.reset();
    ++version_;
    invalidate();
}

// Builds the Pango layout and the line table once per change of text, format or wrap width.
const TextField::Layout& TextField::layout() const {
    if (layout_) return *layout_;
    auto lay = std::make_unique<Layout>();
    // contextFor gets the text first, because faces it needs beyond the Latin one must be
    // registered before Pango picks fonts.
    lay->pango = pango_layout_new(FontLibrary::contextFor(text_));
    PangoLayout* pl = lay->pango;

    // Empty text has no byte to look up, so the default format gives its single line, and with it
    // the caret, a height.
    const TextFormat& lead = text_.empty() ? defaultFormat_ : spans_[static_cast<std::size_t>(formatOfByte_[0])].format;
    PangoFontDescription* base = describe(lead);
    pango_layout_set_font_description(pl, base);
    pango_font_description_free(base);
    pango_layout_set_text(pl, text_.data(), static_cast<int>(text_.size()));
    // Pango has one spacing per layout, so the first character's leading applies to all lines.
    pango_layout_set_spacing(pl, units(lead.leading));

    PangoAttrList* attrs = pango_attr_list_new();
    // A word cut at the line's end gets no hyphen, as in the runtime.
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    for (std::size_t b = 0; b < text_.size();) {
        int k = formatOfByte_[b];
        std::size_t e = b;
        while (e < text_.size() && formatOfByte_[e] == k) ++e;
        const TextFormat& f = spans_[static_cast<std::size_t>(k)].format;
        // Limits an attribute to bytes b up to e, e excluded, and hands it to the list, which then
        // owns it.
        auto add = [&](PangoAttribute* a) {
            a->start_index = static_cast<guint>(b);
            a->end_index = static_cast<guint>(e);
            pango_attr_list_insert(attrs, a);
        };
        PangoFontDescription* d = describe(f);
        add(pango_attr_font_desc_new(d));
        // The attribute keeps its own copy of the description.
        pango_font_description_free(d);
        // Colour and underline are drawn by us (through the colour transform); as attributes
        // they only make Pango split runs where they change.
        add(pango_attr_foreground_new(static_cast<guint16>(((f.color >> 16) & 0xFF) * 257),
                                      static_cast<guint16>(((f.color >> 8) & 0xFF) * 257),
                                      static_cast<guint16>((f.color & 0xFF) * 257)));
        if (f.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (f.letterSpacing != 0) add(pango_attr_letter_spacing_new(units(f.letterSpacing)));
        b = e;
    }
    pango_layout_set_attributes(pl, attrs);
    pango_attr_list_unref(attrs);

    // At least 1, so a box narrower than its two gutters still wraps; Pango takes a negative width
    // as no wrapping.
    double inner = std::max(1.0, width_ - 2 * gutter);
    if (wordWrap_) {
        pango_layout_set_width(pl, units(inner));
        // Breaks between words, and inside a word only when it doesn't fit on a line of its own.
        pango_layout_set_wrap(pl, PANGO_WRAP_WORD_CHAR);
    } else {
        pango_layout_set_width(pl, -1);
    }
    // Pango has one alignment per layout, while paragraphs here can differ, so it lays out to the
    // left and L.x is worked out further down.
    pango_layout_set_alignment(pl, PANGO_ALIGN_LEFT);

    PangoLayoutIter* it = pango_layout_get_iter(pl);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        Layout::Line L;
        L.line = line;
        L.startByte = line->start_index;
        L.endByte = line->start_index + line->length;
        L.y = px(logical.y);
        L.height = px(logical.height);
        L.baseline = px(pango_layout_iter_get_baseline(it));
        // A wrapped line's trailing blanks take no room, as in the runtime.
        int visibleEnd = L.endByte;
        if (wordWrap_)
            while (visibleEnd > L.startByte && isBlank(text_[static_cast<std::size_t>(visibleEnd - 1)])) --visibleEnd;
        if (visibleEnd < L.endByte) {
            int x;
            // The x where the trailing blanks begin is the width without them: "ab  " measures as
            // "ab".
            pango_layout_line_index_to_x(line, visibleEnd, FALSE, &x);
            L.width = px(x);
        } else {
            L.width = px(logical.width);
        }
        L.x = 0;
        lay->lines.push_back(L);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);

    PangoRectangle all;
    pango_layout_get_extents(pl, nullptr, &all);
    lay->textHeight = px(all.height);
    for (auto& L : lay->lines) lay->textWidth = std::max(lay->textWidth, L.width);
    if (text_.empty()) lay->textWidth = 0;

    // The layout is stored before fitBox() runs, because that reads layout_. Alignment has to wait
    // for both, since auto-sizing can change width_ and with it the room.
    layout_ = std::move(lay);
    fitBox();
    // Alignment per paragraph, within the box (a line wider than the box starts at its left).
    double room = std::max(1.0, width_ - 2 * gutter);
    auto alignAt = [&](int byte) {
        // An empty last line takes the alignment of the text before it.
        if (text_.empty()) return defaultFormat_.align;
        // For "ab\n" the last line starts at byte 3, past the array, and is looked up at byte 2.
        std::size_t b = std::min(static_cast<std::size_t>(byte), text_.size() - 1);
        return spans_[static_cast<std::size_t>(formatOfByte_[b])].format.align;
    };
    for (auto& L : layout_->lines) {
        TextFormatAlign a = alignAt(L.startByte);
        double slack = std::max(0.0, room - L.width);
        // With 100 pixels of room and a line of 60, a centred line starts at 20 and a
        // right-aligned one at 40.
        L.x = a == TextFormatAlign::Center ? slack / 2 : a == TextFormatAlign::Right ? slack : 0;
    }
    return *layout_;
}

void TextField::fitBox() const {
    if (autoSize_ != TextFieldAutoSize::Left || !layout_) return;
    // A wrapped field keeps its width, because its lines were broken to it; only the height then
    // follows the text. This runs while the layout is being built, so it must not call layout() or
    // changed().
    if (!wordWrap_) width_ = layout_->textWidth + 2 * gutter;
    height_ = layout_->textHeight + 2 * gutter;
}

double TextField::textWidth() const { return layout().textWidth; }
double TextField::textHeight() const { return layout().textHeight; }
int TextField::numLines() const { return static_cast<int>(layout().lines.size()); }

std::string TextField::lineText(int line) const {
    const Layout& lay = layout();
    // A line number out of range gives an empty string.
    if (line < 0 || line >= static_cast<int>(lay.lines.size())) return {};
    const Layout::Line& l = lay.lines[static_cast<std::size_t>(line)];
    return text_.substr(static_cast<std::size_t>(l.startByte), static_cast<std::size_t>(l.endByte - l.startByte));
}

int TextField::unknownGlyphs() const { return pango_layout_get_unknown_glyphs_count(layout().pango); }

// --- indices ------------------------------------------------------------------------------

int TextField::byteOfChar(int index) const {
    if (index <= 0) return 0;
    // The index is held to the length because g_utf8_offset_to_pointer has no bounds check. In
    // "éa" character 1 starts at byte 2.
    const char* p = g_utf8_offset_to_pointer(text_.data(), std::min(index, length()));
    return static_cast<int>(p - text_.data());
}

int TextField::charOfByte(int byte) const {
    // The clamp accepts an offset at or beyond either end; inside the text it should be the start
    // of a character.
    byte = std::clamp(byte, 0, static_cast<int>(text_.size()));
    return static_cast<int>(g_utf8_pointer_to_offset(text_.data(), text_.data() + byte));
}

int TextField::getCharIndexAtPoint(double x, double y) const {
    const Layout& lay = layout();
    double tx = x - gutter + scrollH_, ty = y - gutter;
    if (text_.empty() || ty < 0 || ty >= lay.textHeight) return -1;
    const auto& L = lay.lines[static_cast<std::size_t>(lay.lineAtY(ty))];
    // Space left by alignment and the trailing blanks of a wrapped line don't count as text.
    if (tx < L.x || tx >= L.x + L.width) return -1;
    int index = 0, trailing = 0;
    // `trailing` is ignored because the character under the point is wanted, not the nearest gap;
    // insertionByte uses it.
    pango_layout_line_x_to_index(L.line, units(tx - L.x), &index, &trailing);
    if (index >= static_cast<int>(text_.size())) return -1;
    return charOfByte(index);
}

Rect TextField::getCharBoundaries(int index) const {
    if (index < 0 || index >= length()) return {};
    const Layout& lay = layout();
    int byte = byteOfChar(index);
    const auto& L = lay.lines[static_cast<std::size_t>(lay.lineOfByte(byte))];
    PangoRectangle pos;
    pango_layout_index_to_pos(lay.pango, byte, &pos);
    // For right-to-left characters Pango gives the right edge and a negative width. With x 30 and
    // width -8 this yields left 22 and width 8.
    double left = px(std::min(pos.x, pos.x + pos.width)), w = px(std::abs(pos.width));
    return {gutter - scrollH_ + L.x + left, gutter + L.y, w, L.height};
}

Rect TextField::inkBounds() const {
    const Layout& lay = layout();
    Rect all;
    for (const auto& L : lay.lines) {
        PangoRectangle ink;
        pango_layout_line_get_extents(L.line, &ink, nullptr);
        // Ink is measured from the baseline, with negative y above it, so the baseline is added
        // and not the line's top.
        all = all.united(
            {gutter - scrollH_ + L.x + px(ink.x), gutter + L.baseline + px(ink.y), px(ink.width), px(ink.height)});
    }
    return all;
}

// --- selection --------------------------------------------------------------------------

void TextField::setSelection(int beginIndex, int endIndex) {
    int n = length();
    // The order of the two indices is kept: the anchor stays fixed while the caret moves, and a
    // caret before the anchor is valid. selectionBeginIndex and selectionEndIndex sort them.
    anchor_ = std::clamp(beginIndex, 0, n);
    caret_ = std::clamp(endIndex, 0, n);
    keepCaretVisible();
    changed(false);
}

int TextField::selectionBeginIndex() const { return std::min(anchor_, caret_); }
int TextField::selectionEndIndex() const { return std::max(anchor_, caret_); }

bool TextField::focused() const {
    const Stage* s = stage();
    return s && s->focus() == this;
}

// --- editing ------------------------------------------------------------------------------

void TextField::replaceRange(int fromByte, int toByte, const std::string& utf8, int formatIndex) {
    // Text and format indices change in step, which keeps one index per byte. Both offsets must be
    // character boundaries with fromByte not beyond toByte. Caret, layout and events are left to
    // the caller.
    text_.replace(static_cast<std::size_t>(fromByte), static_cast<std::size_t>(toByte - fromByte), utf8);
    formatOfByte_.erase(formatOfByte_.begin() + fromByte, formatOfByte_.begin() + toByte);
    formatOfByte_.insert(formatOfByte_.begin() + fromByte, utf8.size(), formatIndex);
}

// Replaces the selection with typed text. When the limits leave nothing to insert, it returns
// before touching the selection and sends no event.
void TextField::userInsert(const std::string& typed) {
    std::string s = validUtf8(normaliseBreaks(typed));
    if (!multiline_) s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
    int from = selectionBeginIndex(), to = selectionEndIndex();
    if (maxChars_ > 0) {
        // The characters about to be replaced free their places: with a limit of 10, 8 characters
        // and 3 of them selected, room is 10 - (8 - 3) = 5.
        int room = maxChars_ - (length() - (to - from));
        if (room <= 0) return;
        int count = static_cast<int>(g_utf8_strlen(s.data(), static_cast<gssize>(s.size())));
        // Cuts after `room` whole characters; cutting by bytes could split one.
        if (count > room) s.resize(static_cast<std::size_t>(g_utf8_offset_to_pointer(s.data(), room) - s.data()));
    }
    if (s.empty()) return;
    int fromByte = byteOfChar(from), toByte = byteOfChar(to);
    // Typed text takes the format of the character before it (the one after at the start).
    int format = 0;
    if (!text_.empty()) {
        // Any byte of a character will do, since all of them hold the same index. At the start of
        // the text it is the first byte after the selection, or the last byte when everything is
        // selected.
        int probe = fromByte > 0 ? fromByte - 1 : std::min(toByte, static_cast<int>(text_.size()) - 1);
        format = formatOfByte_[static_cast<std::size_t>(probe)];
    } else {
        // No character is left to copy a format from, so the field starts again from the default
        // and old spans and links go.
        spans_.assign(1, {defaultFormat_, ""});
    }
    replaceRange(fromByte, toByte, s, format);
    caret_ = anchor_ = from + static_cast<int>(g_utf8_strlen(s.data(), static_cast<gssize>(s.size())));
    changed();
    // Has to follow changed(), so that the caret is measured in a layout of the new text.
    keepCaretVisible();
    // Dispatched last, when text, caret and scroll position already agree, because listeners can
    // read the field.
    Event change(events::CHANGE, true);
    dispatchEvent(change);
}

void TextField::userDelete(bool forward) {
    int from = selectionBeginIndex(), to = selectionEndIndex();
    // Without a selection the range grows by one character in the given direction; at the edge of
    // the text nothing happens and no event is sent.
    if (from == to) {
        if (forward && to < length()) ++to;
        else if (!forward && from > 0) --from;
        else return;
    }
    // The format index is unused here, as no bytes are inserted.
    replaceRange(byteOfChar(from), byteOfChar(to), "", 0);
    caret_ = anchor_ = from;
    changed();
    keepCaretVisible();
    Event change(events::CHANGE, true);
    dispatchEvent(change);
}

void TextField::moveCaret(int index, bool extend) {
    // The clamp lets callers pass caret_ - 1 or caret_ + 1 without checking the ends.
    caret_ = std::clamp(index, 0, length());
    if (!extend) anchor_ = caret_;
    keepCaretVisible();
    changed(false);
}

// A one-line input that is wider than its box scrolls so the caret stays in view.
void TextField::keepCaretVisible() {
    if (type_ != TextFieldType::Input || wordWrap_ || autoSize_ != TextFieldAutoSize::None) {
        scrollH_ = 0;
        return;
    }
    const Layout& lay = layout();
    int byte = byteOfChar(caret_);
    const auto& L = lay.lines[static_cast<std::size_t>(lay.lineOfByte(byte))];
    int x = 0;
    pango_layout_line_index_to_x(L.line, byte, FALSE, &x);
    double caretX = L.x + px(x), room = std::max(1.0, width_ - 2 * gutter);
    // With room for 100 and the caret at 130, the text scrolls by 30. If the caret then goes back
    // to 20, the next test sets the scroll to 20.
    if (caretX - scrollH_ > room) scrollH_ = caretX - room;
    if (caretX - scrollH_ < 0) scrollH_ = caretX;
    // After a deletion the old scroll could leave empty space on the right, so it is held to what
    // actually overflows.
    scrollH_ = std::clamp(scrollH_, 0.0, std::max(0.0, lay.textWidth - room));
}

// --- input -----------------------------------------------------------------------------------

void TextField::installListeners() {
    addEventListener(events::MOUSE_DOWN, [this](Event& e) { onMouseDown(e); });
    addEventListener(events::MOUSE_MOVE, [this](Event& e) { onMouseMove(e); });
    addEventListener(events::CLICK, [this](Event& e) { onClick(e); });
    addEventListener(events::KEY_DOWN, [this](Event& e) { onKeyDown(e); });
    addEventListener(events::TEXT_INPUT, [this](Event& e) { onTextInput(e); });
    // The caret and the selection show only while the field has the focus.
    addEventListener(events::FOCUS_IN, [this](Event&) { changed(false); });
    addEventListener(events::FOCUS_OUT, [this](Event&) {
        // A drag must not go on selecting after the focus has left.
        dragging_ = false;
        changed(false);
    });
}

namespace {
// Insertion point nearest to a point in text space.
int insertionByte(const TextField::Layout& lay, double tx, double ty) {
    // A point above the text counts to the first line and one below it to the last, so a drag
    // outside the box still selects.
    const auto& L = lay.lines[static_cast<std::size_t>(lay.lineAtY(std::max(0.0, ty)))];
    int index = 0, trailing = 0;
    pango_layout_line_x_to_index(L.line, units(tx - L.x), &index, &trailing);
    const char* text = pango_layout_get_text(lay.pango);
    const char* p = text + index;
    // A hit in the far half of a character reports how many characters lead to its far edge;
    // stepping over them puts the caret on the nearer side.
    for (int t = 0; t < trailing; ++t) p = g_utf8_next_char(p);
    int byte = static_cast<int>(p - text);
    // Keeps the result from passing the end of the line that was hit.
    return std::min(byte, L.endByte);
}
} // namespace

void TextField::onMouseDown(Event& e) {
    if (e.target != this || (!selectable_ && type_ != TextFieldType::Input)) return;
    auto* m = dynamic_cast<MouseEvent*>(&e);
    if (!m) return;
    if (Stage* s = stage(); s && s->focus() != this) s->setFocus(this);
    Point local = globalToLocal({m->stageX, m->stageY});
    int byte = insertionByte(layout(), local.x - gutter + scrollH_, local.y - gutter);
    // With shift held the anchor stays, so the click extends the selection.
    moveCaret(charOfByte(byte), m->shiftKey);
    dragging_ = true;
}

void TextField::onMouseMove(Event& e) {
    auto* m = dynamic_cast<MouseEvent*>(&e);
    if (!m || !dragging_) return;
    // The button can be released where this field hears nothing of it, so a move without the
    // button also ends the drag.
    if (!m->buttonDown) {
        dragging_ = false;
        return;
    }
    Point local = globalToLocal({m->stageX, m->stageY});
    int byte = insertionByte(layout(), local.x - gutter + scrollH_, local.y - gutter);
    moveCaret(charOfByte(byte), true);
}

void TextField::onClick(Event& e) {
    dragging_ = false;
    auto* m = dynamic_cast<MouseEvent*>(&e);
    if (!m || e.target != this) return;
    Point local = globalToLocal({m->stageX, m->stageY});
    // Needs a real hit on a character, unlike the caret placement above, so a click beside a link
    // doesn't follow it.
    int index = getCharIndexAtPoint(local.x, local.y);
    if (index < 0) return;
    const std::string& url =
        spans_[static_cast<std::size_t>(formatOfByte_[static_cast<std::size_t>(byteOfChar(index))])].url;
    if (url.empty()) return;
    if (url.starts_with("event:")) {
        TextEvent link(events::LINK, true);
        // Skips the six characters of the prefix: "event:shop" dispatches the text "shop".
        link.text = url.substr(6);
        dispatchEvent(link);
    } else if (openAddress) {
        openAddress(url);
    }
}

void TextField::onKeyDown(Event& e) {
    if (e.target != this || type_ != TextFieldType::Input) return;
    auto* k = dynamic_cast<KeyboardEvent*>(&e);
    if (!k) return;
    // moveCaret keeps the layout, but an edit resets it and leaves this reference dangling, so a
    // case that edits must not use `lay` afterwards.
    const Layout& lay = layout();
    auto lineOfCaret = [&] { return lay.lineOfByte(byteOfChar(caret_)); };
    switch (k->keyCode) {
    case keys::BACKSPACE: userDelete(false); break;
    case keys::DELETE_KEY: userDelete(true); break;
    case keys::LEFT:
        // Without shift, an arrow key collapses the selection to its edge on that side instead of
        // moving by one character.
        if (!k->shiftKey && anchor_ != caret_) moveCaret(selectionBeginIndex(), false);
        else moveCaret(caret_ - 1, k->shiftKey);
        break;
    case keys::RIGHT:
        if (!k->shiftKey && anchor_ != caret_) moveCaret(selectionEndIndex(), false);
        else moveCaret(caret_ + 1, k->shiftKey);
        break;
    case keys::HOME:
        // Line starts come from the layout, so in a wrapped paragraph this goes to the start of
        // the visible line.
        moveCaret(charOfByte(lay.lines[static_cast<std::size_t>(lineOfCaret())].startByte), k->shiftKey);
        break;
    case keys::END:
        moveCaret(charOfByte(lay.lines[static_cast<std::size_t>(lineOfCaret())].endByte), k->shiftKey);
        break;
    case keys::UP:
    case keys::DOWN: {
        int line = lineOfCaret() + (k->keyCode == keys::UP ? -1 : 1);
        // There is no line above the first or below the last, so the caret stays where it is.
        if (line < 0 || line >= static_cast<int>(lay.lines.size())) break;
        int x = 0;
        const auto& from = lay.lines[static_cast<std::size_t>(lineOfCaret())];
        pango_layout_line_index_to_x(from.line, byteOfChar(caret_), FALSE, &x);
        const auto& to = lay.lines[static_cast<std::size_t>(line)];
        // Aims at the middle of the target line at the caret's present x. Adding from.x gives text
        // space, so the position holds even between lines aligned differently.
        moveCaret(charOfByte(insertionByte(lay, from.x + px(x), to.y + to.height / 2)), k->shiftKey);
        break;
    }
    case keys::ENTER:
        // Goes through userInsert, so the character limit and the replaced selection are handled
        // as for typed text.
        if (multiline_) userInsert("\n");
        break;
    default: break;
    }
}

void TextField::onTextInput(Event& e) {
    if (e.target != this || type_ != TextFieldType::Input) return;
    // Printable characters arrive by this event; onKeyDown handles just movement, deletion and
    // Enter.
    if (auto* t = dynamic_cast<TextEvent*>(&e)) userInsert(t->text);
}

// --- display object -----------------------------------------------------------------------------

Rect TextField::contentBounds() const {
    // An auto-sized box gets its size while the layout is built; a fixed one is known already and
    // is spared that work.
    if (autoSize_ != TextFieldAutoSize::None) layout();
    return {0, 0, width_, height_};
}

bool TextField::hitContent(Point local) const { return contentBounds().contains(local.x, local.y); }

// The focus shows (caret, selection), so it is part of the look.
std::uint64_t TextField::contentVersion() const { return (version_ << 1) | (focused() ? 1 : 0); }

void TextField::renderContent(RenderContext& ctx) const {
    // Paints the selection first, then glyphs and underlines, then the caret, so the selection
    // tint lies behind the text.
    const Layout& lay = layout();
    cairo_t* cr = ctx.cr;
    cairo_save(cr);
    // Clip only text that overflows its box: a clip costs more than the text it guards.
    bool overflows =
        scrollH_ > 0 || lay.textWidth + 2 * gutter > width_ + 1e-9 || lay.textHeight + 2 * gutter > height_ + 1e-9;
    if (overflows) {
        cairo_rectangle(cr, 0, 0, width_, height_);
        cairo_clip(cr);
    }
    double ox = gutter - scrollH_, oy = gutter;
    bool hasFocus = focused();

    int selFrom = byteOfChar(selectionBeginIndex()), selTo = byteOfChar(selectionEndIndex());
    if (hasFocus && selFrom < selTo && (selectable_ || type_ == TextFieldType::Input)) {
        for (const auto& L : lay.lines) {
            // Cuts the selection to this line; lines it doesn't touch come out empty and are
            // skipped.
            int a = std::max(selFrom, L.startByte), b = std::min(selTo, L.endByte);
            if (a >= b) continue;
            int* ranges = nullptr;
            int n = 0;
            // Text of mixed direction can split one selection into several stretches, given as
            // pairs of start and end x. The array is Pango's allocation and is released with
            // g_free.
            pango_layout_line_get_x_ranges(L.line, a, b, &ranges, &n);
            for (int r = 0; r < n; ++r)
                cairo_rectangle(cr, ox + L.x + px(ranges[2 * r]), oy + L.y, px(ranges[2 * r + 1] - ranges[2 * r]),
                                L.height);
            g_free(ranges);
        }
        ctx.setSourceColor(0x3D7BD9, 0.45);
        // One fill for the rectangles of all lines, so places where two overlap aren't tinted
        // twice.
        cairo_fill(cr);
    }

    for (const auto& L : lay.lines) {
        double x = ox + L.x, baseline = oy + L.baseline;
        // Runs come in visual order from left to right, so adding up their widths gives the start
        // of each.
        for (GSList* r = L.line->runs; r; r = r->next) {
            auto* run = static_cast<PangoGlyphItem*>(r->data);
            double w = px(pango_glyph_string_get_width(run->glyphs));
            // layout() set attributes per span, which split runs where the look changes, so the
            // format at the run's first byte holds for all of it.
            const TextFormat& f =
                spans_[static_cast<std::size_t>(formatOfByte_[static_cast<std::size_t>(run->item->offset)])].format;
            ctx.setSourceColor(f.color, 1);
            cairo_move_to(cr, x, baseline);
            pango_cairo_show_glyph_string(cr, run->item->analysis.font, run->glyphs);
            if (f.underline) {
                PangoFontMetrics* m = pango_font_get_metrics(run->item->analysis.font, nullptr);
                // At least one device pixel thick, so a thin underline doesn't fade at small
                // scales; at scale 2 the minimum is 0.5.
                double thick =
                    std::max(px(pango_font_metrics_get_underline_thickness(m)), 1 / std::max(1.0, ctx.deviceScale));
                double pos = px(pango_font_metrics_get_underline_position(m));
                pango_font_metrics_unref(m);
                // Pango measures the position upwards from the baseline, negative below it, hence
                // the subtraction.
                cairo_rectangle(cr, x, baseline - pos, w, thick);
                cairo_fill(cr);
            }
            x += w;
        }
    }

    if (hasFocus && type_ == TextFieldType::Input && selFrom == selTo) {
        int byte = byteOfChar(caret_);
        const auto& L = lay.lines[static_cast<std::size_t>(lay.lineOfByte(byte))];
        int cx = 0;
        pango_layout_line_index_to_x(L.line, byte, FALSE, &cx);
        double caretW = 1 / std::max(1.0, ctx.deviceScale);
        // Rounds the left edge down to a whole device pixel so the thin bar stays sharp: at scale
        // 2, 10.7 becomes 21.4, then 21, then 10.5.
        cairo_rectangle(cr, std::floor((ox + L.x + px(cx)) * ctx.deviceScale) / ctx.deviceScale, oy + L.y, caretW,
                        L.height);
        ctx.setSourceColor(getTextFormat().color, 1);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

} // namespace rt
