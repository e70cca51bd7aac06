/*
 * Checks text fields by measuring them, by painting them into an in-memory picture and by sending
 * them pointer and key input. The first groups build a field with makeField, change its box, text
 * or format, and compare the reported widths and character boxes with multiples of a fixed
 * character advance. Where the pixels matter, the field is drawn and the painted area is read back
 * through inkOf. The interactive tests use the OnStage fixture, which puts fields on a stage and
 * records the link and change events they send.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display/BitmapData.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"

namespace {

using rt::TextField;
using rt::TextFieldAutoSize;
using rt::TextFormat;
using rt::TextFormatAlign;

// Noto Sans Mono advances every character by 0.6 em.
constexpr double advance12 = 7.2;

// The format is set as the default before the text, since text takes the default format in force
// when it is set. No box size is given, so a test that depends on one sets it or turns on auto
// size.
std::shared_ptr<TextField> makeField(const std::string& text, double size = 12, unsigned color = 0x000000,
                                     TextFormatAlign align = TextFormatAlign::Left) {
    auto f = std::make_shared<TextField>();
    TextFormat fmt;
    fmt.size = size;
    fmt.color = color;
    fmt.align = align;
    f->setDefaultTextFormat(fmt);
    f->setText(text);
    return f;
}

// The start values are sentinels: the first painted pixel replaces all four, and right staying at
// -1 means nothing was painted. Both edges are inclusive pixel indices, hence the + 1 in centerX:
// ink in columns 2 to 23 is centred on 13.
struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    bool any() const { return right >= 0; }
    double centerX() const { return (left + right + 1) / 2.0; }
};

// Columns and rows where the field painted anything, drawn at the origin of a clear picture.
Ink inkOf(const rt::DisplayObject& obj, int w = 160, int h = 60) {
    // The picture starts fully transparent, so alpha alone tells ink from background whatever the
    // text colour.
    rt::BitmapData bmp(w, h, true, 0x00000000);
    bmp.draw(obj);
    Ink ink;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((bmp.getPixel32(x, y) >> 24) > 40) {
                // Only pixels with alpha above 40 of 255 get here, which keeps faint antialiased
                // fringes from widening the box.
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

TEST(TextFieldBox, AutoSizeFitsTheTextFromItsLeftEdge) {
    auto f = makeField("abc");
    f->x = 30;
    f->setAutoSize(TextFieldAutoSize::Left);
    EXPECT_NEAR(f->textWidth(), 3 * advance12, 0.01); // the bundled font is the one in use
    EXPECT_GT(f->textHeight(), 12);
    // The box is the text plus a 2-px gutter on each side: 21.6 + 4 = 25.6 px for "abc".
    EXPECT_DOUBLE_EQ(f->width(), f->textWidth() + 4);
    EXPECT_DOUBLE_EQ(f->height(), f->textHeight() + 4);

    // New text resizes an auto-sized field without another call: six characters give 43.2 + 4 =
    // 47.2 px, and the left edge stays at 30.
    f->setText("abcdef");
    EXPECT_NEAR(f->width(), 6 * advance12 + 4, 0.01);
    EXPECT_DOUBLE_EQ(f->x, 30);

    f->setText("");
    EXPECT_EQ(f->textWidth(), 0);
    // With no text only the two gutters are left.
    EXPECT_DOUBLE_EQ(f->width(), 4);
}

TEST(TextFieldBox, FixedBoxKeepsItsSizeAndClipsTheText) {
    auto f = makeField("a line far too long for a box of forty pixels");
    f->setWidth(40);
    f->setHeight(20);
    EXPECT_DOUBLE_EQ(f->width(), 40);
    EXPECT_DOUBLE_EQ(f->height(), 20);
    // textWidth reports the whole unclipped line, 45 characters or about 324 px, although the box
    // is 40 wide.
    EXPECT_GT(f->textWidth(), 200);
    // The picture is wider than the box, so ink spilling past column 40 would be caught here and
    // not cut off by the picture's own edge.
    Ink ink = inkOf(*f, 300);
    ASSERT_TRUE(ink.any());
    EXPECT_LT(ink.right, 40);
}

TEST(TextFieldBox, WidthDoesNotScaleTheField) {
    auto f = makeField("abc");
    f->setWidth(200);
    // Setting the width changes the box and leaves the scale at 1, so the glyphs are not
    // stretched.
    EXPECT_DOUBLE_EQ(f->scaleX, 1);
    EXPECT_DOUBLE_EQ(f->width(), 200);
}

TEST(TextFieldCache, OnlyRealChangesMarkTheFieldStale) {
    auto f = makeField("1,250");
    f->setAutoSize(TextFieldAutoSize::Left);
    double w = f->width();
    auto version = f->contentVersion();
    auto revision = f->revision();
    f->setText("1,250"); // a counter rewritten every frame
    // Writing back the width the field already has must count as no change, just like the
    // identical text above.
    f->setWidth(f->width());
    EXPECT_EQ(f->contentVersion(), version);
    EXPECT_EQ(f->revision(), revision);
    // The new text has as many characters as the old, so the width stays at 40 px. The field must
    // still be marked stale, which shows that the check cannot rest on size alone.
    f->setText("1,251");
    EXPECT_NE(f->contentVersion(), version);
    EXPECT_GT(f->revision(), revision);
    EXPECT_DOUBLE_EQ(f->width(), w);
}

TEST(TextFieldAlign, PlacesTheTextWithinAFixedWidth) {
    struct Case {
        TextFormatAlign align;
        // A range of 0 to 100 leaves that edge unchecked. The centres come from the 21.6-px text:
        // 2 + 10.8 = 12.8 on the left, and 100 - 2 - 10.8 = 87.2 on the right.
        double inkLeftMin, inkLeftMax, inkCenter, inkRightMin, inkRightMax;
    };
    // "abc" is 21.6 px wide in a 100-px box with 2-px gutters.
    const Case cases[] = {
        {TextFormatAlign::Left, 2, 4, 12.8, 0, 100},
        {TextFormatAlign::Center, 0, 100, 50, 0, 100},
        {TextFormatAlign::Right, 0, 100, 87.2, 95, 98},
    };
    for (const Case& c : cases) {
        auto f = makeField("abc", 12, 0x000000, c.align);
        f->setWidth(100);
        f->setHeight(20);
        Ink ink = inkOf(*f);
        ASSERT_TRUE(ink.any());
        EXPECT_GE(ink.left, c.inkLeftMin);
        EXPECT_LE(ink.left, c.inkLeftMax);
        // Ink gets a looser tolerance than the measured boxes below, because a glyph does not fill
        // its advance and its edges fall on whole pixels.
        EXPECT_NEAR(ink.centerX(), c.inkCenter, 1.5) << static_cast<int>(c.align);
        EXPECT_GE(ink.right, c.inkRightMin);
        EXPECT_LE(ink.right, c.inkRightMax);
        // Measuring agrees with drawing.
        rt::Rect first = f->getCharBoundaries(0), last = f->getCharBoundaries(2);
        EXPECT_NEAR((first.x + last.right()) / 2, c.inkCenter, 0.5);
    }
}

TEST(TextFieldWrap, BreaksAtTheFieldWidth) {
    auto f = makeField("aaaa bbbb cccc dddd");
    f->setWidth(100);
    f->setMultiline(true);
    f->setWordWrap(true);
    EXPECT_EQ(f->numLines(), 2); // 14 characters would need 100.8 px of the 96 inside
    // Each line shows nine characters, 64.8 px; the space at the break adds nothing to the width.
    EXPECT_NEAR(f->textWidth(), 9 * advance12, 0.01);
    // Characters 10 and 15 start "cccc" and "dddd", so they share the second line, while character
    // 0 is on the first.
    EXPECT_EQ(f->getCharBoundaries(10).y, f->getCharBoundaries(15).y);
    EXPECT_GT(f->getCharBoundaries(10).y, f->getCharBoundaries(0).y);
    EXPECT_NEAR(f->getCharBoundaries(10).x, 2, 0.01);
    // The right limit is the 100-px box less its 2-px gutter, with a little room for rounding.
    for (int i = 0; i < f->length(); ++i) EXPECT_LE(f->getCharBoundaries(i).right(), 98.01) << i;

    // A word longer than the line is cut between characters.
    f->setText("abcdefghijklmnopqrstuvwxyz");
    // Thirteen letters take 93.6 of the 96 px, so 26 letters fill exactly two lines.
    EXPECT_EQ(f->numLines(), 2);

    // Without word wrap the line runs on; line breaks in the text still break.
    f->setWordWrap(false);
    f->setText("aaaa bbbb cccc dddd");
    EXPECT_EQ(f->numLines(), 1);
    f->setText("one\ntwo\r\nthree\rfour");
    // "\r\n" counts as one break, not two, and every kind of break is stored as "\n".
    EXPECT_EQ(f->numLines(), 4);
    EXPECT_EQ(f->text(), "one\ntwo\nthree\nfour");
}

TEST(TextFieldWrap, ChineseFallsBackToItsFaceAndBreaksBetweenCharacters) {
    // Latin keeps the monospaced face; the Chinese characters come from the bundled fallback.
    auto latin = makeField("water");
    EXPECT_NEAR(latin->textWidth(), 5 * advance12, 0.01);
    auto f = makeField("商隊在沙漠裡走了三天，水快要喝完了。駱駝很累，人也很累。");
    EXPECT_EQ(f->unknownGlyphs(), 0);
    EXPECT_NEAR(f->textWidth(), 28 * 12, 1.0); // one em a character
    f->setWidth(100);
    f->setMultiline(true);
    f->setWordWrap(true);
    // The 96 px inside hold eight 12-px characters, so 28 characters need at least four lines.
    ASSERT_GT(f->numLines(), 3);
    std::string joined;
    for (int i = 0; i < f->numLines(); ++i) {
        const std::string line = f->lineText(i);
        // rfind with position 0 can match only at the very start of the line, so a result of 0
        // means the line begins with that mark.
        EXPECT_NE(line.rfind("，", 0), 0u) << "line " << i << " starts with a comma";
        EXPECT_NE(line.rfind("。", 0), 0u) << "line " << i << " starts with a full stop";
        joined += line;
    }
    EXPECT_EQ(joined, f->text()); // broken between characters, nothing dropped or added
    EXPECT_LE(f->textWidth(), 96.01);
    EXPECT_EQ(makeField("水 water 井 「走」")->unknownGlyphs(), 0);
}

TEST(TextFieldWrap, AutoSizedWrappingFieldKeepsWidthAndGrowsDown) {
    auto f = makeField("aaaa bbbb cccc dddd");
    f->setWidth(100);
    f->setWordWrap(true);
    f->setAutoSize(TextFieldAutoSize::Left);
    EXPECT_DOUBLE_EQ(f->width(), 100);
    EXPECT_DOUBLE_EQ(f->height(), f->textHeight() + 4);
    // The height of a one-line field of the same size serves as the unit, so the test does not
    // depend on the font's line height.
    double oneLine = makeField("a")->textHeight();
    EXPECT_NEAR(f->textHeight(), 2 * oneLine, 0.01);
}

TEST(TextFieldFormat, ReappliedFormatChangesTheTextAtOnce) {
    auto f = makeField("caravan", 24);
    f->setAutoSize(TextFieldAutoSize::Left);
    double wide = f->width(), tall = f->textHeight();
    Ink big = inkOf(*f, 200);

    // The current format is read, changed in one property and applied again, so the other
    // properties carry over.
    TextFormat smaller = f->getTextFormat();
    smaller.size = 12;
    f->setTextFormat(smaller);
    EXPECT_NEAR(f->textWidth(), 7 * advance12, 0.01);
    EXPECT_LT(f->width(), wide);
    EXPECT_NEAR(f->textHeight(), tall / 2, 0.05);
    Ink small = inkOf(*f, 200);
    // Halving the size should halve the ink width; 0.6 leaves room for rounding to whole pixels.
    EXPECT_LT(small.right - small.left, (big.right - big.left) * 0.6);

    // Text set afterwards takes the default format again.
    f->setText("caravan");
    // The default is still size 24, so the seven characters are back to 14.4 px each, 100.8 in
    // all.
    EXPECT_NEAR(f->textWidth(), 7 * 2 * advance12, 0.01);
}

TEST(TextFieldFormat, ColourAndAlphaReachThePixels) {
    auto f = makeField("MMMM", 20, 0xFF0000);
    f->setAutoSize(TextFieldAutoSize::Left);
    rt::BitmapData bmp(120, 40, true, 0x00000000);
    bmp.draw(*f);
    // Holds the highest alpha found, so the check below needs at least one fully opaque pixel.
    std::uint32_t darkest = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) darkest = std::max(darkest, bmp.getPixel32(x, y) >> 24);
    EXPECT_EQ(darkest, 0xFFu);

    // A colour transform reaches the text: half the alpha, the new colour kept.
    f->setTextColor(0x0000FF);
    rt::ColorTransform half;
    half.alphaMultiplier = 0.5;
    rt::BitmapData target(120, 40, true, 0x00000000);
    target.draw(*f, rt::Matrix{}, &half);
    std::uint32_t strongest = 0, colourOfStrongest = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            std::uint32_t p = target.getPixel32(x, y);
            // The colour is taken from the pixel with the most alpha, where rounding distorts it
            // least.
            if ((p >> 24) > strongest) strongest = p >> 24, colourOfStrongest = p & 0xFFFFFF;
        }
    // Half of 255 is 127.5, so 0x80 within 2 allows for rounding either way.
    EXPECT_NEAR(strongest, 0x80, 2);
    EXPECT_NEAR(colourOfStrongest & 0xFF, 0xFF, 2);
    EXPECT_LE(colourOfStrongest >> 8, 0x0202u);
    // The transform acts on the drawing only; the field's own colour is unchanged.
    EXPECT_EQ(f->textColor(), 0x0000FFu);
}

TEST(TextFieldHtml, ReadsTagsAndEntities) {
    struct Case {
        const char* html;
        const char* text;
    };
    // Besides plain tags, the cases fix what happens to odd input: unknown entities and a bare "&"
    // or "<" stay as text, an unknown tag vanishes but its content stays, and paragraphs are
    // separated by a break with none added at the end.
    const Case cases[] = {
        {"<b>Hi</b> &amp; <i>you</i>", "Hi & you"},
        {"&lt;b&gt; &quot;x&quot; &apos;y&apos;", "<b> \"x\" 'y'"},
        {"&#65;&#x42;&unknown; a & b", "AB&unknown; a & b"},
        {"1 < 2", "1 < 2"},
        {"<blink>kept</blink> text", "kept text"},
        {"one<br>two<BR/>three", "one\ntwo\nthree"},
        {"<p>first</p><p align=\"center\">second</p>third", "first\nsecond\nthird"},
        {"<font color=\"#FF0000\" size=\"20\" face=\"Droid Sans Mono\">red</font>", "red"},
    };
    for (const Case& c : cases) {
        auto f = makeField("");
        f->setHtmlText(c.html);
        EXPECT_EQ(f->text(), c.text) << c.html;
    }
}

TEST(TextFieldHtml, RunsKeepTheirOwnFormat) {
    auto f = makeField("");
    f->setAutoSize(TextFieldAutoSize::Left);
    f->setHtmlText("ab<font size=\"24\" color=\"#00FF00\">cd</font><p align=\"right\">ef</p>");
    // The paragraph starts a line of its own, and its break takes index 4, so "e" and "f" are
    // characters 5 and 6.
    EXPECT_EQ(f->numLines(), 2);
    EXPECT_NEAR(f->getCharBoundaries(0).width, advance12, 0.01);
    EXPECT_NEAR(f->getCharBoundaries(2).width, 2 * advance12, 0.01);
    // The right-aligned paragraph ends at the right of the widest line.
    EXPECT_NEAR(f->getCharBoundaries(6).right(), f->getCharBoundaries(3).right(), 0.01);

    // What htmlText writes reads back as the same text and formats.
    auto g = makeField("");
    g->setAutoSize(TextFieldAutoSize::Left);
    g->setHtmlText(f->htmlText());
    EXPECT_EQ(g->text(), f->text());
    // One character from each run: the default format, the larger font and the right-aligned
    // paragraph.
    for (int i : {0, 2, 6}) {
        EXPECT_EQ(g->getCharBoundaries(i).x, f->getCharBoundaries(i).x) << f->htmlText();
        EXPECT_EQ(g->getCharBoundaries(i).height, f->getCharBoundaries(i).height) << f->htmlText();
    }
}

// Fixture for tests that need input or events. Fields go through add, which attaches the
// listeners; links and changes then collect from all fields added in the test.
struct OnStage : ::testing::Test {
    rt::Stage stage;
    std::vector<std::string> links;
    int changes = 0;

    std::shared_ptr<TextField> add(std::shared_ptr<TextField> f) {
        stage.addChild(f);
        f->addEventListener(rt::events::LINK,
                            [this](rt::Event& e) { links.push_back(static_cast<rt::TextEvent&>(e).text); });
        f->addEventListener(rt::events::CHANGE, [this](rt::Event&) { ++changes; });
        return f;
    }
    // Aims at the middle of a character. Its box is in the field's own space, so the point is
    // converted to stage coordinates before the move, press and release are sent.
    void click(const TextField& f, int charIndex) {
        rt::Rect r = f.getCharBoundaries(charIndex);
        rt::Point p = f.localToGlobal({r.x + r.width / 2, r.y + r.height / 2});
        stage.pointerMove(p.x, p.y);
        stage.pointerDown(p.x, p.y);
        stage.pointerUp(p.x, p.y);
    }
};

TEST_F(OnStage, LinksSendTheirAddress) {
    auto f = add(makeField(""));
    f->x = 100;
    f->y = 50;
    f->setAutoSize(TextFieldAutoSize::Left);
    f->setHtmlText("go <a href=\"event:open:7\">here</a> or <a href=\"page.php\">there</a>");
    std::vector<std::string> opened;
    // The handler is a static member shared by all fields and refers to the local vector, so it is
    // reset at the end of the test before that vector goes away.
    TextField::openAddress = [&](const std::string& a) { opened.push_back(a); };

    click(*f, 0); // plain text
    EXPECT_TRUE(links.empty());
    click(*f, 4);
    ASSERT_EQ(links.size(), 1u);
    // Only the leading "event:" is removed; the later colon belongs to the address. Such links
    // arrive as events, while other addresses go to openAddress.
    EXPECT_EQ(links[0], "open:7");
    click(*f, 12);
    EXPECT_EQ(links.size(), 1u);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "page.php");
    TextField::openAddress = nullptr;
}

TEST_F(OnStage, InputFieldTakesTypingWhileFocused) {
    auto f = add(makeField(""));
    f->setType(rt::TextFieldType::Input);
    f->setWidth(200);
    f->setHeight(20);

    stage.textInput("ignored"); // no focus yet
    EXPECT_EQ(f->text(), "");

    stage.setFocus(f.get());
    stage.textInput("ab");
    stage.textInput("c\xC3\xA9");
    EXPECT_EQ(f->text(), "ab"
                         "c\xC3\xA9");
    // The caret counts characters, not bytes: the text is five bytes long but four characters.
    EXPECT_EQ(f->caretIndex(), 4);
    EXPECT_EQ(changes, 2);

    stage.keyDown(rt::keys::BACKSPACE); // removes the whole é
    EXPECT_EQ(f->text(), "abc");
    stage.keyDown(rt::keys::HOME);
    stage.keyDown(rt::keys::DELETE_KEY);
    EXPECT_EQ(f->text(), "bc");
    stage.keyDown(rt::keys::RIGHT);
    stage.textInput("-");
    EXPECT_EQ(f->text(), "b-c");
    stage.keyDown(rt::keys::END);
    stage.keyDown(rt::keys::ENTER); // a one-line field takes no line break
    // With shift held the caret moves from 3 to 1 while the other end stays, which selects "-c".
    stage.keyDown(rt::keys::LEFT, 0, /*shift*/ true);
    stage.keyDown(rt::keys::LEFT, 0, true);
    EXPECT_EQ(f->selectionBeginIndex(), 1);
    EXPECT_EQ(f->selectionEndIndex(), 3);
    stage.textInput("X"); // replaces the selection
    EXPECT_EQ(f->text(), "bX");
    // Two typed texts, the backspace, the delete, the dash and the replacement make six. Replacing
    // a selection counts once, and caret moves and the refused Enter count for nothing.
    EXPECT_EQ(changes, 6);

    // Nothing to delete sends no change.
    stage.keyDown(rt::keys::DELETE_KEY);
    EXPECT_EQ(changes, 6);
}

TEST_F(OnStage, InputFieldHonoursMaxChars) {
    auto f = add(makeField("Old name"));
    f->setType(rt::TextFieldType::Input);
    f->setMaxChars(10);
    stage.setFocus(f.get());
    f->setSelection(0, f->length()); // the whole name selected, as a rename box does
    stage.textInput("A much longer name");
    // The selected name is replaced, so its eight characters do not use up the limit; the new text
    // is cut to ten characters.
    EXPECT_EQ(f->text(), "A much lon");
    stage.textInput("g");
    EXPECT_EQ(f->text(), "A much lon");
    // The refused "g" altered nothing and so sent no change.
    EXPECT_EQ(changes, 1);
    stage.keyDown(rt::keys::BACKSPACE);
    // After the backspace there is room for one character, so the letter is taken and the "!"
    // dropped.
    stage.textInput("\xD0\x96!"); // Ж counts as one character
    EXPECT_EQ(f->text(), "A much lo\xD0\x96");
}

TEST_F(OnStage, MultilineInputBreaksLinesOnEnter) {
    auto f = add(makeField("ab"));
    f->setType(rt::TextFieldType::Input);
    f->setMultiline(true);
    stage.setFocus(f.get());
    f->setSelection(1, 1);
    stage.keyDown(rt::keys::ENTER);
    EXPECT_EQ(f->text(), "a\nb");
    EXPECT_EQ(f->numLines(), 2);
    // Enter left the caret at the start of the second line, so moving up lands at the start of the
    // first.
    stage.keyDown(rt::keys::UP);
    EXPECT_EQ(f->caretIndex(), 0);
}

TEST_F(OnStage, PressingPlacesTheCaretAndTakesTheFocus) {
    auto f = add(makeField("caravan"));
    f->setType(rt::TextFieldType::Input);
    f->setWidth(200);
    f->setHeight(20);
    f->x = 10;
    rt::Rect r = f->getCharBoundaries(3);
    // One pixel inside the character's left edge is nearer to that edge than to the right one, so
    // the caret goes before character 3.
    rt::Point p = f->localToGlobal({r.x + 1, r.y + r.height / 2});
    stage.pointerMove(p.x, p.y);
    stage.pointerDown(p.x, p.y);
    stage.pointerUp(p.x, p.y);
    EXPECT_EQ(stage.focus(), f.get());
    EXPECT_EQ(f->caretIndex(), 3);

    // A field that is neither input nor selectable ignores the pointer.
    auto label = add(makeField("label"));
    label->setSelectable(false);
    label->y = 100;
    click(*label, 1);
    // Focus stays with the input field, although the label was pressed.
    EXPECT_EQ(stage.focus(), f.get());
}

} // namespace
