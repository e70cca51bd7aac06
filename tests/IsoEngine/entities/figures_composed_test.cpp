/*
 * Renders dressed characters with Character::renderAnimation and checks that every picture holds
 * enough solid pixels and that the standing figure's feet are near the ground point. For each
 * outfit the test builds a list of phase and frame pairs, then pastes the pictures into a sheet
 * with a column per pair and a row per direction. Enlarged cuttings are made from the finished
 * sheet, and all of it is saved as PNG files under Q2_TEST_OUT.
 */
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/AnimationData.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/character_fixtures.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"

#ifndef Q2_TEST_OUT
// Used only when the build does not define an output folder itself.
#define Q2_TEST_OUT "/tmp"
#endif

namespace q2 {
namespace {

namespace fs = std::filesystem;

CharacterSettings settingsOf(int gender) {
    CharacterSettings s = testing::plainSettings();
    s.gender = gender;
    s.name = "Orun Tesval";
    return s;
}

struct Outfit {
    const char* name;
    int gender;
    int weapon; // row of Weapons
    int jacket, headgear;
    int body, head, backHair, beard, legs, sleeves, shirt;
};

// People dressed as the catalogue dresses them, a weapon of each animation type among them.
const Outfit outfits[] = {
    {"brawler", 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1},   {"hunter", 1, 21, 7, 10, 4, 1, 0, 2, 1, 3, 2},
    {"drifter", 2, 20, 0, 0, 5, 3, 1, 0, 2, 2, 3},  {"gunner", 1, 45, 22, 23, 1, 2, 0, 3, 1, 1, 1},
    {"burner", 1, 25, 24, 26, 1, 5, 0, 0, 1, 5, 4}, {"blade", 1, 18, 15, 19, 1, 4, 0, 4, 1, 4, 2},
    {"scout", 2, 26, 3, 25, 5, 1, 2, 0, 2, 0, 0},   {"raider", 1, 9, 0, 27, 3, 3, 1, 1, 1, 0, 0},
    {"cutter", 1, 1, 0, 0, 2, 2, 0, 2, 1, 1, 1},    {"thrower", 1, 27, 0, 12, 1, 1, 0, 0, 1, 1, 3},
    {"archer", 2, 24, 6, 0, 5, 2, 2, 0, 2, 2, 1},
};

// Writes the sprite types directly instead of deriving them with updateBattlefieldAppearence, so
// an outfit may combine any body, head and beard. A later call to that method could replace them.
void dress(Character& c, const Outfit& o) {
    c.weapons[0] = o.weapon;
    c.weapons[1] = 0;
    c.currSlot = 0;
    c.Jacket = o.jacket;
    c.Headgear = o.headgear;
    c.originalBodyType = o.body;
    c.originalHead = o.head;
    c.originalBackHairType = o.backHair;
    c.originalBeardType = o.beard;
    c.LegsType = o.legs;
    c.sleevesType = o.sleeves;
    c.portraitShirt = o.shirt;
    c.portraitHair = o.head == 1 ? 6 : 3;
    c.hasLeftBracelet = o.gender == 2;
    c.hasRightBracelet = false;
    c.skinColor = o.gender == 2 ? ColorRecord(214, 160, 118) : ColorRecord(176, 118, 78);
    c.hairColor = o.gender == 2 ? ColorRecord(70, 40, 22) : ColorRecord(40, 30, 22);
    c.beardColor = ColorRecord(60, 44, 30);
    c.shirtColor = o.gender == 2 ? ColorRecord(140, 60, 40) : ColorRecord(200, 178, 128);
    c.pantsColor = ColorRecord(90, 70, 50);
    c.shoesColor = ColorRecord(50, 34, 22);
    c.braceletColor = ColorRecord(176, 141, 60);
}

// Some cells of a sheet, enlarged, the figure's part of each cell only.
void saveCloseUp(const rt::BitmapData& sheet, const std::vector<int>& cells, const fs::path& file, int zoom = 2) {
    // Keeps rows 12 to 87 of each 100 pixel cell. At zoom 2 a cell becomes 200 by 152 pixels, so
    // ten cells in four rows make a picture of 2000 by 608.
    constexpr int top = 12, height = 76;
    rt::BitmapData out(int(cells.size()) * 100 * zoom, 4 * height * zoom, true, 0xFFD8B57A);
    for (std::size_t k = 0; k < cells.size(); ++k)
        for (int row = 0; row < 4; ++row) {
            // The cell is cut into a bitmap of its own first, so that drawing it enlarged cannot
            // bring in its neighbours.
            auto cell = std::make_shared<rt::BitmapData>(100, height, true, 0);
            cell->copyPixels(sheet, {cells[k] * 100.0, row * 100.0 + top, 100, double(height)}, {0, 0});
            const rt::Bitmap picture(cell, false);
            // The matrix scales by zoom and then moves the cell to its place: at zoom 2, the cell
            // with k 1 and row 2 lands at x 200, y 304.
            out.draw(picture, {double(zoom), 0, 0, double(zoom), double(k) * 100 * zoom, double(row) * height * zoom},
                     nullptr, nullptr, nullptr, false);
        }
    out.savePNG(file.string());
}

// A figure sheet per person, four rows (the directions) of: standing, the walk, the attack,
// flinching and the fall. Written for looking at; the checks are what the figure must hold.
TEST(FigureComposition, PeopleOfEveryOutfitComposeWholeFigures) {
    const fs::path dir = fs::path(Q2_TEST_OUT) / "figures";
    fs::create_directories(dir);
    for (const Outfit& o : outfits) {
        Character person(settingsOf(o.gender));
        dress(person, o);
        // Read after dress, because the animation type depends on the weapon just put in the
        // current slot.
        const int type = person.currentWeaponAnimationType();
        struct Cell {
            int phase, frame;
        };
        std::vector<Cell> cells{{0, 1}};
        for (int f = 1; f <= 8; ++f) cells.push_back({1, f});
        const int attack = int(AnimationData::phaseFrames(type, 2)->size()) - 1;
        // Spreads eight columns evenly from frame 1 to frame attack. If attack were 15, the frames
        // would be 1, 3, 5 and so on up to 15; below 8, the integer division repeats some.
        for (int k = 0; k < 8; ++k) cells.push_back({2, 1 + k * (attack - 1) / 7});
        cells.push_back({3, 2});
        cells.push_back({3, 4});
        for (int f : {2, 4, 6, 8, 12}) cells.push_back({4, f});
        cells.push_back({5, 1});

        rt::BitmapData sheet(int(cells.size()) * 100, 400, true, 0xFFD8B57A);
        for (int direction = 0; direction < 4; ++direction)
            for (std::size_t k = 0; k < cells.size(); ++k) {
                AnimationSpec spec{&person, 0, double(direction), double(cells[k].phase), double(cells[k].frame), type};
                const auto figure = person.renderAnimation(&spec);
                ASSERT_EQ(person.startAtRenderSprite, 0);
                sheet.copyPixels(*figure, figure->rect(), {double(k) * 100, double(direction) * 100}, true);

                // Only pixels with alpha above 200 count, which leaves out faint edges. Rows are
                // scanned downwards, so the last counted pixel gives the lowest row.
                int opaque = 0, lowest = -1;
                for (int y = 0; y < 100; ++y)
                    for (int x = 0; x < 100; ++x)
                        if ((figure->getPixel32(x, y) >> 24) > 200) ++opaque, lowest = y;
                EXPECT_GT(opaque, 250) << o.name << " " << direction << " cell " << k;
                // on the ground plane a foot set forward is lower on the screen: only the
                // standing figure has both feet on the ground point
                if (cells[k].phase == 0) {
                    // The ground point is at row 70 of the cell, so rows 67 to 73 pass.
                    EXPECT_NEAR(lowest, 70, 3) << o.name << " " << direction << " cell " << k;
                }
            }
        EXPECT_TRUE(sheet.savePNG((dir / (std::string("sheet-") + o.name + ".png")).string()));
        // These are column numbers in the order cells was filled: 0 stands, 2 and 4 walk, 11 to 15
        // attack, 17 flinches, 19 and 22 fall, and 24 is the single frame of phase 5. They must be
        // adjusted whenever that list changes.
        saveCloseUp(sheet, {0, 2, 4, 11, 13, 15, 17, 19, 22, 24}, dir / (std::string("close-") + o.name + ".png"));
        saveCloseUp(sheet, {0}, dir / (std::string("standing-") + o.name + ".png"), 5);
    }
}

} // namespace
} // namespace q2
