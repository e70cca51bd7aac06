/*
 * Checks the panel Dialogue pixel by pixel and the confirmation box YesNoDialogue through its
 * layout and its buttons. The bevel, groove and frame tests read the panel's highlights and
 * shadows layers directly, without a stage; the mask test renders a stage and works out each
 * expected colour from the two textures. ConfirmTest puts a box on the stage and either clicks its
 * buttons or calls approveFunction() directly, then looks at counters, visibility and positions.
 * The box keeps its size and flags between steps, so the order of steps inside a test matters.
 */
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/YesNoDialogue.h"
#include "platform/core/Random.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"
#include "widgets_fixture.h"

using namespace q2;

namespace {

constexpr std::uint32_t none = 0;
// The pixels are ARGB with alpha in the top byte: light(0x22) is 0x22FFFFFF, white at alpha 0x22,
// and dark(0x22) is 0x22000000. The colour is fixed per layer, so the tests compare strength
// through alpha.
std::uint32_t light(std::uint32_t a) { return a << 24 | 0xFFFFFF; }
std::uint32_t dark(std::uint32_t a) { return a << 24; }

std::uint32_t at(const rt::BitmapPtr& layer, int x, int y) { return layer->bitmapData->getPixel32(x, y); }

TEST(DialogueTest, BevelAlongTheEdges) {
    Dialogue d(100, 60);
    struct Case {
        bool highlights;
        int x, y;
        std::uint32_t pixel;
    };
    // In this 100 x 60 panel the top rows 0, 1 and 2 have alpha 0x22, 0x44 and 0x22, and the
    // bottom rows 59, 58 and 57 have 0x88, 0x66 and 0x44. Rows 3 and 56 are already empty, so the
    // bevel is three pixels deep. The none at (99, 1) and at (0, 58) pins the corners, where the
    // inner rows stop short.
    const std::vector<Case> cases = {
        {true, 0, 0, light(0x22)},   {true, 50, 1, light(0x44)},  {true, 50, 2, light(0x22)},
        {true, 1, 30, light(0x44)},  {true, 0, 1, light(0x22)}, // row 1 starts a pixel in
        {true, 99, 0, light(0x22)},  {true, 99, 1, none},         {true, 50, 3, none},
        {false, 50, 59, dark(0x88)}, {false, 50, 58, dark(0x66)}, {false, 50, 57, dark(0x44)},
        {false, 99, 30, dark(0x88)}, {false, 97, 30, dark(0x44)}, {false, 0, 58, none},
        {false, 50, 56, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.highlights ? "highlights " : "shadows ") << c.x << "," << c.y);
        EXPECT_EQ(at(c.highlights ? d.highlights : d.shadows, c.x, c.y), c.pixel);
    }
    EXPECT_EQ(d.highlights->blendMode, rt::BlendMode::Screen);
    EXPECT_EQ(d.shadows->blendMode, rt::BlendMode::Multiply);
}

TEST(DialogueTest, HorizontalGrooveWritesExactPixels) {
    Dialogue d(100, 100);
    // An untouched panel of the same size supplies the bevel pixels expected where the faint rows
    // stop.
    Dialogue bare(100, 100);
    // A groove at y = 50 puts a strong shadow in row 49 and a strong light in row 50 across the
    // full width, with faint rows 48 and 51 outside them.
    d.drawHorizontalLine(50);
    for (int x = 0; x < 100; ++x) {
        SCOPED_TRACE(x);
        bool faint = x >= 3 && x <= 96; // elsewhere the bevel stays
        ASSERT_EQ(at(d.shadows, x, 49), dark(0x66));
        ASSERT_EQ(at(d.highlights, x, 50), light(0x33));
        ASSERT_EQ(at(d.shadows, x, 48), faint ? dark(0x22) : at(bare.shadows, x, 48));
        ASSERT_EQ(at(d.highlights, x, 51), faint ? light(0x11) : at(bare.highlights, x, 51));
    }
    // Drawn twice, a groove is the same, not darker: pixels are replaced, never blended.
    d.drawHorizontalLine(50);
    EXPECT_EQ(at(d.shadows, 40, 49), dark(0x66));
    // A groove over the bevel replaces the bevel's pixel.
    d.drawHorizontalLine(1);
    EXPECT_EQ(at(d.highlights, 50, 1), light(0x33));
    // The groove at 1 has its strong shadow in row 0; its faint shadow row would be -1, above the
    // panel.
    EXPECT_EQ(at(d.shadows, 50, 0), dark(0x66));
}

TEST(DialogueTest, VerticalGrooveAndFrames) {
    Dialogue d(100, 80);
    // Column 30 from row 10 to row 20, both ends included: the shadow goes to column 29, the light
    // to column 30, the faint pair to 28 and 31, and row 21 stays empty.
    d.drawVerticalLine(30, 10, 20);
    EXPECT_EQ(at(d.shadows, 29, 10), dark(0x66));
    EXPECT_EQ(at(d.highlights, 30, 20), light(0x33));
    EXPECT_EQ(at(d.shadows, 28, 15), dark(0x22));
    EXPECT_EQ(at(d.highlights, 31, 15), light(0x11));
    EXPECT_EQ(at(d.highlights, 30, 21), none);

    d.drawRectangle(40, 20, 30, 20); // sunken: dark top and left, light bottom and right
    struct Case {
        bool highlights;
        int x, y;
        std::uint32_t pixel;
    };
    // The far edges lie at 40 + 30 = 70 and 20 + 20 = 40. A frame's strong line sits on the edge
    // coordinate itself, with its faint line one pixel outside, whereas a groove's shadow lies one
    // pixel before its coordinate.
    const std::vector<Case> sunken = {
        {false, 50, 20, dark(0x66)}, {false, 50, 19, dark(0x22)}, {true, 50, 40, light(0x33)},
        {true, 50, 41, light(0x11)}, {false, 40, 30, dark(0x66)}, {false, 39, 30, dark(0x22)},
        {true, 70, 30, light(0x33)}, {true, 71, 30, light(0x11)},
    };
    for (const auto& c : sunken) {
        SCOPED_TRACE(testing::Message() << "sunken " << c.x << "," << c.y);
        EXPECT_EQ(at(c.highlights ? d.highlights : d.shadows, c.x, c.y), c.pixel);
    }
    Dialogue e(100, 80);
    // The last argument swaps the layers: light on top, dark at the bottom and right.
    e.drawRectangle(40, 20, 30, 20, false);
    EXPECT_EQ(at(e.highlights, 50, 20), light(0x33));
    EXPECT_EQ(at(e.highlights, 50, 19), light(0x11));
    EXPECT_EQ(at(e.shadows, 50, 40), dark(0x66));
    EXPECT_EQ(at(e.shadows, 70, 30), dark(0x66));
    // A frame running off the panel: what falls outside is dropped, and the faint pixels
    // keep to 2 < x < w - 3 of the panel, not of the frame.
    Dialogue f(100, 80);
    f.drawRectangle(90, 70, 20, 20);
    EXPECT_EQ(at(f.shadows, 99, 70), dark(0x66));
    EXPECT_EQ(at(f.shadows, 96, 69), dark(0x22));
    EXPECT_EQ(at(f.shadows, 97, 69), dark(0x44)) << "the bevel stays";
    // The frame's left line replaces the bottom bevel's 0x88 here.
    EXPECT_EQ(at(f.shadows, 90, 79), dark(0x66));
}

// One channel of a over b with coverage k.
int over(std::uint32_t a, std::uint32_t b, double k, int shift) {
    double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    // Half coverage of 200 over 100 gives 200 * 0.5 + 100 * 0.5 = 150.
    return int(std::lround(ca * k + cb * (1 - k)));
}

TEST(DialogueTest, ForegroundShowsThroughTheMaskByAlpha) {
    rt::Stage stage;
    // The draws have to be in place before the Dialogue is built, and are cleared right after so
    // that later draws are not taken from them. With the panel at the stage's origin as well,
    // stage pixel (x, y) matches texture pixel (x, y), which the comparison below relies on.
    rt::Random::injectDraws({0, 0, 0, 0}); // both textures at the panel's corner
    auto d = std::make_shared<Dialogue>(300, 120);
    rt::Random::clearInjectedDraws();
    stage.addChild(d);
    auto full = std::make_shared<rt::Shape>();
    full->graphics.beginFill(0xFFFFFF);
    full->graphics.drawRect(20, 20, 60, 60);
    auto half = std::make_shared<rt::Shape>();
    half->graphics.beginFill(0xFFFFFF, 0.5);
    half->graphics.drawRect(120, 20, 60, 60);
    d->addToMask(full);
    d->addToMask(half);

    auto& lib = rt::Library::shared();
    auto bg = lib.picture("InterfaceBackground.png"), fg = lib.picture("InterfaceForeground.png");
    ASSERT_TRUE(bg && fg);
    auto picture = stage.render();
    struct Case {
        int x, y;
        double coverage;
    };
    // x = 50 falls in the full square, 150 in the half-transparent one and 250 in neither.
    for (Case c : std::vector<Case>{{50, 50, 1}, {150, 50, 0.5}, {250, 50, 0}}) {
        SCOPED_TRACE(c.x);
        std::uint32_t f = fg->getPixel32(c.x, c.y), b = bg->getPixel32(c.x, c.y), got = picture->getPixel32(c.x, c.y);
        // The foreground's own alpha counts too: coverage 0.5 with alpha 255 gives k = 0.5, and
        // coverage 0 leaves the plain background.
        double k = c.coverage * (f >> 24) / 255.0;
        for (int shift : {16, 8, 0}) EXPECT_NEAR(int((got >> shift) & 0xFF), over(f, b, k, shift), 3);
    }
}

class ConfirmTest : public widgetsfx::WidgetStage {
protected:
    YesNoDialoguePtr box;
    int approved = 0, cancelled = 0;
    void build(bool informOnly = false) {
        box = std::make_shared<YesNoDialogue>(informOnly);
        stage.addChild(box);
    }
    // The click point is taken from the button's present place, since the panel and its buttons
    // move when the box grows. The pointer then goes to the stage corner so that the next click
    // starts off the button.
    void clickButton(const std::shared_ptr<Button>& b) {
        rt::Point p = b->localToGlobal({20, 10});
        h.click(p.x, p.y);
        h.move(2, 2);
    }
    // A message of n lines.
    static std::string lines(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += (i ? "\n" : "") + std::string("The well at the ridge is dry");
        return s;
    }
};

TEST_F(ConfirmTest, OneLineIsCentredAroundY80) {
    build();
    box->setText("Leave the town?");
    double th = box->text->textHeight();
    // The text begins 2 pixels below the field's top, so a text 20 high would put the field at y =
    // 68: 68 + 2 + 10 = 80.
    EXPECT_NEAR(box->text->y + 2 + th / 2, 80, 1e-9);
    EXPECT_DOUBLE_EQ(box->D->dialogueHeight, 200);
    EXPECT_DOUBLE_EQ(box->D->y, 148);
    EXPECT_DOUBLE_EQ(box->approveButton->y, 160);
    EXPECT_DOUBLE_EQ(box->cancelButton->y, 160);
    EXPECT_EQ(box->approveButton->buttonText->text(), rt::toUpper(Texts::fetch(918)));
    EXPECT_EQ(box->cancelButton->buttonText->text(), rt::toUpper(Texts::fetch(919)));
}

TEST_F(ConfirmTest, GrowsForTallMessagesAndNeverShrinks) {
    build();
    struct Step {
        int lines;
        bool grows;
    };
    // These expected values carry over from step to step, which is how the loop checks that a
    // short message keeps the grown size. The 15-line step would grow a fresh box, as 12 lines do,
    // but fits the room left by 18.
    double fieldHeight = 140, buttonsY = 160, panelHeight = 200, panelY = 148;
    for (Step s : std::vector<Step>{{2, false}, {12, true}, {18, true}, {1, false}, {15, false}}) {
        SCOPED_TRACE(s.lines);
        box->setText(lines(s.lines));
        double th = box->text->textHeight();
        if (s.grows) {
            // For a text 200 high the field becomes 204, the buttons go to 232, the panel is 272
            // high and its y is 148 - 64 / 2 = 116.
            fieldHeight = th + 4;
            buttonsY = 20 + th + 12;
            panelHeight = th + 72;
            panelY = 148 - (fieldHeight - 140) / 2; // from the y it was built at, every time
            EXPECT_DOUBLE_EQ(box->text->y, 20);
        } else {
            EXPECT_NEAR(box->text->y, 80 - th / 2 - 2, 1e-9);
        }
        EXPECT_NEAR(box->text->height(), fieldHeight, 1e-9);
        EXPECT_NEAR(box->approveButton->y, buttonsY, 1e-9);
        EXPECT_NEAR(box->cancelButton->y, buttonsY, 1e-9);
        EXPECT_NEAR(box->D->dialogueHeight, panelHeight, 1e-9);
        EXPECT_NEAR(box->D->y, panelY, 1e-9);
        EXPECT_DOUBLE_EQ(box->D->x, 190);
        // Grown or not, the box must keep the button in the current panel D and the text in that
        // panel's mask, or they would not move and show with it.
        EXPECT_EQ(box->approveButton->parent(), box->D.get());
        EXPECT_EQ(box->text->parent(), box->D->FGMask.get());
        EXPECT_EQ(box->getChildIndex(box->D.get()), 1) << "the panel stays above the dimming layer";
    }
}

TEST_F(ConfirmTest, ButtonActionsReadTheFlagsAfterTheCallback) {
    build();
    // The callback itself sets dontClose, so the box can stay open only if the flag is read after
    // the callback has run.
    box->onApprove = [&] {
        ++approved;
        box->dontClose = true; // a follow-up question in the same box
    };
    clickButton(box->approveButton);
    EXPECT_EQ(approved, 1);
    EXPECT_TRUE(box->visible);
    EXPECT_FALSE(box->dontClose) << "reset after every approve";

    clickButton(box->approveButton);
    EXPECT_EQ(approved, 1) << "the callbacks were emptied";
    EXPECT_FALSE(box->visible);

    box->visible = true;
    box->dontRemoveFunctions = true;
    box->onCancel = [&] { ++cancelled; };
    // Set to show that it has no hold on cancel, unlike on approve.
    box->dontClose = true;
    clickButton(box->cancelButton);
    EXPECT_FALSE(box->visible) << "cancel always hides";
    box->visible = true;
    clickButton(box->cancelButton);
    EXPECT_EQ(cancelled, 2) << "kept by dontRemoveFunctions";
}

TEST_F(ConfirmTest, ActsOnlyAfterAPressOnTheBox) {
    build();
    box->onApprove = [&] { ++approved; };
    // This first direct call leaves the callback and the box alone because the box has had no
    // press yet; after the click below the same call runs onApprove.
    box->approveFunction();
    EXPECT_EQ(approved, 0);
    EXPECT_TRUE(box->visible);
    h.click(5, 5); // on the dimming layer: still a press on the box
    box->approveFunction();
    EXPECT_EQ(approved, 1);
}

TEST_F(ConfirmTest, InformOnlyHasOneOkButton) {
    build(true);
    EXPECT_EQ(box->cancelButton, nullptr);
    EXPECT_DOUBLE_EQ(box->approveButton->x, 147);
    EXPECT_EQ(box->approveButton->buttonText->text(), rt::toUpper(Texts::fetch(1181)));
    box->onApprove = [&] { ++approved; };
    clickButton(box->approveButton);
    EXPECT_EQ(approved, 1);
    EXPECT_FALSE(box->visible);
    // remove() empties the box of its children, although the test still holds the box.
    box->remove();
    EXPECT_EQ(box->numChildren(), 0);
}

} // namespace
