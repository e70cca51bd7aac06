// A picture of the world as the presets lay it out, to look at: towns in their factions'
// colours and sized by their people, the route caravans' roads, the random-group discs and
// the start position. Written to test-out/presets/world.png.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Presets.h"
#include "Data/Texts.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Container.h"
#include "platform/text/TextField.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

// Colours are 0xRRGGBB without alpha. The pixel checks at the end compare against these same
// values.
constexpr std::uint32_t sand = 0xD8B57A, rust = 0x8C4A2B, leather = 0x5A3621, ink = 0x1E1610, parchment = 0xF1E2C0,
                        water = 0x3F7FA8, warning = 0xC0392B;

// One colour per faction that holds towns; the others are drawn in parchment.
const std::map<int, std::uint32_t> factionColours{
    {1, 0x6A994E},  {2, 0xC0392B},  {3, 0xE9C46A},  {4, 0x8E44AD},  {8, 0x6D4C41},  {9, 0x7F8C8D},
    {10, 0x4E9A3C}, {11, 0xD35400}, {12, 0xBC6C25}, {13, 0x2980B9}, {14, 0xF39C12}, {15, 0x111111},
    {16, 0x95A5A6}, {17, 0x34495E}, {18, 0x1ABC9C}, {20, 0xE84393}, {21, 0x641E16}, {22, 0xFFFFFF}};

// Returns a field that is not yet part of any picture: the caller has to set x and y and add it to
// a container. Its size follows the text, growing from the left edge.
std::shared_ptr<rt::TextField> label(const std::string& text, double size, std::uint32_t colour) {
    auto f = std::make_shared<rt::TextField>();
    rt::TextFormat format;
    format.size = size;
    format.color = colour;
    f->setDefaultTextFormat(format);
    f->setAutoSize(rt::TextFieldAutoSize::Left);
    f->setText(text);
    return f;
}

// Draws all lines and discs into one shape, adds the names as text fields, renders the tree to a
// bitmap and saves it. Two sampled pixels then show that the drawing landed where it should.
TEST(WorldPicture, DrawsTheWorldAsThePresetsLayItOut) {
    ASSERT_TRUE(CatalogueLoader::reload().empty());
    ASSERT_TRUE(Presets::load(Presets::defaultDirectory()).empty());
    const PresetTables& t = Presets::tables();

    // The limits start inside out, so the first town replaces all four of them.
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const auto& [n, town] : t.Towns()) {
        x0 = std::min(x0, town.x), x1 = std::max(x1, town.x);
        y0 = std::min(y0, town.y), y1 = std::max(y1, town.y);
    }
    // The margin leaves room for the circles and names of the outermost towns.
    x0 -= 500, x1 += 500, y0 -= 500, y1 += 700;
    const int width = 1800;
    // One scale serves both axes, so distances keep their proportions and the height follows from
    // the fixed width. With 9000 units across, for example, the scale is 0.2 and 500 units take
    // 100 pixels.
    const double scale = width / (x1 - x0);
    const int mapHeight = int((y1 - y0) * scale);
    // Six rows of 18 pixels plus 20 for padding. This has to agree with the legend loop, which
    // starts a new column after six entries.
    const int height = mapHeight + 6 * 18 + 20; // the legend's band below the map
    const auto X = [&](double x) { return (x - x0) * scale; };
    const auto Y = [&](double y) { return (y - y0) * scale; };

    auto root = std::make_shared<rt::Container>();
    auto shapes = std::make_shared<rt::Shape>();
    root->addChild(shapes);
    rt::Graphics& g = shapes->graphics;
    g.beginFill(sand);
    g.drawRect(0, 0, width, height);
    g.endFill();

    for (const auto& area : t.RandomGroups) {
        // The intensity is a chance of at most 1, so a disc's opacity stays at or below 0.3 and
        // overlapping discs remain visible.
        g.beginFill(rust, area.intensity * 0.3);
        // Positions and radii of random groups count cells of 500 units, and the added 0.5 moves
        // to the cell's middle: cell 3 is centred on 1750.
        g.drawCircle(X((area.x + 0.5) * 500), Y((area.y + 0.5) * 500), area.radius * 500 * scale);
        g.endFill();
    }
    for (const auto& [n, route] : t.caravanRoutes) {
        g.lineStyle(route.onInit ? 2 : 3, route.onInit ? leather : water, 0.8);
        // front() needs a route with at least one point; loading refuses routes of fewer than two.
        const TownPreset& first = t.Towns().at(route.points.front().town);
        g.moveTo(X(first.x), Y(first.y));
        for (const auto& p : route.points) g.lineTo(X(t.Towns().at(p.town).x), Y(t.Towns().at(p.town).y));
    }
    g.lineStyle();
    for (const auto& [n, town] : t.Towns()) {
        // The square root keeps big towns from covering the map: 900 people give a radius of 3 +
        // 30 / 3 = 13 pixels.
        const double r = 3 + std::sqrt(town.population) / 3;
        // A town without a faction holds NaN, which must not be converted to int. It becomes -1,
        // which is no key of the colour table, so the town is drawn in parchment.
        auto colour = factionColours.find(std::isnan(town.faction) ? -1 : int(town.faction));
        g.lineStyle(town.storyOnly ? 2.5 : 1.5, town.storyOnly ? warning : ink);
        g.beginFill(colour == factionColours.end() ? parchment : colour->second);
        g.drawCircle(X(town.x), Y(town.y), r);
        g.endFill();
        auto name = label(std::to_string(n) + " " + Texts::fetch(town.name), 10, ink);
        name->x = X(town.x) + r + 2;
        name->y = Y(town.y) - 8;
        root->addChild(name);
    }
    // The cross comes after the towns in the same shape, so it stays visible where the start lies
    // on one.
    const double sx = X(t.StartPosition.x), sy = Y(t.StartPosition.y);
    g.lineStyle(4, warning);
    g.moveTo(sx - 9, sy - 9), g.lineTo(sx + 9, sy + 9);
    g.moveTo(sx - 9, sy + 9), g.lineTo(sx + 9, sy - 9);

    // The legend, below the map: one swatch per faction that holds a town.
    g.lineStyle();
    g.beginFill(parchment);
    g.drawRect(0, mapHeight, width, height - mapHeight);
    g.endFill();
    double ly = mapHeight + 10, lx = 10;
    int shown = 0;
    // Eighteen colours fill three columns, 230 pixels apart. A colour whose faction has no name
    // makes at() throw.
    for (const auto& [f, colour] : factionColours) {
        g.lineStyle(1, ink);
        g.beginFill(colour);
        g.drawCircle(lx + 6, ly + 8, 6);
        g.endFill();
        auto text = label(Texts::fetch(t.factionNames.at(f)), 11, ink);
        text->x = lx + 16;
        text->y = ly;
        root->addChild(text);
        ly += 18;
        if (++shown % 6 == 0) ly = mapHeight + 10, lx += 230;
    }

    rt::BitmapData picture(width, height, false, 0xFF000000 | sand);
    picture.draw(*root);
    const fs::path out = fs::path(Q2_TEST_OUT) / "presets";
    fs::create_directories(out);
    // Saved before the pixel checks, so a picture exists to look at when one of them fails.
    ASSERT_TRUE(picture.savePNG((out / "world.png").string()));

    EXPECT_EQ(picture.getPixel(int(sx), int(sy)), warning); // the start's cross
    const TownPreset& capital = t.Towns().at(5);
    // Holds only while town 5 belongs to faction 18 and nothing is drawn over its centre.
    EXPECT_EQ(picture.getPixel(int(X(capital.x)), int(Y(capital.y))), factionColours.at(18));
}

} // namespace
} // namespace q2
