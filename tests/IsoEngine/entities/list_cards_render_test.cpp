/*
 * Draws lists of people, goods and transport units on a headless stage, saves the pictures and
 * probes single pixels of the result. Each test places its lists and saves a picture; where study
 * clocks matter it also sets the list's time and calls update before the frame is drawn. Pixel
 * checks read the last stepped frame, so a change to a list shows in them only after another step.
 * Probe points are given in card units and mapped through the card's own transform, which lets the
 * same numbers serve cards of different scale and place.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/ImportedBitmap.h"
#include "list_cards_fixture.h"

using namespace q2;
using namespace listfx;

namespace {

// Lists of people, goods and transport drawn headless, saved to look at.
class ListPictures : public ListStage {
protected:
    ListPictures() { stage.addChild(std::make_shared<ImportedBitmap>("InterfaceBackground.png")); }

    // Steps a frame first, so changes made since the last one are in the picture and in later
    // pixel reads. The ASSERT leaves only this helper: after a failed save the calling test still
    // runs on.
    void save(const std::string& name) {
        h.step();
        ASSERT_TRUE(h.save(widgetsfx::outPath(name)));
    }
    void saveZoom(const std::string& name, rt::Rect part) { widgetsfx::saveZoom(stage, name, part); }
    // Brightness of a stage pixel, 0 to 765.
    int brightness(rt::Point p) {
        // The conversion drops fractions, so a point at 12.9 reads pixel 12. The masks keep the
        // low 24 bits, and anything above them does not count.
        const std::uint32_t c = h.pixel(int(p.x), int(p.y));
        return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
    }
    // A stage point given in card units of a card.
    static rt::Point onCard(const List& list, int index, double x, double y) {
        return list.finalList.at(index).pic->localToGlobal({x, y});
    }
};

TEST_F(ListPictures, People) {
    std::vector<std::shared_ptr<Character>> crew;
    for (int category : {1, 2, 3, 4, 6}) crew.push_back(person(category));
    // At list time 1000 this study is a quarter done (1000 of 4000), while the study of 100 on
    // crew[2] is over. The probes below count on card i showing crew[i].
    crew[0]->studyTime = 4000;
    crew[0]->startedStudying = 0;
    crew[1]->eyeDamage = crew[1]->legDamage = true;
    crew[1]->_HP = crew[1]->maxHP() * 0.35;
    crew[2]->studyTime = 100;
    crew[2]->startedStudying = 0;
    crew[3]->armDamage = true;
    crew[3]->_HP = crew[3]->maxHP() * 0.7;

    auto column = place(
        std::make_shared<List>(List::objects(crew), 470, true,
                               std::vector<std::string>{"volunteers", "mercenaries", "prisoners", "slaves", "other"},
                               std::vector<std::string>{}, nullptr, 150),
        20, 12);
    // The study clock at its start shows no slice yet.
    column->time = 0;
    // The update and the step both have to come before the first readings, which are the baseline
    // for the later ones.
    column->update();
    h.step();
    // The clock's centre is at (210, 40) in card units and y grows downwards, so the three probes
    // lie in its upper right, upper left and lower right quarters.
    const rt::Point rightOfTwelve = onCard(*column, 0, 210 + 7, 40 - 7);
    const rt::Point leftOfTwelve = onCard(*column, 0, 210 - 7, 40 - 7);
    const rt::Point belowThree = onCard(*column, 0, 210 + 7, 40 + 7);
    const int rightBefore = brightness(rightOfTwelve), leftBefore = brightness(leftOfTwelve),
              belowBefore = brightness(belowThree);

    // A quarter done: the slice from twelve to three o'clock, nothing beyond it.
    column->time = 1000;
    column->update();
    auto strip = place(std::make_shared<List>(List::objects(crew), 690, false, std::nullopt, std::vector<std::string>{},
                                              nullptr, 130, true, true),
                       180, 340);
    strip->time = 1000;
    strip->update();
    save("list_people.png");
    saveZoom("list_people_zoom.png", {20, 12, 160, 300});
    // Only the upper right quarter may brighten, by more than 60; the other two stay within 6 of
    // their first reading.
    EXPECT_GT(brightness(rightOfTwelve), rightBefore + 60);
    EXPECT_NEAR(brightness(leftOfTwelve), leftBefore, 6);
    EXPECT_NEAR(brightness(belowThree), belowBefore, 6);
    // The finished study is a plain violet disc.
    const std::uint32_t done = h.pixel(int(onCard(*column, 2, 210, 40).x), int(onCard(*column, 2, 210, 40).y));
    // Violet has clearly more blue than green, so comparing these two channels tells the disc from
    // a grey or white one.
    EXPECT_GT(int(done & 0xFF), int((done >> 8) & 0xFF) + 30);

    // On the small cards of the strip (0.4 of their units) the health bar's outline and the
    // study ring still show: a line at least a pixel wide, against the card beside it.
    auto brightestNear = [&](rt::Point p, bool alongY) {
        // Looks at five pixels in a row, from -2 to 2, and keeps the brightest, so a thin line
        // that lands a pixel off is still found. The scan has to cross the line: along y for a
        // horizontal edge, along x for an upright one.
        int best = 0;
        for (int d = -2; d <= 2; ++d)
            best = std::max(best, brightness({p.x + (alongY ? 0 : d), p.y + (alongY ? d : 0)}));
        return best;
    };
    const int barEdge = brightestNear(onCard(*strip, 1, 120, 230), true); // the bottom edge, where the bar is empty
    // The point compared with is 9 card units away, 3.6 pixels at scale 0.4, and so lies outside
    // the two pixels scanned to each side of the edge.
    EXPECT_GT(barEdge, brightness(onCard(*strip, 1, 120, 221)) + 170);
    const int ring = brightestNear(onCard(*strip, 0, 230, 40), false);
    EXPECT_GT(ring, brightness(onCard(*strip, 0, 240, 40)) + 170);
}

TEST_F(ListPictures, Goods) {
    std::vector<std::shared_ptr<Item>> goods = {stack(rifleType, 2),   stack(roundsType, 250000),
                                                stack(193, 1),         stack(59, 3),
                                                stack(54, 1),          stack(waterType, 42.5),
                                                stack(jerkyType, 12),  stack(77, 6),
                                                stack(83, 9),          stack(72, 30),
                                                stack(218, 4),         stack(219, 2),
                                                stack(bandageType, 5), stack(81, 1),
                                                stack(166, 3)};
    auto column = place(std::make_shared<List>(List::objects(goods), 470, true,
                                               std::vector<std::string>{"food", "liquids", "devices", "weapons", "ammo",
                                                                        "armor", "firstaid"}),
                        20, 12);
    auto strip = place(std::make_shared<List>(List::objects(goods), 730, false, std::nullopt,
                                              std::vector<std::string>{}, nullptr, 120),
                       140, 12);
    // These stacks are the same objects as in the other two lists, picked by their place in goods.
    std::vector<std::shared_ptr<Item>> gear = {goods[0], goods[1], goods[2], goods[3], goods[4], goods[12], goods[14]};
    auto strip2 = place(
        std::make_shared<List>(List::objects(gear), 730, false, std::nullopt, std::vector<std::string>{}, nullptr, 120),
        140, 150);
    save("list_goods.png");
    // The first card is selected: its frame shows beyond the card's edge.
    const rt::Point beyond = onCard(*column, 0, 125, -8);
    // The second point lies 6 stage pixels higher, not 6 card units, and serves as the background
    // to compare with.
    EXPECT_GT(brightness(beyond), brightness({beyond.x, beyond.y - 6}));
}

TEST_F(ListPictures, Transport) {
    auto bull = unit(1), cow = unit(1), cart = unit(2), wagon = unit(8), car = unit(3);
    bull->gender = 1;
    cow->gender = 2;
    // The hitch is set on both units, as plain pointers; the shared pointers of this test keep
    // both alive while the list shows them.
    bull->cart = cart.get();
    cart->attachedTo = bull.get();
    std::vector<std::shared_ptr<TransportUnit>> units = {car, wagon, cart, cow, bull};
    auto strip = place(std::make_shared<List>(List::objects(units), 840, false,
                                              std::vector<std::string>{"animals", "carts", "cars"},
                                              std::vector<std::string>{}, nullptr, 150),
                       20, 20);
    save("list_transport.png");
    // The animals come first although they were given last, and the bull follows the cow as it did
    // in the input, which makes it card 1.
    EXPECT_EQ(strip->finalList[1].item.transport(), bull.get());
}

} // namespace
