/*
 * Checks the pictures that items and transport units build for their icons, by looking at the
 * finished display objects. An item's picture is read as a container whose children are its
 * layers, with child 0 at the back, so the tests fix both the number of layers and their order.
 * Library art is recognised by comparing bitmap data with what the shared library returns for a
 * file name, while drawn marks and tinted copies are checked by their pixels. Texts and rows come
 * from the shared catalogue, which one test extends for a moment.
 */
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Container.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

// The item is a temporary; the returned pointer alone keeps the picture alive after it is gone.
std::shared_ptr<rt::Container> iconOf(int type) {
    return std::dynamic_pointer_cast<rt::Container>(Item(type, 1).picture());
}

// The library picture a layer of an icon shows, "" when it is not a plain library bitmap.
std::string pictureName(const rt::DisplayObjectPtr& layer, std::initializer_list<const char*> candidates) {
    // The match is by the identity of the bitmap data, not by its pixels, so a recoloured copy of
    // a library picture gives "".
    auto bitmap = std::dynamic_pointer_cast<rt::Bitmap>(layer);
    if (!bitmap) return "";
    for (const char* name : candidates)
        if (bitmap->bitmapData == rt::Library::shared().pictureOrFallback(name)) return name;
    return "";
}

TEST(ItemPicture, EachKindTakesItsOwnBitmap) {
    struct Case {
        int type;
        const char* picture;
    };
    const Case cases[] = {
        {67, "itemIcon12.png"}, // goods with an icon of their own
        {166, "itemIcon60.png"}, // goods borrowing another row's icon
        {6, "weaponIcon5.png"}, // weapon row 5
        {193, "attachmentIcon2.png"}, // attachment row 2
        {54, "armorIcon7.png"}, // armour with a drawing of its own: untinted
    };
    // A mismatch makes pictureName return "", so the failure shows the expected file beside an
    // empty string, and the streamed type tells which case it was.
    for (const Case& c : cases) {
        auto icon = iconOf(c.type);
        ASSERT_EQ(icon->numChildren(), 1) << c.type;
        EXPECT_EQ(pictureName(icon->getChildAt(0), {c.picture}), c.picture) << c.type;
        EXPECT_TRUE(std::static_pointer_cast<rt::Bitmap>(icon->getChildAt(0))->smoothing) << c.type;
    }
}

TEST(ItemPicture, AnimalGoodsLayerTheirSourceWithTheProduct) {
    // Lizard eggs (row 17) never borrow an icon; the lizard stands behind them in white.
    auto eggs = iconOf(72);
    ASSERT_EQ(eggs->numChildren(), 2);
    // An offset of 255 lifts red to its maximum whatever the source pixel holds, and the half
    // alpha lets the background show through the animal.
    EXPECT_EQ(eggs->getChildAt(0)->colorTransform.redOffset, 255);
    EXPECT_DOUBLE_EQ(eggs->getChildAt(0)->alpha, 0.5);
    EXPECT_EQ(pictureName(eggs->getChildAt(1), {"itemIcon17.png"}), "itemIcon17.png");

    // Goat meat (row 28): meat in front of the goat.
    auto meat = iconOf(83);
    ASSERT_EQ(meat->numChildren(), 2);
    EXPECT_EQ(pictureName(meat->getChildAt(1), {"meat.png"}), "meat.png");

    // Milk (row 22): the bottle behind a dark animal.
    auto milk = iconOf(77);
    ASSERT_EQ(milk->numChildren(), 2);
    EXPECT_EQ(pictureName(milk->getChildAt(0), {"milk.png"}), "milk.png");
    // With a multiplier of 0 the source colour drops out and only the offset is left: a red of 200
    // becomes 200 * 0 + 20 = 20. The animal is thus reduced to a dark silhouette.
    const rt::ColorTransform& dark = milk->getChildAt(1)->colorTransform;
    EXPECT_EQ(dark.redOffset, 20);
    EXPECT_EQ(dark.greenOffset, 15);
    EXPECT_EQ(dark.blueOffset, 0);
    EXPECT_EQ(dark.redMultiplier, 0);
    EXPECT_DOUBLE_EQ(milk->getChildAt(1)->alpha, 0.9);
}

TEST(ItemPicture, BatteriesShareOneDrawingAndDifferInTheirMark) {
    auto flat = iconOf(218);
    auto charged = iconOf(219);
    for (auto& icon : {flat, charged}) {
        ASSERT_EQ(icon->numChildren(), 2);
        EXPECT_EQ(pictureName(icon->getChildAt(0), {"itemIcon106.png"}), "itemIcon106.png");
    }
    // The charged mark is filled, so it draws more than the outline alone.
    const rt::Rect a = flat->getChildAt(1)->getBounds(nullptr);
    // Equal widths mean that the fill stays within the outline and does not enlarge the mark.
    const rt::Rect b = charged->getChildAt(1)->getBounds(nullptr);
    EXPECT_LT(a.x + a.width, 125); // over the lower left corner
    EXPECT_GT(a.y, 125);
    EXPECT_DOUBLE_EQ(a.width, b.width);
    rt::BitmapData one(250, 250, true, 0), two(250, 250, true, 0);
    one.draw(*flat->getChildAt(1));
    two.draw(*charged->getChildAt(1));
    // The probed point lies inside the mark. The outline leaves it transparent, with an alpha byte
    // of 0, while the fill covers it with an opaque colour.
    EXPECT_EQ(one.getPixel32(49, 213) >> 24, 0u);
    EXPECT_EQ(two.getPixel32(49, 213), 0xFF4D3DFFu);
}

TEST(ItemPicture, ArmourSharingADrawingIsTintedByItsColour) {
    const ArmorType* row = Item::Armor[12];
    ASSERT_NE(row, nullptr);
    // These are the factors for red, green and blue. The pixels below show their use: each output
    // channel is the sum of the source channels times its factor.
    const auto k = Item::armorTint(row->color);
    EXPECT_NEAR(k[0], 0.223429, 1e-6);
    EXPECT_NEAR(k[1], 0.192571, 1e-6);
    EXPECT_NEAR(k[2], 0.177143, 1e-6);

    // A grey-brown pixel (R + G + B = 112) at half opacity keeps its opacity.
    rt::BitmapData source(2, 1, true, 0);
    source.setPixel32(0, 0, 0xFF402010);
    source.setPixel32(1, 0, 0x80402010);
    auto tinted = Item::tintArmorIcon(source, row->color);
    for (int x = 0; x < 2; ++x) {
        const std::uint32_t p = tinted->getPixel32(x, 0);
        EXPECT_EQ(p >> 24, x == 0 ? 0xFFu : 0x80u);
        // From the sum 64 + 32 + 16 = 112 come 112 * 0.223429 = 25.02 for red, 21.57 for green and
        // 19.84 for blue. The tolerance of 1 leaves room for rounding, also in the half-opaque
        // pixel.
        EXPECT_NEAR(int((p >> 16) & 0xFF), 25, 1) << x;
        EXPECT_NEAR(int((p >> 8) & 0xFF), 22, 1) << x;
        EXPECT_NEAR(int(p & 0xFF), 20, 1) << x;
    }
    // The icon of row 12 is the tinted copy, never the library's shared picture.
    auto icon = iconOf(59);
    auto shown = std::static_pointer_cast<rt::Bitmap>(icon->getChildAt(0));
    EXPECT_NE(shown->bitmapData, rt::Library::shared().pictureOrFallback("armorIcon10.png"));
}

TEST(ItemPicture, AmmunitionNamesItsCalibreAndLoad) {
    for (int type : {29, 33}) {
        Item rounds(type, 1);
        const AmmoData* row = rounds.itemData().ammo;
        ASSERT_NE(row, nullptr);
        auto icon = iconOf(type);
        // From back to front the layers are the calibre text, the round's bitmap and the load
        // text.
        ASSERT_EQ(icon->numChildren(), 3);
        auto top = std::dynamic_pointer_cast<EngineText>(icon->getChildAt(0));
        auto bottom = std::dynamic_pointer_cast<EngineText>(icon->getChildAt(2));
        ASSERT_TRUE(top && bottom);
        const std::string caliber = rt::toUpper(Texts::fetch(WeaponsData::Calibers[row->type]->name));
        const std::string variation = rt::toUpper(Texts::fetch(row->variation));
        // The text is put in capitals first and then cut. A name of ten characters or fewer passes
        // whole, since substr stops at the end of the string.
        EXPECT_EQ(top->text(), caliber.substr(0, 10));
        EXPECT_EQ(bottom->text(), variation.substr(0, 5));
        EXPECT_EQ(top->TF.color, 0x282420u);
        EXPECT_LT(top->y, 50);
        EXPECT_GT(bottom->y, 150);
        // The file number is the calibre index held in the ammunition row, not the item type, so
        // loads of one calibre share a drawing.
        const std::string bitmap = "ammoIcon" + std::to_string(row->type) + ".png";
        EXPECT_EQ(pictureName(icon->getChildAt(1), {bitmap.c_str()}), bitmap);
    }
}

TEST(ItemPicture, GoodsWithoutArtSayWhatTheyAre) {
    constexpr int type = 9001, row = 901;
    GoodsType good;
    good.name = 14;
    // The entry ties the type to category 1, goods, and to its row; both must exist before the
    // icon is built.
    Item::setItem(type, 1, row);
    Item::setGood(row, good);
    auto icon = iconOf(type);
    // The catalogue is shared by all tests, so the entry and the row are taken out before the
    // first assertion that could leave the test early. The icon must therefore hold its own texts
    // by now.
    Item::removeItem(type);
    Item::removeGood(row);
    ASSERT_EQ(icon->numChildren(), 2);
    auto name = std::dynamic_pointer_cast<EngineText>(icon->getChildAt(0));
    auto note = std::dynamic_pointer_cast<EngineText>(icon->getChildAt(1));
    ASSERT_TRUE(name && note);
    EXPECT_EQ(name->text(), rt::toUpper(Texts::fetch(14)));
    EXPECT_EQ(note->text(), "This temporary version of the game does not contain graphics for this item");
}

TEST(TransportPicture, ShowsTheIconOfItsType) {
    TransportUnit car(13);
    // Unlike an item's icon, this picture is a bare bitmap without a container around it, and its
    // file number is the unit's type.
    auto picture = std::dynamic_pointer_cast<rt::Bitmap>(car.picture());
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->smoothing);
    EXPECT_EQ(picture->bitmapData, rt::Library::shared().pictureOrFallback("transportIcon13.png"));
}

} // namespace
} // namespace q2
