// The travel screen's art against the places its widgets take: the panel's windows, lamp
// sockets and key faces where the widgets land, a clear map view under the frame, a ground
// that tiles, and the lever clip. The composed screen is written out to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Interface/Counter.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/Indicator.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"
#include "platform/media/Library.h"

namespace {

// The panel's left edge on the screen. Taking it from a screen x gives the column in the panel
// picture, and 650 plus the panel's 230 reaches the frame's full width of 880.
constexpr double panelX = 650;
const double counterYs[] = {100, 120, 140, 161, 181, 202, 222};
const double keyXs[] = {675, 710, 741, 771, 800};
const double leverXs[] = {686, 714, 742};

std::string outPath(const std::string& name) {
    std::filesystem::create_directories(Q2_TEST_OUT);
    return std::string(Q2_TEST_OUT) + "/" + name;
}

// Pixels are 0xAARRGGBB. The shift is on an unsigned value, so a solid pixel gives 255 and not a
// negative number.
int alphaOf(std::uint32_t p) { return int(p >> 24); }
// Brightness from 0 to 255, as the weights add up to 1. Alpha is ignored: 0xFF800000 and
// 0x00800000 both give 0.299 * 128, about 38.
double luma(std::uint32_t p) { return 0.299 * (p >> 16 & 255) + 0.587 * (p >> 8 & 255) + 0.114 * (p & 255); }

// A missing picture is reported here but still returned as null, since a fatal assertion can't be
// used in a function that returns a value. Callers must assert the result before reading pixels.
rt::BitmapDataPtr picture(const std::string& name) {
    rt::BitmapDataPtr p = rt::Library::shared().picture(name);
    EXPECT_TRUE(p) << name;
    return p;
}

template <class T>
std::shared_ptr<T> place(rt::Container& parent, std::shared_ptr<T> obj, double x, double y) {
    obj->x = x;
    obj->y = y;
    parent.addChild(obj);
    return obj;
}

TEST(TravelArt, EveryPictureHasTheSizeItsPlaceNeeds) {
    rt::Library& lib = rt::Library::shared();
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case& c :
         {Case{"MapBG", 1402, 1108}, Case{"MapModeOverBackground", 880, 495}, Case{"MapModeBase", 230, 495},
          Case{"MapModeGlass", 230, 495}, Case{"MapModeButt1Pressed", 33, 42}, Case{"MapModeButt2Pressed", 28, 42},
          Case{"MapModeButt5Pressed", 28, 42}}) {
        EXPECT_EQ(lib.size(c.name), (rt::SymbolSize{c.width, c.height})) << c.name;
        EXPECT_TRUE(lib.hasPicture(std::string(c.name) + ".png")) << c.name;
    }
    const std::vector<std::string> frames = lib.clip("MapModeSwitch");
    ASSERT_EQ(frames.size(), 5u);
    for (const std::string& f : frames) EXPECT_EQ(lib.size(f), (rt::SymbolSize{15, 35})) << f;
    // The streamed front() is evaluated only when the check fails, and then the list has an entry.
    EXPECT_TRUE(lib.problems().empty()) << lib.problems().front();
}

// The frame leaves the map view clear past its inner shadow and the panel is solid; the
// glass is only a sheen.
TEST(TravelArt, TheMapViewStaysClearAndThePanelSolid) {
    rt::BitmapDataPtr frame = picture("MapModeOverBackground"), base = picture("MapModeBase"),
                      glass = picture("MapModeGlass");
    ASSERT_TRUE(frame && base && glass);
    for (auto [x, y] : {std::pair{325, 248}, {30, 30}, {620, 470}, {600, 20}})
        EXPECT_EQ(alphaOf(frame->getPixel32(x, y)), 0) << x << ", " << y;
    for (auto [x, y] : {std::pair{0, 0}, {2, 248}, {325, 1}, {325, 493}})
        EXPECT_EQ(alphaOf(frame->getPixel32(x, y)), 255);
    double glassAlpha = 0;
    for (int y = 0; y < base->height(); ++y)
        for (int x = 0; x < base->width(); ++x) {
            // Fatal, so a see-through panel stops at its first bad pixel instead of reporting up
            // to 230 * 495 of them.
            ASSERT_EQ(alphaOf(base->getPixel32(x, y)), 255) << x << ", " << y;
            glassAlpha += alphaOf(glass->getPixel32(x, y));
        }
    // The mean alpha over the whole panel, out of 255, so single highlights may be stronger than
    // 8.
    EXPECT_LT(glassAlpha / (base->width() * base->height()), 8);
}

// A counter's wheels and the cargo digits sit in dark windows, margin included; a lamp's
// socket shows its unlit lens; each key's face is light where its pressed picture lands.
TEST(TravelArt, WidgetsLandOnTheirWindowsSocketsAndKeys) {
    rt::BitmapDataPtr base = picture("MapModeBase");
    ASSERT_TRUE(base);
    // Takes screen coordinates and cuts fractions off: the second key's probe at (714, 455) reads
    // column 64, row 455. The panel's top is at 0, so only x is shifted; x must stay from 650 up
    // to, but not including, 880.
    auto at = [&](double x, double y) { return luma(base->getPixel32(int(x - panelX), int(y))); };
    for (double y : counterYs)
        for (double x : {710.0, 711.0 + 63, 711.0 + 126})
            for (double dy : {-1.0, 5.0, 11.0}) EXPECT_LT(at(x, y + dy), 40) << "counter at " << x << ", " << y + dy;
    for (double y : {298.0, 328.0})
        for (double x : {710.0, 711.0 + 135}) EXPECT_LT(at(x, y + 11), 40) << "cargo at " << x << ", " << y;
    for (int n = 1; n <= 12; ++n) {
        // Lamps 1 to 7 run down the right side, 8 to 11 across in a row, and 12 stands alone. Lamp
        // 7 is at y 95 + 20.5 * 6 = 218, and lamp 9 at x 674 + 56.5 = 730.5, whose lens is read at
        // column 91.
        const double x = n <= 7 ? 843 : n <= 11 ? 674 + 56.5 * (n - 8) : 680;
        const double y = n <= 7 ? 95 + 20.5 * (n - 1) : n <= 11 ? 244 : 270;
        // the dark red of an unlit lens, not the leather round it
        const std::uint32_t lens = base->getPixel32(int(x + 11 - panelX), int(y + 11));
        // Red well above green tells the lens from a neutral dark patch; the brightness limit
        // below keeps it from passing as lit.
        EXPECT_GT(int(lens >> 16 & 255) - int(lens >> 8 & 255), 35) << "lamp " << n;
        EXPECT_LT(luma(lens), 60) << "lamp " << n;
    }
    for (double x : keyXs) EXPECT_GT(at(x + 4, 455), 150) << "key at " << x;
    // Half of the 15-wide lever frame is added, so the probe is on the slot's middle line.
    for (double x : leverXs) EXPECT_LT(at(x + 7.5, 64), 30) << "lever slot at " << x;
}

TEST(TravelArt, TheGroundTilesWithoutASeam) {
    rt::BitmapDataPtr ground = picture("MapBG");
    ASSERT_TRUE(ground);
    const int w = ground->width(), h = ground->height();
    // Mean brightness change from column x to the next. The modulo makes the last column's
    // neighbour column 0, which is the pair that meets when two tiles stand side by side.
    auto colStep = [&](int x) {
        double s = 0;
        for (int y = 0; y < h; ++y)
            s += std::abs(luma(ground->getPixel32(x, y)) - luma(ground->getPixel32((x + 1) % w, y)));
        return s / h;
    };
    auto rowStep = [&](int y) {
        double s = 0;
        for (int x = 0; x < w; ++x)
            s += std::abs(luma(ground->getPixel32(x, y)) - luma(ground->getPixel32(x, (y + 1) % h)));
        return s / w;
    };
    // The sharpest step found inside the picture is the yardstick for the seams. Every 37th column
    // and row is sampled, and the loop bounds keep the wrapping pair out, so a seam is never
    // measured against itself.
    double across = 0, down = 0;
    for (int x = 0; x + 1 < w; x += 37) across = std::max(across, colStep(x));
    for (int y = 0; y + 1 < h; y += 37) down = std::max(down, rowStep(y));
    EXPECT_LE(colStep(w - 1), 1.2 * across);
    EXPECT_LE(rowStep(h - 1), 1.2 * down);

    // Two by two at a third of the size, to look at the seams and the repeat.
    rt::Container view;
    auto tiles = place(view, std::make_shared<rt::Container>(), 0, 0);
    for (int k = 0; k < 4; ++k)
        place(*tiles, std::make_shared<rt::Bitmap>(ground), double(w * (k % 2)), double(h * (k / 2)));
    tiles->scaleX = tiles->scaleY = 1.0 / 3;
    // Rounded up so the last partial pixel is kept: 2 * 1402 / 3 is 934.67, and (2804 + 2) / 3
    // gives 935.
    rt::BitmapData look((2 * w + 2) / 3, (2 * h + 2) / 3, false);
    look.draw(view);
    EXPECT_TRUE(look.savePNG(outPath("travel_art_ground.png")));
}

// The screen as the map lays it out, to look at: ground, frame, panel, widgets, glass,
// a pressed speed key, levers at rest, half way and down, three lamps lit.
TEST(TravelArt, TheComposedScreen) {
    rt::Stage stage;
    auto ground = std::make_shared<rt::Container>();
    for (int k = 0; k < 4; ++k)
        place(*ground, std::make_shared<q2::ImportedBitmap>("MapBG.png"), 1402.0 * (k % 2), 1108.0 * (k / 2));
    // The seams fall at x 1402 - 1150 = 252 and y 1108 - 980 = 128, both inside the clear map
    // view.
    ground->x = -1150, ground->y = -980; // across both seams of the tiles
    stage.addChild(ground);
    stage.addChild(std::make_shared<q2::ImportedBitmap>("MapModeOverBackground.png"));
    place(stage, std::make_shared<q2::ImportedBitmap>("MapModeBase.png"), panelX, 0);

    const double values[] = {1250, 86, 12, 0, 340, 0, 12875};
    for (int i = 0; i < 7; ++i) {
        auto c = place(stage, std::make_shared<q2::Counter>(12), 711, counterYs[i]);
        c->setCounter(values[i]);
        for (int f = 0; f < 80; ++f) c->EF();
    }
    place(stage, std::make_shared<q2::Indicator>(9, true, std::nullopt, 0x000000), 711, 298)->setValue(1.84, 3, true);
    place(stage, std::make_shared<q2::Indicator>(9, true, std::nullopt, 0x000000), 711, 328)->setValue(2.5, 3, true);
    for (auto [length, width, turn] : {std::tuple{11.0, 1.4, 120.0}, {8.0, 2.0, 290.0}}) {
        // The origin is the pivot: the longer hand reaches 11 up from it and 2 below, so the
        // rotation swings it about (794, 401).
        auto hand = place(stage, std::make_shared<rt::Shape>(), 794, 401);
        hand->graphics.beginFill(0x2A1A0E);
        hand->graphics.drawRect(-width / 2, -length, width, length + 2);
        hand->graphics.endFill();
        hand->rotation = turn;
    }
    // Added after the counters, readings and hands but before the cards, pressed key, levers and
    // lamps; moving this line changes what lies under the sheen.
    place(stage, std::make_shared<q2::ImportedBitmap>("MapModeGlass.png"), panelX, 0);
    const char* cards[] = {"28", "MAR", "26", "PM"};
    const double cardXs[] = {680, 713, 745, 809}, cardWs[] = {26, 29, 26, 26};
    // Each card is drawn one pixel in from both sides, the first from 681 to 705, while its text
    // is given the full width to centre in. Row 401 is the card's middle, 387 + 28 / 2.
    for (int i = 0; i < 4; ++i) {
        auto card = place(stage, std::make_shared<rt::Shape>(), cardXs[i] + 1, 387);
        card->graphics.beginFill(0x231710);
        card->graphics.drawRect(0, 0, cardWs[i] - 2, 28);
        card->graphics.endFill();
        auto t = std::make_shared<q2::EngineText>(cards[i], 0x7C735B, 15, "center", cardXs[i], 0, cardWs[i]);
        t->centreGlyphsOn(401);
        stage.addChild(t);
    }
    place(stage, std::make_shared<q2::ImportedBitmap>("MapModeButt2Pressed.png"), 741, 445);
    const std::vector<std::string> lever = rt::Library::shared().clip("MapModeSwitch");
    ASSERT_EQ(lever.size(), 5u);
    // Takes frames 0, 2 and 4 of the clip, which is why its length is asserted first.
    for (int i = 0; i < 3; ++i)
        place(stage, std::make_shared<q2::ImportedBitmap>(lever[std::size_t(2 * i)]), leverXs[i], 46);
    // The places of lamps 1, 8 and 12 by the socket sums in the widget test.
    for (auto [x, y] : {std::pair{843.0, 95.0}, {674.0, 244.0}, {680.0, 270.0}})
        place(stage, std::make_shared<q2::ImportedBitmap>("BulbLightRedOn.png"), x, y);

    rt::Headless screen(stage);
    screen.renderNow();
    EXPECT_TRUE(screen.save(outPath("travel_art_screen.png")));
    // Twice the 880 by 495 screen, so the panel is cut out at 650 * 2 = 1300 with a size of 460 by
    // 990.
    rt::Headless zoom(stage, 1760, 990);
    zoom.renderNow();
    rt::BitmapData panel(460, 990, true, 0);
    panel.copyPixels(zoom.frame(), {1300, 0, 460, 990}, {0, 0});
    EXPECT_TRUE(panel.savePNG(outPath("travel_art_panel_zoom.png")));
}

} // namespace
