/*
 * Checks the texts behind the catalogue: those in use must exist in English, and the ammunition
 * labels must be short enough for the icon. Both tests reload the catalogue first and stop if the
 * reload reports anything, so they judge freshly loaded rows.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Texts.h"
#include "IsoEngine/entities/WeaponsData.h"

namespace q2 {
namespace {

TEST(ItemTexts, EveryTextTheCatalogueUsesResolvesInEnglish) {
    ASSERT_TRUE(CatalogueLoader::reload().empty());
    std::vector<int> ids = CatalogueLoader::usedTextIds();
    // The labels of the information rows, weapon descriptions and consumption categories.
    const int labels[] = {11,   15,   19,   195,  197,  198,  298,  299,  300,  301,  302,  303,  304,
                          305,  306,  307,  932,  933,  934,  935,  936,  937,  940,  971,  972,  973,
                          974,  975,  976,  977,  986,  996,  1001, 1002, 1003, 1004, 1005, 1006, 1007,
                          1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1095, 1196,
                          1198, 1199, 1219, 1240, 1241, 1242, 1247, 1306, 1413, 1414, 3769, 4241, 6823};
    ids.insert(ids.end(), std::begin(labels), std::end(labels));
    // The language is a shared static. No assertion stands between the switch and the restore, so
    // an early return cannot leave English set for later tests.
    const int saved = Texts::language;
    Texts::language = Texts::english;
    std::string missing;
    // An id with an empty text counts as missing too. The ids are gathered into one string, so a
    // single failure lists them all.
    for (int id : ids)
        if (!Texts::has(id) || Texts::fetch(id).empty()) {
            missing += ' ';
            missing += std::to_string(id);
        }
    Texts::language = saved;
    EXPECT_EQ(missing, "");
}

TEST(ItemTexts, IconLabelsFitTheirBoxes) {
    // The ammunition icon shows a caliber name in ten characters and a variant in five.
    ASSERT_TRUE(CatalogueLoader::reload().empty());
    // Rows are counted from 1, and a gap in the table gives a null pointer, which is skipped.
    for (int r = 1; r < WeaponsData::Calibers.size(); ++r)
        if (const CaliberData* c = WeaponsData::Calibers[r]) {
            EXPECT_LE(Texts::fetch(c->name).size(), 10u) << r;
        }
    // The icon cuts the variant after five characters, so a sixth would be lost from the label.
    for (int r = 1; r < WeaponsData::Ammo.size(); ++r)
        if (const AmmoData* a = WeaponsData::Ammo[r]) {
            EXPECT_LE(Texts::fetch(a->variation).size(), 5u) << r;
        }
}

} // namespace
} // namespace q2
