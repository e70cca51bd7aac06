/*
 * Answers questions about a stack of items by joining its type number to the catalogue, and builds
 * its information panel and icon. A type leads to an entry with a category and a subcategory, and
 * these pick a row in one of five tables; the joined rows are cached and rebuilt when the content
 * revision changes. The Item methods then read whichever pointer of the CatalogueRow is set and
 * fall back to a neutral result when it is not theirs. getInfoPairs and picture sit on top of
 * these methods and branch by the same pointers.
 */
#include "IsoEngine/entities/Item.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "Data/Catalogue.h"
#include "Data/Categories.h"
#include "Data/ContentRevision.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/List.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Container.h"
#include "platform/display/Filters.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"

namespace q2 {

// These are references to the catalogue's own tables and not copies, so a change made there is
// seen here at once.
CatalogueTable<ItemTypeEntry>& Item::Items = Catalogue::Items;
CatalogueTable<GoodsType>& Item::Goods = Catalogue::Goods;
CatalogueTable<ArmorType>& Item::Armor = Catalogue::Armor;

namespace {

// Rounds halves upward, so 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
double rounded(double x) { return std::floor(x + 0.5); }
// Keeps three decimals: 0.0126 becomes 12.6 + 0.5 = 13.1, is cut to 13 and gives 0.013.
double rounded3(double x) { return std::floor(x * 1000 + 0.5) / 1000; }
std::string number(double x) { return rt::numberToString(x); }
// A label of an information row: the text upper-cased.
std::string label(int id) { return rt::toUpper(Texts::fetch(id)); }
// A NaN would spread through any sum it enters, so a figure that is not set counts as nothing.
double orZero(double x) { return std::isnan(x) ? 0 : x; }

// Lets consumption and production return a reference even for a stack that is not goods; it must
// outlive the callers, hence its place at namespace level.
const std::vector<ItemAmount> noItems;

} // namespace

// --- CatalogueRow --------------------------------------------------------------------

double CatalogueRow::price() const {
    // lookUpRow sets at most one of the five pointers, so for its rows the order of these tests
    // does not matter. An empty row gives catalogueUnset and not a price of 0.
    if (goods) return goods->price;
    if (weapon) return weapon->price;
    if (ammo) return ammo->price;
    if (attachment) return attachment->price;
    if (armor) return armor->price;
    return catalogueUnset;
}

double CatalogueRow::weight() const {
    if (goods) return goods->weight;
    if (weapon) return weapon->weight;
    if (ammo) return ammo->weight;
    if (attachment) return attachment->weight;
    if (armor) return armor->weight;
    return catalogueUnset;
}

// Returns a text number, not the text; 0 stands for no description, and Item::description and
// getInfoPairs both test for a number above 0.
int CatalogueRow::description() const {
    if (goods) return goods->description;
    if (weapon) return weapon->description;
    if (ammo) return ammo->description;
    if (attachment) return attachment->description;
    if (armor) return armor->description;
    return 0;
}

// Finds the position of the name in consumptionCategoryNames and asks the overload that takes an
// index. A name that is not listed counts as a flag that is not set.
bool CatalogueRow::categoryFlag(std::string_view flag) const {
    for (std::size_t i = 0; i < consumptionCategoryNames.size(); ++i)
        if (flag == consumptionCategoryNames[i]) return categoryFlag(i);
    return false;
}

// --- catalogue look-ups --------------------------------------------------------------

namespace {

// Packs the clothing and food flags into one number, one bit per index. Shoes alone give 1 << 3 =
// 8, and armour that covers the upper body and is also a hat gives 2 + 16 = 18. Rows other than
// goods and armour have no bits.
unsigned categoryBits(const CatalogueRow& row) {
    const auto bit = [](bool flag, int index) { return flag ? 1u << index : 0u; };
    if (row.goods)
        return bit(row.goods->food, 0) | bit(row.goods->upperBodyClothing, 1) | bit(row.goods->lowerBodyClothing, 2) |
               bit(row.goods->shoes, 3);
    if (row.armor) return bit(row.armor->upperBodyClothing, 1) | bit(row.armor->hat, 4);
    return 0;
}

// Joins in two steps: the type picks an entry, then the entry's subcategory picks a row in the
// table of its category. This does the work without the cache, so it is called for each type when
// the cache is filled.
CatalogueRow lookUpRow(int type) {
    const ItemTypeEntry* entry = Item::Items[type];
    if (!entry) return {};
    CatalogueRow row;
    row.category = entry->category;
    switch (entry->category) {
    case ItemCategory::goods: row.goods = Item::Goods[entry->subCategory]; break;
    case ItemCategory::weapon: row.weapon = WeaponsData::Weapons[entry->subCategory]; break;
    case ItemCategory::ammo: row.ammo = WeaponsData::Ammo[entry->subCategory]; break;
    case ItemCategory::attachment: row.attachment = WeaponsData::Attachments[entry->subCategory]; break;
    case ItemCategory::armor: row.armor = Item::Armor[entry->subCategory]; break;
    default: break;
    }
    // With no row found in the second step, the whole result is dropped, including the category
    // set above. Item::category reads the entry directly and still reports it.
    if (!row) return {};
    row.categories = categoryBits(row);
    return row;
}

} // namespace

// Slow path behind the cached rows: refills them if they are out of date and returns the one asked
// for. The reference points into the cache, so a later rebuild invalidates it; keep a copy if the
// row must last longer.
const CatalogueRow& Item::rowOfAfterChange(int type) {
    static const CatalogueRow none;
    // A look-up during the fill may itself move the content revision. The loop then finds the
    // stored revision outdated and fills the cache again, ending when a whole pass has left the
    // revision unchanged.
    while (!rows_.built || rows_.revision != ContentRevision::current()) {
        // The size must be asked for before the revision is stored; the other way round, the load
        // would outdate the stored number at once and force a second pass.
        const int size = Items.size(); // loads the catalogue, which counts as a change
        rows_.revision = ContentRevision::current();
        rows_.built = true;
        rows_.rows.assign(std::size_t(size), {});
        for (int t = 0; t < size; ++t) rows_.rows[std::size_t(t)] = lookUpRow(t);
    }
    // The sign is tested first because a negative type would turn into a huge index in the cast. A
    // type outside the table shares one static empty row.
    return type >= 0 && std::size_t(type) < rows_.rows.size() ? rows_.rows[std::size_t(type)] : none;
}

// Returns a copy, so the caller's row survives a rebuild of the cache; the pointers inside it
// still lead to the catalogue's tables.
CatalogueRow Item::getDataFromType(int type) { return rowOf(type); }

// The reverse of the type look-up: a linear search through the catalogue that returns the lowest
// matching type. It bypasses the row cache, so its cost grows with the catalogue on each call.
std::optional<int> Item::itemNumFromCatSubCat(int category, int subCategory) {
    for (int type = 0; type < Items.size(); ++type) {
        const ItemTypeEntry* entry = Items[type];
        if (entry && entry->category == category && entry->subCategory == subCategory) return type;
    }
    return std::nullopt;
}

// --- the stack -----------------------------------------------------------------------

Item::Item(int type, double amount) : type(type) { setAmount(amount); }

double Item::amount() const {
    if (!divisible()) return rounded(_amount);
    // A stack that still holds anything never reads as empty.
    if (_amount > 0 && _amount < 0.05) return 0.1;
    // At 0.05 the normal rounding already reaches 0.1 (0.5 + 0.5 = 1, divided by 10), which is why
    // the special case above stops just short of it.
    return std::floor(_amount * 10 + 0.5) / 10;
}

int Item::category() const {
    const ItemTypeEntry* entry = Items[type];
    return entry ? entry->category : 0;
}

int Item::subCategory() const {
    const ItemTypeEntry* entry = Items[type];
    return entry ? entry->subCategory : 0;
}

// Null for a stack that is not a weapon. The type table is a look-up too, so callers test the
// result before use.
const WeaponType* Item::weaponType() const {
    CatalogueRow row = itemData();
    return row.weapon ? WeaponsData::WeaponTypes[row.weapon->type] : nullptr;
}

namespace {

// The second text is optional: a number of 0 or less leaves the plain name without the dash.
std::string composedName(int name, int additionalNameText) {
    if (additionalNameText > 0) return Texts::fetch(name) + " - " + Texts::fetch(additionalNameText);
    return Texts::fetch(name);
}

} // namespace

// Ammunition is named after its calibre followed by the variation of the load, and by the
// variation alone if the calibre is not found. The other kinds carry their own name and an
// optional addition.
std::string Item::name() const {
    CatalogueRow row = itemData();
    if (row.ammo) {
        const CaliberData* caliber = WeaponsData::Calibers[row.ammo->type];
        std::string variation = Texts::fetch(row.ammo->variation);
        return caliber ? Texts::fetch(caliber->name) + " " + variation : variation;
    }
    if (row.goods) return composedName(row.goods->name, row.goods->additionalNameText);
    if (row.weapon) return composedName(row.weapon->name, row.weapon->additionalNameText);
    if (row.attachment) return composedName(row.attachment->name, row.attachment->additionalNameText);
    if (row.armor) return composedName(row.armor->name, row.armor->additionalNameText);
    return "";
}

double Item::weightPerUnit() const {
    CatalogueRow row = itemData();
    if (row.ammo) {
        // What is carried is the projectile and its case; the row's own weight is the
        // economy's figure.
        const CaliberData* caliber = WeaponsData::Calibers[row.ammo->type];
        // Each part counts as 0 when it is not set. A projectile of 8 g with a case and propellant
        // of 4 g gives 12 g, returned as 0.012 after the division by 1000.
        double grams = orZero(row.ammo->projectileMass) + (caliber ? orZero(caliber->caseAndPropellantWeight) : 0);
        return grams / 1000;
    }
    return orZero(row.weight());
}

// Maps a stack to a filter number: 0 to 3 come from the category alone, 4 to 9 split the goods. A
// category outside the five has no filter, which differs from 9, the number for goods that match
// none of the tests.
std::optional<int> Item::filterCategory() const {
    switch (category()) {
    case ItemCategory::weapon: return 0;
    case ItemCategory::ammo: return 1;
    case ItemCategory::attachment: return 2;
    case ItemCategory::armor: return 3;
    case ItemCategory::goods: break;
    default: return std::nullopt;
    }
    const GoodsType* g = itemData().goods;
    if (!g) return 9;
    // The first match wins, so goods flagged both as food and as liquid land in 4, not 7.
    // Reordering these tests moves such goods to another filter.
    if (g->food) return 4;
    if (g->device) return 5;
    if (g->firstAidKit) return 6;
    if (g->liquid) return 7;
    if (g->liquidsContainer) return 8;
    return 9;
}

std::string Item::description() const {
    int id = itemData().description();
    return id > 0 ? Texts::fetch(id) : "";
}

// amount depends on this to choose between tenths and whole pieces. A stack that is not goods
// counts as indivisible.
bool Item::divisible() const {
    const GoodsType* g = rowOf(type).goods;
    return g && g->divisible;
}

bool Item::shotgunAmmo() const {
    const AmmoData* ammo = itemData().ammo;
    if (!ammo) return false;
    const CaliberData* caliber = WeaponsData::Calibers[ammo->type];
    return caliber && caliber->shotgun;
}

double Item::bulletDiameter() const {
    const AmmoData* ammo = itemData().ammo;
    if (!ammo) return catalogueUnset;
    const CaliberData* caliber = WeaponsData::Calibers[ammo->type];
    if (!caliber) return catalogueUnset;
    // For a shotgun calibre the diameter belongs to the load, since shot sizes differ within one
    // calibre; otherwise all loads of a calibre share its figure.
    return caliber->shotgun ? ammo->bulletDiameter : caliber->bulletDiameter;
}

double Item::SD() const {
    const AmmoData* ammo = itemData().ammo;
    if (!ammo) return catalogueUnset;
    double d = bulletDiameter();
    // The diameter enters squared: a mass of 8 with a diameter of 9 gives 8 * 1.422 / 81, about
    // 0.14. If bulletDiameter or the mass is NaN, the result is NaN as well and passes on into BC
    // and velocityLoss.
    return ammo->projectileMass * 1.422 / (d * d);
}

double Item::BC() const {
    const AmmoData* ammo = itemData().ammo;
    if (!ammo) return catalogueUnset;
    return ammo->FF * SD();
}

double Item::velocityLoss() const {
    if (!itemData().ammo) return catalogueUnset;
    // Falls as BC grows: a BC of 0.2 gives (1 / 5 - 0.02) / 100 = 0.0018. The result reaches 0 at
    // a BC of 2 and is negative beyond that.
    return (1 / (25 * BC()) - 0.02) / 100;
}

// Needs no check by the caller: a stack that is not a weapon or a mode outside the list gives an
// empty name. A burst of 3 appends " x3", while a burst of 0 adds nothing.
std::string Item::getWeaponModeName(int mode) const {
    const WeaponType* kind = weaponType();
    if (!kind || mode < 0 || mode >= static_cast<int>(kind->modes.size())) return "";
    const WeaponMode& m = kind->modes[mode];
    std::string text = Texts::fetch(m.name);
    if (m.burst > 0) text += " x" + number(m.burst);
    return text;
}

const std::vector<ItemAmount>& Item::consumption() const {
    const GoodsType* g = itemData().goods;
    return g ? g->consumption : noItems;
}

const std::vector<ItemAmount>& Item::production() const {
    const GoodsType* g = itemData().goods;
    return g ? g->production : noItems;
}

// The comparison with 0 also fails for NaN, so an unset or negative figure is returned as 0 and
// callers can add the result up directly.
double Item::electricityProduction() const {
    const GoodsType* g = itemData().goods;
    return g && g->electricityProduction > 0 ? g->electricityProduction : 0;
}

double Item::electricityConsumption() const {
    const GoodsType* g = itemData().goods;
    return g && g->electricityConsumption > 0 ? g->electricityConsumption : 0;
}

namespace {

// One value per skill, matched by position with improvementKeys and improvementTexts. A skill
// added or moved must change in all three places, and in the loops that count to 5.
struct Improvements {
    double values[5];
};

// The five skill improvements of a goods or weapons row, in the order the panel shows them.
std::optional<Improvements> improvementsOf(const CatalogueRow& row) {
    if (row.goods)
        return Improvements{{row.goods->doctorImprove, row.goods->veterinaryImprove, row.goods->mechanicImprove,
                             row.goods->huntingImprove, row.goods->collectingImprove}};
    if (row.weapon)
        return Improvements{{row.weapon->doctorImprove, row.weapon->veterinaryImprove, row.weapon->mechanicImprove,
                             row.weapon->huntingImprove, row.weapon->collectingImprove}};
    return std::nullopt;
}

constexpr const char* improvementKeys[5] = {"doctorImprove", "veterinaryImprove", "mechanicImprove", "huntingImprove",
                                            "collectingImprove"};
constexpr int improvementTexts[5] = {932, 933, 934, 935, 936};

double batteriesOf(const CatalogueRow& row) {
    if (row.goods) return row.goods->batteries;
    if (row.weapon) return row.weapon->batteries;
    if (row.ammo) return row.ammo->batteries;
    if (row.attachment) return row.attachment->batteries;
    if (row.armor) return row.armor->batteries;
    return catalogueUnset;
}

// The name of a listed item type's row, as a device's consumption and production lines show it.
std::string listedName(int type) {
    // Goods show their bare name here, without the addition that Item::name would append after a
    // dash. Other kinds go through a temporary stack, since their names are put together there.
    const GoodsType* g = Item::getDataFromType(type).goods;
    return rt::toUpper(g ? Texts::fetch(g->name) : Item(type, 1).name());
}

// Estimated wound damage of one shot, from the load's energy (grams and m/s).
double estimatedDamage(const AmmoData& ammo, const CaliberData* caliber, double diameter) {
    // Works out the energy first: 8 g at a muzzle velocity of 400 counts as 280 m/s, and 8 * 280 *
    // 280 / 2000 gives about 314 J; the 2000 joins the half of the formula with the step from
    // grams to kilograms. Arrows use a fixed 50 m/s in place of the load's velocity.
    double m = ammo.projectileMass;
    double v = caliber && caliber->arrow ? 50 : 0.7 * ammo.muzzleVelocity;
    double e = m * v * v / 2000;
    // The first factor is an S-curve that damps weak shots: it is 0.5 at 100 J and about 0.998 at
    // 314 J. The eighth root lets damage grow slowly with energy, and the bracket moves between
    // 0.5 and about 0.68, with its peak at 2000 J. Diameter and softTargetDamage scale the result
    // in proportion.
    double d = (1 - 1 / (1 + std::exp(0.03 * e - 3))) * std::pow(e, 1.0 / 8) *
               (0.5 + (e / 2000) * std::exp(-e / 2000) / 2) * diameter * ammo.softTargetDamage * 2;
    // The formula covers one projectile, so a load of several multiplies it. An unset count fails
    // the comparison and leaves the figure for one.
    if (ammo.pallets > 0) d *= ammo.pallets;
    return d;
}

// The text of a weapon kind in an attachment's list; 0 for a kind the list does not show.
int attachmentKindText(const std::string& skill) {
    static const std::pair<const char*, int> kinds[] = {{"rifle", 973},          {"crossbow", 971},    {"pistol", 972},
                                                        {"machinegun", 974},     {"smg", 975},         {"shotgun", 986},
                                                        {"rocketLauncher", 976}, {"flamethrower", 977}};
    for (const auto& [name, id] : kinds)
        if (skill == name) return id;
    return 0;
}

} // namespace

// True for a sight amplifier or a goods or weapons row that raises at least one skill. An
// improvement of 0 or below does not make a tool, although the information panel lists it once it
// is set.
bool Item::tool() const {
    CatalogueRow row = itemData();
    if (row.goods && row.goods->sightAmplifier) return true;
    auto improvements = improvementsOf(row);
    if (!improvements) return false;
    for (double v : improvements->values)
        if (v > 0) return true;
    return false;
}

// Builds the panel's rows from top to bottom: name, type and weight first, then the figures of the
// one catalogue row that is set, then improvements, batteries and description. With flag set, a
// device's lines show the figures for one unit only; without it, they put the figure for the units
// in use in front.
std::vector<InfoPair> Item::getInfoPairs(bool flag) const {
    std::vector<InfoPair> pairs;
    pairs.push_back({rt::toUpper(name()), "", "name"});
    // Holds the second place for the type, which typeRow overwrites later by index. Nothing may be
    // inserted before it; it stays blank if no branch names a type.
    pairs.push_back({"", "", "blank"});
    pairs.push_back({label(996) + ": " + number(rounded3(weightPerUnit())), "", "weight"});
    auto typeRow = [&](const std::string& text) { pairs[1] = {text, "", "type"}; };
    auto add = [&](const std::string& name, const std::string& value, const std::string& key) {
        pairs.push_back({name, value, key});
    };

    CatalogueRow row = itemData();

    if (const GoodsType* g = row.goods) {
        // The goods tests are not exclusive, so one row can add lines from several of them. The
        // type row then shows the last one that set it.
        if (g->firstAidKit) {
            typeRow(label(197));
            add(label(1018), number(g->heal), "firtAidHeal");
        }
        if (g->food) {
            typeRow(label(15));
            add(label(1196), number(rounded(g->calories / 10)), "energy");
            add(label(1247), number(rounded(g->waterPercentage * 100)) + "%", "waterPercentage");
            // Only positive values need a sign added: 3 shows as "+3", while 0 stays bare and a
            // negative number brings its own minus.
            std::string taste = g->taste > 0 ? "+" : "";
            taste += number(g->taste);
            add(label(3769), taste, "taste");
        }
        if (g->liquidsContainer) {
            typeRow(label(1198));
            add(label(1219), number(rounded3(g->volume)) + Texts::fetch(11), "volume");
        }
        if (g->device) {
            // One part per direction: the listed goods, then the electricity.
            auto part = [&](const std::vector<ItemAmount>& list, double electricity, int title,
                            const std::string& prefix) {
                add(label(title), "", prefix + "Title");
                if (!flag) {
                    std::string part2 = "(";
                    part2 += label(1240);
                    part2 += ")";
                    add(part2, "", prefix + "TitlePart2");
                }
                for (std::size_t i = 0; i < list.size(); ++i) {
                    double a = list[i].amount;
                    // With 3 units in use and 0.25 per unit, the line reads "0.75/0.25", or just
                    // "0.25" when flag is set.
                    std::string value =
                        flag ? number(rounded3(a)) : number(rounded3(a * inUse)) + "/" + number(rounded3(a));
                    add(listedName(list[i].item), value, prefix + "Item" + std::to_string(i));
                }
                if (electricity > 0) {
                    std::string value = flag ? "" : number(electricity * inUse) + "/";
                    add(label(19), value + number(electricity) + Texts::fetch(940), prefix + "ItemElectricity");
                }
            };
            if (!g->consumption.empty() || g->electricityConsumption > 0)
                part(g->consumption, g->electricityConsumption, 1242, "consumption");
            if (!g->production.empty() || g->electricityProduction > 0) {
                // Set only for devices that produce something; one that merely consumes keeps the
                // type row it already had.
                typeRow(label(1199));
                part(g->production, g->electricityProduction, 1241, "production");
            }
        }
        if (g->sightAmplifier) add(label(937), number(rounded(g->amplification * 100)) + " %", "volume");
    }

    if (const WeaponData* w = row.weapon) {
        // If the weapon's type is not found, the whole block is skipped, the type row included,
        // because its lines depend on the kind's category and modes.
        const WeaponType* kind = WeaponsData::WeaponTypes[w->type];
        if (kind) {
            typeRow(label(kind->name));
            int c = kind->category;
            // The range test relies on the numeric order of the weapon categories: one placed
            // between firearm and flamethrower gets these ammunition lines as well.
            if (c >= WeaponCategory::firearm && c <= WeaponCategory::flamethrower) {
                const CaliberData* caliber = WeaponsData::Calibers[w->ammo];
                add(label(298), caliber ? label(caliber->name) : "", "ammo");
                add(label(299), number(w->ammoCapacity), "ammoCapacity");
                add(label(300), number(w->accuracy), "accuracy");
            }
            // The stored figure is a relative change shown as a percentage: -0.1 gives 90, and an
            // unset change counts as 0 and gives 100.
            if (c == WeaponCategory::firearm)
                add(label(301), number(rounded((orZero(w->muzzleVelocityChange) + 1) * 100)), "muzzleVwlocity");
            if (c == WeaponCategory::launcher) add(label(302), number(w->arrowSpeed), "projectileSpeed");
            if (c == WeaponCategory::melee) {
                add(label(303), number(w->baseDamage), "damage");
                add(label(304), number(w->armorNeutralization), "armorNeutralization");
                add(label(305), number(rounded(w->openWoundCoeficient * 1000)), "openWoundInfliction");
            }
            if (c == WeaponCategory::thrown) {
                add(label(306), number(w->explosiveness), "explosiveness");
                add(label(307), number(w->antiPersonnel), "antiPersonnel");
            }
            add(label(1005) + ":", "", "modesTitle");
            for (std::size_t m = 0; m < kind->modes.size(); ++m)
                add(rt::toUpper(getWeaponModeName(static_cast<int>(m))), number(kind->modes[m].AP) + " " + label(1095),
                    "mode" + std::to_string(m));
            if (kind->reloadAP > 0) add(label(195), number(kind->reloadAP) + " " + label(1095), "reload");
        }
    }

    if (const AmmoData* a = row.ammo) {
        const CaliberData* caliber = WeaponsData::Calibers[a->type];
        typeRow(label(298));
        // The estimate rests on the energy of a projectile, so flamethrower and explosive loads go
        // without it.
        if (!a->flamethrower && !a->explosive)
            add(label(1012), number(rounded(estimatedDamage(*a, caliber, bulletDiameter()))), "approximateDamage");
        if (a->explosiveness > 0) add(label(306), number(a->explosiveness), "explosiveness");
        if (a->antiPersonnel > 0) add(label(307), number(a->antiPersonnel), "antiPersonnel");
        if (a->projectileMass > 0) add(label(1006), number(a->projectileMass), "projectileMass");
        if (a->muzzleVelocity > 0) add(label(301), number(a->muzzleVelocity), "muzzleVelocity");
        // Tested for being set and not for being above 0, so a value of 0 is shown here, unlike
        // the mass and velocity lines above.
        if (!std::isnan(a->armorPiercing)) add(label(1007), number(a->armorPiercing), "armorPiercing");
        if (!std::isnan(a->softTargetDamage)) add(label(1008), number(a->softTargetDamage), "softTargetDamage");
        if (a->FF > 0) add(label(1011), number(a->FF), "FF");
        if (!std::isnan(a->pallets)) add(label(1009), number(a->pallets), "pallets");
        // The load's own diameter takes precedence; the calibre's appears only in its absence,
        // under a different label and key.
        if (!std::isnan(a->bulletDiameter)) add(label(1010), number(a->bulletDiameter), "palletDiamater");
        else if (caliber && !std::isnan(caliber->bulletDiameter))
            add(label(1013), number(caliber->bulletDiameter), "bulletDiameter");
    }

    if (const AttachmentData* a = row.attachment) {
        typeRow(label(1072));
        // A separator follows every listed kind but the last, even one without a text.
        std::string kinds;
        for (std::size_t i = 0; i < a->applicable.size(); ++i) {
            if (int id = attachmentKindText(a->applicable[i])) kinds += label(id);
            if (i + 1 < a->applicable.size()) kinds += ", ";
        }
        add(label(1001), kinds, "valid");
        if (!std::isnan(a->affectAccuracy)) add(label(1016), number(a->affectAccuracy), "affectAccuracy");
        // The sign is turned round for display, so a stored 2 shows as -2. Subtracting from 0 also
        // keeps a stored 0 from becoming a negative zero.
        if (!std::isnan(a->affectAP)) add(label(1017), number(0 - a->affectAP), "affectAP");
    }

    if (const ArmorType* a = row.armor) {
        // A type other than 1 or 2 leaves the type row blank.
        if (a->type == 1) typeRow(label(1002));
        if (a->type == 2) typeRow(label(1003));
        add(label(1004), number(a->armor), "physicalProtection");
        add(label(1014), number(a->fireResistance), "fireProtection");
        add(label(1015), number(a->explosionResistance), "explosionProtection");
    }

    if (auto improvements = improvementsOf(row)) {
        bool any = false;
        for (double v : improvements->values) any = any || !std::isnan(v);
        // The title appears only if at least one of the five values is set, so it never stands
        // without lines below it. An improvement of 0.15 is shown as 15.
        if (any) {
            add(label(4241) + ":", "", "improveTitle");
            for (int i = 0; i < 5; ++i)
                if (!std::isnan(improvements->values[i]))
                    add(label(improvementTexts[i]), number(rounded(improvements->values[i] * 100)), improvementKeys[i]);
        }
    }

    double batteries = batteriesOf(row);
    if (batteries > 0) add(label(6823), number(batteries), "batteries");
    // The description comes last and is the one line marked multiline; its text stands in the name
    // with an empty value.
    if (row.description() > 0) pairs.push_back({description(), "", "description", true});
    return pairs;
}

// --- icon ----------------------------------------------------------------------------

namespace {

// Side of the square on which the icons are laid out; silhouette centres its symbol on half of it,
// 125.
constexpr double iconSize = 250;
constexpr unsigned ammoLabelColour = 0x282420;
const char* const noArtText = "This temporary version of the game does not contain graphics for this item";

std::shared_ptr<rt::Bitmap> smoothBitmap(const std::string& name) {
    return std::make_shared<rt::Bitmap>(rt::Library::shared().pictureOrFallback(name), true);
}

bool inRows(int row, std::initializer_list<int> rows) {
    for (int r : rows)
        if (r == row) return true;
    return false;
}

// The animal (or person) a goods row comes from, as a symbol name; "" for none.
std::string sourceSymbol(int row) {
    // Covers each row in the two lists of goodsPicture that call silhouette. A row added to one of
    // those lists needs a case here too, or the empty name is passed on as a symbol name.
    switch (row) {
    case 16:
    case 17: return "IndustrySymbolLizardBreeding";
    case 18:
    case 19: return "IndustrySymbolSnakeBreeding";
    case 20: return "IndustrySymbolJerboaBreeding";
    case 21:
    case 22: return "filtericonanimals";
    case 28:
    case 29:
    case 51: return "IndustrySymbolGoatBreeding";
    case 30:
    case 31:
    case 52: return "IndustrySymbolSheepBreeding";
    case 33:
    case 34:
    case 53: return "IndustrySymbolCattleBreeding";
    case 56:
    case 57: return "filtericonhorse";
    case 58:
    case 59: return "filtericoncamel";
    case 82: return "filtericonperson";
    default: return "";
    }
}

// A symbol flattened to one colour, centred on the icon square.
rt::ContainerPtr silhouette(const std::string& name, unsigned rgb, double alpha) {
    auto symbol = List::librarySymbol(name);
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix. The two families of symbols get different scales.
    const double scale = name.rfind("IndustrySymbol", 0) == 0 ? 0.7 : 1.75;
    symbol->scaleX = symbol->scaleY = scale;
    // The bounds are taken in the symbol's own space, before scaling, so the offsets below
    // multiply by the scale. Bounds from 0 to 100 at a scale of 0.7 give 125 - 50 * 0.7 = 90;
    // including b.x keeps symbols centred whose origin is not their corner.
    const rt::Rect b = symbol->getBounds(symbol.get());
    symbol->x = iconSize / 2 - (b.x + b.width / 2) * scale;
    symbol->y = iconSize / 2 - (b.y + b.height / 2) * scale;
    symbol->colorTransform.setColor(rgb);
    symbol->alpha = alpha;
    return symbol;
}

// A battery over the lower left corner, with its terminal on the right; a charged one
// has its middle filled.
rt::ShapePtr battery(bool charged) {
    auto s = std::make_shared<rt::Shape>();
    auto& g = s->graphics;
    const unsigned colour = charged ? 0x4D3DFF : 0xB00000;
    g.lineStyle(0, colour);
    g.drawRect(14, 194, 70, 38);
    g.drawRect(84, 205, 7, 16);
    if (charged) {
        // Switches the outline off so that the fill has no border. The filled area lies 6 inside
        // the body on each side: 14 + 6 = 20 and 70 - 12 = 58.
        g.lineStyle();
        g.beginFill(colour);
        g.drawRect(20, 200, 58, 26);
        g.endFill();
    }
    return s;
}

std::shared_ptr<EngineText> bigName(const std::string& name, double y) {
    return std::make_shared<EngineText>(rt::toUpper(name), 0xFFFFFF, 30, "center", 10, y, 230,
                                        std::numeric_limits<double>::quiet_NaN(), true, true, "", "bold");
}

void goodsPicture(rt::Container& icon, const Item& stack, const GoodsType& row) {
    rt::Library& library = rt::Library::shared();
    const int r = stack.subCategory();
    const std::string number = std::to_string(r);
    // A drawing borrowed from another row comes first, except for row 17, which is put together
    // from a silhouette and a picture below even if its row names a source.
    if (row.pictureFrom > 0 && r != 17) {
        icon.addChild(smoothBitmap("itemIcon" + std::to_string(row.pictureFrom) + ".png"));
    } else if (inRows(r, {16, 17, 18, 19, 20, 21, 28, 30, 33, 51, 52, 53, 57, 59, 82})) {
        // Added before the product's picture, so the pale silhouette lies behind it. The milk
        // branch below adds its dark silhouette second, and there it lies on top.
        icon.addChild(silhouette(sourceSymbol(r), 0xFFFFFF, 0.5));
        if (r == 17 || r == 19) icon.addChild(smoothBitmap("itemIcon17.png"));
        else if (r >= 51 && r <= 53) icon.addChild(smoothBitmap("itemIcon51.png"));
        else icon.addChild(smoothBitmap("meat.png"));
    } else if (inRows(r, {22, 29, 31, 34, 56, 58})) {
        icon.addChild(smoothBitmap("milk.png"));
        icon.addChild(silhouette(sourceSymbol(r), 0x140F00, 0.9));
    } else if (r == 106 || r == 107) {
        icon.addChild(smoothBitmap("itemIcon106.png"));
        icon.addChild(battery(r == 107));
    } else if (library.hasPicture("itemIcon" + number + ".png")) {
        // Asks whether the picture exists before loading it, because smoothBitmap would quietly
        // return a fallback and the branch with the name and notice would not be reached.
        icon.addChild(smoothBitmap("itemIcon" + number + ".png"));
    } else {
        icon.addChild(bigName(stack.name(), 30));
        icon.addChild(std::make_shared<EngineText>(noArtText, 0xFFFFFF, 16, "center", 15, 140, 220,
                                                   std::numeric_limits<double>::quiet_NaN(), true, true));
    }
}

void ammoPicture(rt::Container& icon, const AmmoData& row) {
    const CaliberData* caliber = WeaponsData::Calibers[row.type];
    const std::string caliberName = caliber ? rt::toUpper(Texts::fetch(caliber->name, 0, 10)) : "";
    icon.addChild(std::make_shared<EngineText>(caliberName, ammoLabelColour, 40, "center", 0, 4, iconSize,
                                               std::numeric_limits<double>::quiet_NaN(), false, false, "", "bold"));
    // The drawing is chosen by calibre, so loads of one calibre look alike and the variation text
    // added below tells them apart.
    icon.addChild(smoothBitmap("ammoIcon" + std::to_string(row.type) + ".png"));
    icon.addChild(std::make_shared<EngineText>(rt::toUpper(Texts::fetch(row.variation, 0, 5)), ammoLabelColour, 40,
                                               "left", 10, 190, std::numeric_limits<double>::quiet_NaN(),
                                               std::numeric_limits<double>::quiet_NaN(), false, false, "", "bold"));
}

void armorPicture(rt::Container& icon, int r, const ArmorType& row) {
    // 0 means the armour has a drawing of its own, as 7 and 14 do. Otherwise this is the number of
    // the drawing a group shares, so armour 12 uses armorIcon10.png.
    int shared = 0;
    if ((r >= 1 && r <= 6) || r == 8 || r == 9) shared = 1;
    else if (r >= 10 && r <= 13) shared = 10;
    else if (r >= 15 && r <= 18) shared = 15;
    else if (r >= 19 && r <= 21) shared = 19;
    if (shared == 0) {
        icon.addChild(smoothBitmap("armorIcon" + std::to_string(r) + ".png"));
        return;
    }
    // One drawing serves several armours; each gets its own colour. A tint is made once per
    // drawing and colour: pages that list many stacks rebuild their cards on every change.
    auto base = rt::Library::shared().pictureOrFallback("armorIcon" + std::to_string(shared) + ".png");
    using Key = std::tuple<const rt::BitmapData*, double, double, double, double>;
    static std::map<Key, std::pair<std::shared_ptr<rt::BitmapData>, std::shared_ptr<rt::BitmapData>>> tints;
    const Key key{base.get(), row.color.r, row.color.g, row.color.b, row.color.bc};
    // Creates an empty pair for a new key, whose null pointers make the test below fail to match
    // and the tint get made. The names refer to the map's own entry, so assigning to them fills
    // the cache.
    auto& [drawing, tinted] = tints[key];
    if (drawing != base || !tinted) {
        drawing = base; // held, so its address is never reused by another drawing
        tinted = Item::tintArmorIcon(*base, row.color);
    }
    // Icons with the same drawing and colour share this tinted data, so it must not be drawn on
    // afterwards; just the Bitmap around it is new.
    icon.addChild(std::make_shared<rt::Bitmap>(tinted, true));
}

} // namespace

// Gives one factor per channel: 200 at a brightness of 1 becomes 200 / 700 + 0.1, about 0.386. The
// added 0.1 keeps a black tint from wiping out the drawing.
std::array<double, 3> Item::armorTint(const ColorRecord& c) {
    return {c.r * c.bc / 700 + 0.1, c.g * c.bc / 700 + 0.1, c.b * c.bc / 700 + 0.1};
}

std::shared_ptr<rt::BitmapData> Item::tintArmorIcon(const rt::BitmapData& icon, const ColorRecord& color) {
    const auto [kr, kg, kb] = armorTint(color);
    // Each output channel is its factor times the sum of red, green and blue, so the drawing's own
    // hue is lost and its light and shade remain. A grey of 100 with a factor of 0.386 gives about
    // 116. The last row passes alpha through unchanged.
    rt::ColorMatrixFilter tint({kr, kr, kr, 0, 0, kg, kg, kg, 0, 0, kb, kb, kb, 0, 0, 0, 0, 0, 1, 0});
    // Drawn into a new transparent bitmap, so the library's drawing stays as it was and can be
    // tinted again in another colour.
    auto out = std::make_shared<rt::BitmapData>(icon.width(), icon.height(), true, 0);
    out->applyFilter(icon, icon.rect(), {0, 0}, tint);
    return out;
}

// Puts a new container together on each call, so a caller may place or scale its icon without
// affecting another one.
std::shared_ptr<rt::DisplayObject> Item::picture() const {
    auto icon = std::make_shared<rt::Container>();
    const CatalogueRow row = itemData();
    const int r = subCategory();
    if (row.goods) goodsPicture(*icon, *this, *row.goods);
    else if (row.weapon) {
        // Weapons may borrow the drawing of another row; without a number above 0 the weapon's own
        // subcategory names the file.
        const int drawing = row.weapon->pictureFrom > 0 ? row.weapon->pictureFrom : r;
        icon->addChild(smoothBitmap("weaponIcon" + std::to_string(drawing) + ".png"));
    } else if (row.ammo) ammoPicture(*icon, *row.ammo);
    else if (row.attachment) icon->addChild(smoothBitmap("attachmentIcon" + std::to_string(r) + ".png"));
    else if (row.armor) armorPicture(*icon, r, *row.armor);
    else icon->addChild(bigName(name(), 100));
    return icon;
}

} // namespace q2
