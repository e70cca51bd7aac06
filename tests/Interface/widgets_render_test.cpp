/*
 * Builds three scenes out of the interface widgets, renders them headless and writes them as PNG
 * files for viewing. The scenes share a few helpers: place() sets a position and adds a widget,
 * printed() puts text into a panel's mask, save() runs a frame and writes the picture, and
 * saveZoom() writes a cut at three times the size. The assertions cover a handful of facts, such
 * as a pressed picture, the dimming and the scroll offsets, and leave the rest of the look to the
 * viewer.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/RepeatedGraphics.h"
#include "Interface/ScrollableArea.h"
#include "Interface/Scrollbar.h"
#include "Interface/Switch.h"
#include "Interface/YesNoDialogue.h"
#include "platform/core/Random.h"
#include "widgets_fixture.h"

using namespace q2;

namespace {

// Pictures to look at, written to the test output folder; a few key pixels are checked.
class WidgetPictures : public widgetsfx::WidgetStage {
protected:
    // A Dialogue places its textures by random draws, so the seed is fixed before a test builds
    // one; otherwise the pictures could differ from run to run.
    WidgetPictures() { rt::Random::reseed(7); }

    // The text goes into the panel's mask, so its white is coverage and the glyphs show the
    // foreground texture. Centred calls pass the panel's width as w, so that there is a box to
    // centre in.
    std::shared_ptr<EngineText> printed(Dialogue& d, const std::string& s, double size, double x, double y,
                                        const std::string& align = "left", double w = NAN) {
        auto t = std::make_shared<EngineText>(s, 0xFFFFFF, size, align, x, y, w, NAN, false, false, "", "bold");
        d.addToMask(t);
        return t;
    }
    // Returns the widget with its own type, so a caller can place it and keep it in one line, as
    // held and box are.
    template <class T>
    std::shared_ptr<T> place(rt::Container& parent, std::shared_ptr<T> o, double x, double y) {
        o->x = x;
        o->y = y;
        parent.addChild(o);
        return o;
    }
    void save(const std::string& name) {
        // A frame runs first so that the picture has the latest changes. The assertion returns
        // from this helper alone, and the test goes on after a failed save.
        h.step();
        ASSERT_TRUE(h.save(widgetsfx::outPath(name)));
    }
    // Needs the namespace in front, because inside the class the plain name finds this method.
    void saveZoom(const std::string& name, rt::Rect part) { widgetsfx::saveZoom(stage, name, part); }
};

TEST_F(WidgetPictures, PanelWithButtonsAndSwitches) {
    auto d = std::make_shared<Dialogue>(860, 475);
    place(stage, d, 10, 10);
    printed(*d, "CARAVAN LEDGER", 20, 0, 12, "center", 860);
    d->drawHorizontalLine(46, 10, 849);
    d->drawVerticalLine(430, 60, 460);
    // The left frame is sunken and the right one raised, so both kinds stand side by side.
    d->drawRectangle(20, 60, 390, 180);
    d->drawRectangle(450, 60, 390, 180, false);

    printed(*d, "BUTTONS", 13, 30, 66);
    const std::vector<std::pair<int, std::string>> labelled = {
        {2, "SET OUT AT DAWN"}, {6, "HIRE GUARDS"}, {9, "BARTER"}, {10, "REST"}, {5, "OK"}};
    double y = 90;
    for (auto& [style, label] : labelled) {
        place(*d, std::make_shared<Button>(style, nullptr, label), 30, y);
        y += 30;
    }
    double kx = 250;
    for (auto& key : std::vector<std::pair<int, std::string>>{{3, "7"}, {3, "8"}, {4, "DEL"}, {4, "MAX"}}) {
        place(*d, std::make_shared<Button>(key.first, nullptr, key.second), kx, 90);
        kx += 40;
    }
    place(*d, std::make_shared<Button>(1), 250, 125);
    place(*d, std::make_shared<Button>(7, nullptr, std::make_shared<RepeatedGraphics>(1, 0x443311)), 290, 130);
    place(*d, std::make_shared<Button>(7, nullptr, std::make_shared<RepeatedGraphics>(2, 0x443311)), 310, 130);
    place(*d, std::make_shared<Button>(8, nullptr, "+"), 340, 125);
    place(*d, std::make_shared<Button>(8, nullptr, "-"), 368, 125);
    place(*d, std::make_shared<Button>(8, nullptr, std::make_shared<RepeatedGraphics>(3, 0x443311)), 250, 165);
    place(*d, std::make_shared<Button>(7, nullptr, "X"), 290, 165);
    place(*d, std::make_shared<Button>(7, nullptr, "2"), 310, 165);
    place(*d, std::make_shared<Button>(8, nullptr, "5"), 340, 165);
    auto held = place(*d, std::make_shared<Button>(6, nullptr, "HELD DOWN"), 250, 200);
    // pressed() is called directly, so the button shows as down without a pointer holding it, and
    // nothing releases it before the save.
    held->pressed();

    printed(*d, "SWITCHES", 13, 460, 66);
    double sy = 95;
    // The first row shows the switches on, the second the same types off, 40 pixels lower in the
    // same columns.
    for (bool on : {true, false}) {
        double sx = 460;
        place(*d, std::make_shared<Switch>(1, on, nullptr, nullptr), sx, sy);
        place(*d, std::make_shared<Switch>(2, on, nullptr, nullptr), sx + 60, sy - 2);
        place(*d, std::make_shared<Switch>(3, on, nullptr, nullptr, nullptr, nullptr, 40, 20), sx + 100, sy);
        place(*d, std::make_shared<Switch>(4, on, nullptr, nullptr), sx + 160, sy + 2);
        place(*d, std::make_shared<Switch>(5, on, nullptr, nullptr, nullptr, nullptr, 15, 15), sx + 230, sy + 2);
        printed(*d, on ? "ON" : "OFF", 12, sx + 270, sy + 2);
        sy += 40;
    }
    printed(*d, "Water is weighed at every well; the ledger keeps the count.", 12, 20, 260);

    save("widgets_panel.png");
    // The part is given in stage coordinates, which run 10 ahead of the panel's own because the
    // panel starts at (10, 10). Here 420 x 180 becomes 1260 x 540.
    saveZoom("widgets_panel_zoom.png", {20, 80, 420, 180});
    saveZoom("widgets_switches_zoom.png", {460, 90, 330, 100});
    // The pressed picture of the held button shows, and the panel is not blank.
    EXPECT_TRUE(held->pressedImage->visible);
    // (300, 300) lies on the panel and (5, 5) outside it.
    EXPECT_NE(h.pixel(300, 300), h.pixel(5, 5));
}

TEST_F(WidgetPictures, ConfirmationOverADimmedScreen) {
    auto back = std::make_shared<Dialogue>(880, 495);
    place(stage, back, 0, 0);
    printed(*back, "THE MARKET AT SEVEN WELLS", 22, 0, 30, "center", 880);
    for (int i = 0; i < 6; ++i)
        place(*back, std::make_shared<Button>(6, nullptr, "STALL " + std::to_string(i + 1)), 60 + 130 * (i % 3) * 1.2,
              380 + 40 * (i / 3));
    h.step();
    // A point free of buttons, read before the box goes up, gives the level to halve.
    std::uint32_t before = h.pixel(40, 450);

    auto box = place(stage, std::make_shared<YesNoDialogue>(), 0, 0);
    box->setText("Sell forty sacks of salt to the tanner for 1200 €?\nThe price will fall with every sack.");
    save("widgets_confirm.png");
    std::uint32_t after = h.pixel(40, 450);
    // The channels are checked one by one: 200 before means 100 after, give or take 2.
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(int((after >> shift) & 0xFF), int((before >> shift) & 0xFF) / 2, 2) << "dimmed by half";

    // The 15 line breaks make 16 lines, enough to make the box grow.
    box->setText(std::string("A long account of the journey.\n") + std::string(14, '\n') + "The end.");
    auto inform = place(stage, std::make_shared<YesNoDialogue>(true, 190, 30), 0, 0);
    // Hidden so that this second box adds no dimming of its own to the picture.
    inform->visible = false;
    save("widgets_confirm_grown.png");
}

TEST_F(WidgetPictures, ScrollingTextList) {
    auto d = std::make_shared<Dialogue>(860, 475);
    place(stage, d, 10, 10);
    printed(*d, "TRADE LOG", 18, 0, 12, "center", 860);

    // Style 3, the game's usual look: a list taller and wider than the area.
    auto list = std::make_shared<ScrollableArea>(380, 150, 380, 360, true, true, false, 3, 12);
    // The area is 380 x 360 and the bars add 12, which makes 392 x 372; a frame one pixel outside
    // starts at (29, 59) and measures 394 x 374.
    d->drawRectangle(29, 59, 394, 374); // around the area and its bars
    place(*d, list, 30, 60);
    const char* goods[] = {"Water", "Dates", "Salt", "Leather", "Rope", "Lamp oil", "Flour", "Copper wire"};
    for (int i = 0; i < 40; ++i) {
        auto row = std::make_shared<EngineText>(std::to_string(i + 1) + ". " + goods[i % 8] +
                                                    " bought from the salt traders at the well of Ashkar, " +
                                                    std::to_string(12 + i * 7) + " €",
                                                0xF1E2C0, 12, "left");
        list->addContent(row, 4, 4 + 20 * i, NAN, NAN, true);
    }
    // Done once after the last row, and before the wheel and the drag below, which depend on the
    // scroll range.
    list->updateSize();
    h.wheel(150, 150, -4); // scrolled a little way down
    // The y adds the panel's 10, the list's 60, the area's 360 and half of the 12-pixel bar, 436
    // in all. A frame runs between press, move and release.
    h.press(60, 10 + 60 + 360 + 6); // and dragged a little way right
    h.step();
    h.move(100, 10 + 60 + 360 + 6);
    h.step();
    h.release(100, 10 + 60 + 360 + 6);

    // Style 1 and 2 bars beside it.
    auto boxed = std::make_shared<ScrollableArea>(150, 160, 150, 160, true, false, false, 1, 15, 0xD8B57A, 0x231710);
    place(*d, boxed, 460, 60);
    auto lined = std::make_shared<ScrollableArea>(150, 160, 150, 160, true, false, true, 2, 10, 0xE5D69C);
    place(*d, lined, 660, 60);
    for (int i = 0; i < 20; ++i) {
        boxed->addContent(std::make_shared<EngineText>("Route " + std::to_string(i + 1), 0xF1E2C0, 12, "left"), 4,
                          20 * i, NAN, NAN, true);
        lined->addContent(std::make_shared<EngineText>("Rumour " + std::to_string(i + 1), 0xF1E2C0, 12, "left"), 4,
                          20 * i, NAN, NAN, true);
    }
    boxed->updateSize();
    lined->updateSize();
    // With a vertical bar alone the width is 150 + 15 + 2 = 167 here and 150 + 10 + 2 = 162 for
    // the next, and the height 160 + 2.
    d->drawRectangle(459, 59, 167, 162);
    d->drawRectangle(659, 59, 162, 162);

    save("widgets_scroll.png");
    saveZoom("widgets_scroll_zoom.png", {320, 60, 150, 420});
    saveZoom("widgets_scroll_corner.png", {30, 380, 420, 80});
    EXPECT_TRUE(list->verticalScrollbar->visible);
    EXPECT_TRUE(list->horizontalScrollbar->visible);
    // Four wheel notches moved the content up by 120, which is 30 pixels a notch.
    EXPECT_DOUBLE_EQ(list->Content->y, -120);
    // The pointer went 40 to the right and the content more than 40 to the left, since the bar
    // stands for content wider than the area.
    EXPECT_LT(list->Content->x, -40);
}

} // namespace
