/*
 * Fills the catalogue's shared tables from nine JSON files and then checks that their rows agree.
 * Schemas describe the fields of the larger row types, the parse functions turn one JSON value
 * into a row, and loadTable applies such a function to a whole file. load empties the tables
 * first, reads the files and runs check last, because its cross-references need the tables
 * complete. Problems are collected as text, so one run can report many. ensureLoaded loads on
 * demand and passes the problems to refuseIfDamaged.
 */
#include "Data/CatalogueLoader.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "Data/Catalogue.h"
#include "Data/ContentRows.h"
#include "platform/core/Paths.h"

namespace q2 {

namespace {

using json = nlohmann::json;

namespace r = rows;

// The highest row number of a catalogue table, and so of an index into one.
constexpr int maxRow = CatalogueTable<int>::maxIndex;

// These are the names that Catalogue::weaponSkill can return, and an attachment's applicable list
// is read against them. A skill added there has to be added here as well.
const std::set<std::string>& weaponSkillNames() {
    static const std::set<std::string> names{"unarmed",  "knives",         "clubs",        "chopping", "swords",
                                             "crossbow", "rocketLauncher", "pistol",       "rifle",    "machinegun",
                                             "smg",      "shotgun",        "flamethrower", "throw"};
    return names;
}

const RowSchema<GoodsType>& goodsFields() {
    using G = GoodsType;
    // The schema judges fields one at a time. Rules that join fields, such as a food needing
    // calories, or that reach into other tables, such as pictureFrom naming an existing row, are
    // left to check.
    static const RowSchema<G> fields{
        r::whole("name", &G::name, 1).required(),
        r::oneOf("unit", &G::unit, {"L", "Kg", "g", "m²", "m2", ""},
                 "one of \"L\", \"Kg\", \"g\", \"m²\", \"m2\", \"\"")
            .required(),
        r::number("weight", &G::weight).required(),
        r::flag("divisible", &G::divisible).required(),
        r::number("price", &G::price).required(),
        r::whole("additionalNameText", &G::additionalNameText, 1),
        r::whole("description", &G::description, 1),
        r::whole("pictureFrom", &G::pictureFrom, 1, maxRow),
        r::flag("food", &G::food),
        r::whole("taste", &G::taste),
        r::number("calories", &G::calories),
        r::number("waterPercentage", &G::waterPercentage),
        r::flag("milk", &G::milk),
        r::flag("liquid", &G::liquid),
        r::flag("market", &G::market),
        r::flag("liquidsContainer", &G::liquidsContainer),
        r::number("volume", &G::volume),
        r::flag("device", &G::device),
        r::itemAmounts("consumption", &G::consumption),
        r::itemAmounts("production", &G::production),
        r::number("electricityConsumption", &G::electricityConsumption),
        r::number("electricityProduction", &G::electricityProduction),
        r::whole("batteryCharge", &G::batteryCharge),
        r::whole("batteries", &G::batteries),
        r::flag("firstAidKit", &G::firstAidKit),
        r::whole("heal", &G::heal),
        r::number("doctorImprove", &G::doctorImprove),
        r::number("veterinaryImprove", &G::veterinaryImprove),
        r::number("mechanicImprove", &G::mechanicImprove),
        r::number("huntingImprove", &G::huntingImprove),
        r::number("collectingImprove", &G::collectingImprove),
        r::flag("sightAmplifier", &G::sightAmplifier),
        r::number("amplification", &G::amplification),
        r::flag("book", &G::book),
        r::custom<G>("texts", "a list of {\"text\": id, \"align\": \"center\" or \"left\"}",
                     [](G& row, const json& v) {
                         if (!v.is_array()) return false;
                         // Pages are gathered in a local list and moved into the row at the end,
                         // so a bad page leaves the row's texts untouched.
                         std::vector<BookPage> pages;
                         for (const auto& e : v) {
                             // Two entries with both names present leave no room for an unknown
                             // key.
                             if (!e.is_object() || e.size() != 2 || !e.contains("text") || !e.contains("align"))
                                 return false;
                             BookPage p;
                             if (!r::wholeValue(e["text"], 1, int(r::wholeLimit), p.text) || !e["align"].is_string())
                                 return false;
                             p.align = e["align"].get<std::string>();
                             if (p.align != "center" && p.align != "left") return false;
                             pages.push_back(p);
                         }
                         row.texts = std::move(pages);
                         return true;
                     }),
        r::flag("map", &G::map),
        r::wholeList("towns", &G::towns, 0, int(r::wholeLimit)),
        r::flag("upperBodyClothing", &G::upperBodyClothing),
        r::flag("lowerBodyClothing", &G::lowerBodyClothing),
        r::flag("shoes", &G::shoes),
    };
    return fields;
}

const RowSchema<ArmorType>& armorFields() {
    using A = ArmorType;
    static const RowSchema<A> fields{
        r::whole("name", &A::name, 1).required(),
        r::whole("additionalNameText", &A::additionalNameText, 1),
        r::whole("description", &A::description, 1),
        r::wholeOneOf("type", &A::type, {1, 2}, "1 (body) or 2 (head)").required(),
        r::whole("armor", &A::armor).required(),
        r::whole("explosionResistance", &A::explosionResistance).required(),
        r::whole("fireResistance", &A::fireResistance).required(),
        r::custom<A>("color", "{\"r\", \"g\", \"b\", \"bc\"} with channels 0 to 255 and bc 0 or more",
                     [](A& row, const json& v) {
                         // Four entries with all four names present rule out any other key. The
                         // limit of 255 holds for r, g and b; bc is the entry at i = 3 and gets
                         // anyNumber as its limit. An r of 256 is therefore refused, while the
                         // same value for bc is not held to 255.
                         if (!v.is_object() || v.size() != 4) return false;
                         double c[4];
                         const char* keys[4] = {"r", "g", "b", "bc"};
                         for (int i = 0; i < 4; ++i)
                             if (!v.contains(keys[i]) ||
                                 !r::numberValue(v[keys[i]], 0, i < 3 ? 255 : r::anyNumber, c[i]))
                                 return false;
                         row.color = ColorRecord(c[0], c[1], c[2], c[3]);
                         return true;
                     })
            .required(),
        r::number("price", &A::price).required(),
        r::number("weight", &A::weight).required(),
        r::whole("batteries", &A::batteries),
        r::flag("upperBodyClothing", &A::upperBodyClothing),
        r::flag("hat", &A::hat),
        r::custom<A>("changeBody", "a sprite type or a list of two",
                     [](A& row, const json& v) {
                         // Both spellings end in one list, so its length tells them apart: 5 gives
                         // {5} and [5, 6] gives {5, 6}. A list of one, [5], is refused.
                         std::vector<int> types;
                         int i;
                         if (v.is_array()) {
                             if (v.size() != 2) return false;
                             for (const auto& e : v) {
                                 if (!r::wholeValue(e, 0, int(r::wholeLimit), i)) return false;
                                 types.push_back(i);
                             }
                         } else {
                             if (!r::wholeValue(v, 0, int(r::wholeLimit), i)) return false;
                             types.push_back(i);
                         }
                         row.changeBody = std::move(types);
                         return true;
                     }),
        r::whole("changeHead", &A::changeHead),
        r::whole("changeTopArm", &A::changeTopArm),
        r::whole("changeForearm", &A::changeForearm),
        r::whole("changeBackHair", &A::changeBackHair),
        r::whole("changeBeard", &A::changeBeard),
        r::whole("changeLegs", &A::changeLegs),
        r::whole("changeShoulderPlates", &A::changeShoulderPlates),
        r::flag("preserveBodyColor", &A::preserveBodyColor),
        r::flag("preserveLegsColor", &A::preserveLegsColor),
        r::flag("preserveTopArmColor", &A::preserveTopArmColor),
        r::flag("preserveForearmColor", &A::preserveForearmColor),
        r::flag("preserveShoulderPlatesColor", &A::preserveShoulderPlatesColor),
    };
    return fields;
}

// Used twice for a weapon kind: parseWeaponType runs it for the error text, and the "modes" field
// runs it to fill the row.
const RowSchema<WeaponMode>& modeFields() {
    using M = WeaponMode;
    static const RowSchema<M> fields{
        r::whole("name", &M::name, 1).required(),
        r::number("AP", &M::AP).required(),
        r::number("hitProbability", &M::hitProbability),
        r::number("damageMultiplier", &M::damageMultiplier),
        r::number("accuracy", &M::accuracy),
        r::flag("aimed", &M::aimed),
        r::flag("headShot", &M::headShot),
        r::whole("burst", &M::burst),
        r::whole("parallelShots", &M::parallelShots),
    };
    return fields;
}

const RowSchema<WeaponType>& weaponTypeFields() {
    using K = WeaponType;
    static const RowSchema<K> fields{
        r::whole("name", &K::name, 1).required(),
        r::custom<K>("modes", "a list of fire modes",
                     [](K& row, const json& v) {
                         // An empty list is refused, so a weapon kind that parses has at least one
                         // mode.
                         if (!v.is_array() || v.empty()) return false;
                         std::vector<WeaponMode> modes;
                         for (const auto& e : v) {
                             // This reader can only answer true or false, so the text is dropped.
                             // parseWeaponType has already run the same schema over the modes and
                             // reported the one that failed.
                             std::string ignored;
                             auto m = readRow(e, modeFields(), ignored);
                             if (!m) return false;
                             modes.push_back(*m);
                         }
                         row.modes = std::move(modes);
                         return true;
                     })
            .required(),
        r::wholeOneOf("category", &K::category, {0, 1, 2, 3, 4, 5}, "0 to 5").required(),
        r::whole("subCategory", &K::subCategory, 1, maxRow),
        r::number("reloadAP", &K::reloadAP),
    };
    return fields;
}

const RowSchema<WeaponData>& weaponFields() {
    using W = WeaponData;
    // Row 0 is allowed for type and animatedWeapon, while pictureFrom, ammo and bigGunBackpack
    // start at 1. Fields that matter to some kinds only, such as arrowSpeed or delay, are optional
    // here; check demands them once the weapon's kind is known.
    static const RowSchema<W> fields{
        r::whole("name", &W::name, 1).required(),
        r::whole("additionalNameText", &W::additionalNameText, 1),
        r::whole("description", &W::description, 1),
        r::whole("pictureFrom", &W::pictureFrom, 1, maxRow),
        r::whole("type", &W::type, 0, maxRow).required(),
        r::whole("animatedWeapon", &W::animatedWeapon, 0, maxRow).required(),
        r::number("range", &W::range),
        r::number("weight", &W::weight).required(),
        r::number("price", &W::price),
        r::texts("sound", &W::sound, "a text or a list of texts"),
        r::number("baseDamage", &W::baseDamage),
        r::number("armorNeutralization", &W::armorNeutralization),
        r::number("openWoundCoeficient", &W::openWoundCoeficient),
        r::number("doctorImprove", &W::doctorImprove),
        r::number("veterinaryImprove", &W::veterinaryImprove),
        r::number("mechanicImprove", &W::mechanicImprove),
        r::number("huntingImprove", &W::huntingImprove),
        r::number("collectingImprove", &W::collectingImprove),
        r::number("accuracy", &W::accuracy),
        r::whole("ammo", &W::ammo, 1, maxRow),
        r::whole("ammoCapacity", &W::ammoCapacity),
        r::number("muzzleVelocityChange", &W::muzzleVelocityChange),
        r::number("spread", &W::spread),
        r::number("arrowSpeed", &W::arrowSpeed),
        r::whole("bigGunBackpack", &W::bigGunBackpack, 1, maxRow),
        r::number("explosiveness", &W::explosiveness),
        r::number("antiPersonnel", &W::antiPersonnel),
        r::flag("flame", &W::flame),
        r::flag("explodeOnImpact", &W::explodeOnImpact),
        r::number("delay", &W::delay),
        r::whole("batteries", &W::batteries),
    };
    return fields;
}

const RowSchema<AmmoData>& ammoFields() {
    using A = AmmoData;
    // type is a row of the calibers table, the same table a weapon's ammo field points into. Only
    // its range is tested here, and check finds out whether the row exists.
    static const RowSchema<A> fields{
        r::whole("type", &A::type, 1, maxRow).required(),
        r::whole("variation", &A::variation, 1).required(),
        r::whole("description", &A::description, 1),
        r::number("projectileMass", &A::projectileMass),
        r::number("FF", &A::FF),
        r::number("muzzleVelocity", &A::muzzleVelocity),
        r::number("armorPiercing", &A::armorPiercing),
        r::number("softTargetDamage", &A::softTargetDamage),
        r::number("bulletDiameter", &A::bulletDiameter),
        r::whole("pallets", &A::pallets),
        r::flag("explosive", &A::explosive),
        r::flag("flamethrower", &A::flamethrower),
        r::number("explosiveness", &A::explosiveness),
        r::number("antiPersonnel", &A::antiPersonnel),
        r::number("price", &A::price).required(),
        r::number("weight", &A::weight).required(),
        r::whole("batteries", &A::batteries),
    };
    return fields;
}

const RowSchema<CaliberData>& caliberFields() {
    using C = CaliberData;
    // The shotgun flag affects other rows: with it set, check demands bulletDiameter and pallets
    // from each ammo row of this caliber.
    static const RowSchema<C> fields{
        r::whole("name", &C::name, 1).required(),
        r::number("bulletDiameter", &C::bulletDiameter),
        r::number("caseAndPropellantWeight", &C::caseAndPropellantWeight).required(),
        r::flag("shotgun", &C::shotgun),
        r::flag("arrow", &C::arrow),
    };
    return fields;
}

const RowSchema<AttachmentData>& attachmentFields() {
    using A = AttachmentData;
    static const RowSchema<A> fields{
        r::whole("name", &A::name, 1).required(),
        r::whole("additionalNameText", &A::additionalNameText, 1),
        r::whole("description", &A::description, 1),
        r::wholeOneOf("type", &A::type, {1, 2}, "1 (optical sight) or 2 (laser sight)").required(),
        r::texts("applicable", &A::applicable, "a weapon-skill name or a list of them", &weaponSkillNames()),
        r::number("affectAccuracy", &A::affectAccuracy),
        r::number("affectAP", &A::affectAP),
        r::number("affectSpread", &A::affectSpread),
        r::flag("scope", &A::scope),
        r::flag("laser", &A::laser),
        r::whole("batteries", &A::batteries),
        r::number("weight", &A::weight).required(),
        r::number("price", &A::price).required(),
    };
    return fields;
}

// --- reading one file --------------------------------------------------------------

template <class Row>
void loadTable(const std::string& directory, const std::string& file, CatalogueTable<Row>& table,
               const std::function<std::optional<Row>(const json&, std::string&)>& parse,
               const std::function<void(CatalogueTable<Row>&, int, Row)>& put, std::vector<std::string>& problems) {
    // Numbering starts at 0 because row 0 is in use, for example for bare hands among the weapons.
    const auto rowFile = readRowFile(directory + "/" + file, file, 0, maxRow, problems);
    // The table then stays empty, as load left it, and load goes on with the next file.
    if (!rowFile) return;
    readRows<Row>(
        *rowFile, parse, [&](int number, Row row) { put(table, number, std::move(row)); }, problems);
}

bool catalogueLoaded = false;

} // namespace

// --- public interface ------------------------------------------------------------------

std::optional<ItemTypeEntry> CatalogueLoader::parseItem(const json& v, std::string& error) {
    // An entry is a pair: [2, 17] means row 17 of the weapons table. The length must be tested
    // before v[0] and v[1] are read, since indexing a constant JSON array past its end is
    // undefined. Whether the row exists is left to check, as items.json is read before the tables
    // it points into.
    int category, row;
    if (!v.is_array() || v.size() != 2 || !r::wholeValue(v[0], 0, 5, category) ||
        !r::wholeValue(v[1], 0, maxRow, row)) {
        error = "expected [category 0 to 5, row 0 to " + std::to_string(maxRow) + "], got " + r::quoted(v);
        return std::nullopt;
    }
    return ItemTypeEntry{category, row};
}

// A row of this table is a bare number instead of an object: its row number is a weapon's
// animatedWeapon and its value the body animation type.
std::optional<int> CatalogueLoader::parseAnimationType(const json& v, std::string& error) {
    int type;
    if (!r::wholeValue(v, 0, int(r::wholeLimit), type)) {
        error = "expected an animation type, 0 or more, got " + r::quoted(v);
        return std::nullopt;
    }
    return type;
}

// Like the other parsers here, this reads one record by itself and stores nothing in the
// catalogue. An empty result comes with the reason in error.
std::optional<GoodsType> CatalogueLoader::parseGood(const json& record, std::string& error) {
    return readRow(record, goodsFields(), error);
}
std::optional<ArmorType> CatalogueLoader::parseArmor(const json& record, std::string& error) {
    return readRow(record, armorFields(), error);
}
std::optional<WeaponType> CatalogueLoader::parseWeaponType(const json& record, std::string& error) {
    // Mode errors are reported with the mode's position, so parse them here too.
    if (record.is_object() && record.contains("modes") && record["modes"].is_array()) {
        // Modes count from 0 in list order, so "mode 1" in a message is the second one.
        int i = 0;
        for (const auto& m : record["modes"]) {
            std::string modeError;
            if (!readRow(m, modeFields(), modeError)) {
                error = "mode " + std::to_string(i) + ": " + modeError;
                return std::nullopt;
            }
            ++i;
        }
    }
    // Reads the modes a second time, now to fill the row. This call also covers a "modes" that is
    // absent or not a list, which the loop above passes over.
    return readRow(record, weaponTypeFields(), error);
}
std::optional<WeaponData> CatalogueLoader::parseWeapon(const json& record, std::string& error) {
    return readRow(record, weaponFields(), error);
}
std::optional<AmmoData> CatalogueLoader::parseAmmo(const json& record, std::string& error) {
    return readRow(record, ammoFields(), error);
}
std::optional<CaliberData> CatalogueLoader::parseCaliber(const json& record, std::string& error) {
    return readRow(record, caliberFields(), error);
}
std::optional<AttachmentData> CatalogueLoader::parseAttachment(const json& record, std::string& error) {
    return readRow(record, attachmentFields(), error);
}

std::string CatalogueLoader::defaultDirectory() { return rt::resourceRoot() + "/content/catalogue"; }

std::vector<std::string> CatalogueLoader::load(const std::string& directory) {
    // Set first, so that a call of ensureLoaded during the load returns at once instead of
    // starting another load inside this one.
    catalogueLoaded = true;
    // The tables are emptied together before the first file is read. A repeated load thus leaves
    // no old row behind, even where a file can no longer be read.
    Catalogue::Items.rawClear();
    Catalogue::Goods.rawClear();
    Catalogue::Armor.rawClear();
    Catalogue::WeaponTypes.rawClear();
    Catalogue::Weapons.rawClear();
    Catalogue::Ammo.rawClear();
    Catalogue::Calibers.rawClear();
    Catalogue::Attachments.rawClear();
    Catalogue::AnimationTypes.rawClear();

    std::vector<std::string> problems;
    // One generic lambda serves all nine tables, as each call turns it into a std::function for
    // its own row type.
    auto put = [](auto& table, int number, auto row) { table.rawSet(number, std::move(row)); };

    // The row type has to be written out, because the compiler cannot deduce it from a function or
    // lambda passed for a std::function parameter. The order of the files does not matter to the
    // parsers, since none of them looks at another table.
    loadTable<ItemTypeEntry>(directory, "items.json", Catalogue::Items, parseItem, put, problems);
    loadTable<GoodsType>(directory, "goods.json", Catalogue::Goods, parseGood, put, problems);
    loadTable<ArmorType>(directory, "armor.json", Catalogue::Armor, parseArmor, put, problems);
    loadTable<WeaponType>(directory, "weapon_types.json", Catalogue::WeaponTypes, parseWeaponType, put, problems);
    loadTable<WeaponData>(directory, "weapons.json", Catalogue::Weapons, parseWeapon, put, problems);
    loadTable<AmmoData>(directory, "ammo.json", Catalogue::Ammo, parseAmmo, put, problems);
    loadTable<CaliberData>(directory, "calibers.json", Catalogue::Calibers, parseCaliber, put, problems);
    loadTable<AttachmentData>(directory, "attachments.json", Catalogue::Attachments, parseAttachment, put, problems);
    loadTable<int>(directory, "animation_types.json", Catalogue::AnimationTypes, parseAnimationType, put, problems);

    // Runs after the last file, as almost every check follows a number from one table into
    // another. Where a file failed to load, rows that refer to it are reported here too.
    for (auto& p : check()) problems.push_back(std::move(p));
    return problems;
}

std::vector<std::string> CatalogueLoader::reload() { return load(defaultDirectory()); }

// Compares the loaded tables and changes none of them. A problem in one row does not keep the
// following rows from being checked.
std::vector<std::string> CatalogueLoader::check() {
    std::vector<std::string> problems;
    auto problem = [&](const std::string& file, int row, const std::string& text) {
        problems.push_back(file + " row " + std::to_string(row) + ": " + text);
    };

    // Every entry points at a row, and every row has exactly one item type (bare hands,
    // weapons row 0, have none).
    std::map<std::pair<int, int>, int> owner;
    for (int t = 0; t < Catalogue::Items.size(); ++t) {
        const ItemTypeEntry* e = Catalogue::Items[t];
        // Row numbers may have gaps, so the loops run up to the table's size and skip numbers
        // without a row.
        if (!e) continue;
        // Category 0 has no table. Such an entry is left out of owner, and hasRow is not asked
        // because it would answer false.
        if (e->category == 0) {
            if (e->subCategory != 0) problem("items.json", t, "category 0 takes row 0");
            continue;
        }
        // emplace keeps the first owner and returns it, so the message for a later one can name
        // it: if item types 4 and 9 both hold [1, 7], type 9 is reported as sharing the row of
        // type 4.
        auto [it, fresh] = owner.emplace(std::make_pair(e->category, e->subCategory), t);
        if (!fresh) problem("items.json", t, "points at the same row as item type " + std::to_string(it->second));
        if (!Catalogue::hasRow(t)) problem("items.json", t, "points at a row that does not exist");
    }
    // The opposite direction: finds rows that no item type leads to. It relies on owner being
    // complete, so it must come after the loop over Items. The five calls start at row 1, which
    // leaves row 0 free to have no item type.
    auto everyRowTyped = [&](int category, const std::string& file, int size, auto has, int first) {
        for (int r = first; r < size; ++r)
            if (has(r) && !owner.count({category, r})) problem(file, r, "no item type points at this row");
    };
    everyRowTyped(
        1, "goods.json", Catalogue::Goods.size(), [](int r) { return Catalogue::Goods.has(r); }, 1);
    everyRowTyped(
        2, "weapons.json", Catalogue::Weapons.size(), [](int r) { return Catalogue::Weapons.has(r); }, 1);
    everyRowTyped(
        3, "ammo.json", Catalogue::Ammo.size(), [](int r) { return Catalogue::Ammo.has(r); }, 1);
    everyRowTyped(
        4, "attachments.json", Catalogue::Attachments.size(), [](int r) { return Catalogue::Attachments.has(r); }, 1);
    everyRowTyped(
        5, "armor.json", Catalogue::Armor.size(), [](int r) { return Catalogue::Armor.has(r); }, 1);

    for (int r = 0; r < Catalogue::Goods.size(); ++r) {
        const GoodsType* g = Catalogue::Goods[r];
        if (!g) continue;
        // NaN stands for a value that was not given, so a food with a taste of 0 passes.
        if (g->food && (std::isnan(g->taste) || std::isnan(g->calories) || std::isnan(g->waterPercentage)))
            problem("goods.json", r, "a food needs taste, calories and waterPercentage");
        // Written as !(volume > 0) because comparisons with NaN are false: this form catches a
        // volume that is NaN as well as one of 0, while volume <= 0 would let NaN through. The
        // same form is used for the other required amounts below.
        if (g->liquidsContainer && !(g->volume > 0)) problem("goods.json", r, "a liquids container needs a volume");
        if (g->firstAidKit && !(g->heal > 0)) problem("goods.json", r, "a first-aid kit needs heal");
        if (g->sightAmplifier && !(g->amplification > 0))
            problem("goods.json", r, "a sight amplifier needs an amplification");
        // The amounts name item types, not goods rows, so hasRow follows them through Items; both
        // the entry and the row behind it must exist.
        for (const auto* list : {&g->consumption, &g->production})
            for (const auto& a : *list)
                if (!Catalogue::hasRow(a.item))
                    problem("goods.json", r, "lists item type " + std::to_string(a.item) + ", which has no row");
        // The schema takes values from 1 up, so anything not above 0 means that no other picture
        // was named.
        if (g->pictureFrom > 0 && !Catalogue::Goods.has(g->pictureFrom))
            problem("goods.json", r, "pictureFrom names a row that does not exist");
    }

    for (int k = 0; k < Catalogue::WeaponTypes.size(); ++k) {
        const WeaponType* kind = Catalogue::WeaponTypes[k];
        if (!kind) continue;
        bool loaded = kind->category >= 2 && kind->category <= 4;
        // Comparing two truth values for difference reports both faults at once: a loaded kind
        // without reloadAP, and another kind with it. For category 5 with a reloadAP of 3, loaded
        // is false and the value is given, so the row is reported.
        if (loaded != !std::isnan(kind->reloadAP))
            problem("weapon_types.json", k, "reloadAP belongs to the loaded kinds (categories 2 to 4) only");
        // Works in both directions as well. weaponSkill reads subCategory for firearms and
        // launchers, so a kind of category 2 or 3 without one could not be given a skill.
        if ((kind->category == 2 || kind->category == 3) != (kind->subCategory > 0))
            problem("weapon_types.json", k, "subCategory belongs to categories 2 and 3 only");
    }

    for (int w = 0; w < Catalogue::Weapons.size(); ++w) {
        const WeaponData* weapon = Catalogue::Weapons[w];
        if (!weapon) continue;
        const WeaponType* kind = Catalogue::WeaponTypes[weapon->type];
        // The remaining rules depend on the kind's category, so without a kind there is nothing to
        // test them against.
        if (!kind) {
            problem("weapons.json", w, "its type names no weapon kind");
            continue;
        }
        // These categories take ammunition, so ammo must lead to a caliber. Accuracy and range may
        // be 0 and only have to be given, but the capacity must be above 0.
        if (kind->category >= 2 && kind->category <= 4) {
            if (!Catalogue::Calibers.has(weapon->ammo)) problem("weapons.json", w, "its ammo names no caliber");
            if (!(weapon->ammoCapacity > 0) || std::isnan(weapon->accuracy) || std::isnan(weapon->range))
                problem("weapons.json", w, "a ranged weapon needs range, accuracy and ammoCapacity");
        }
        // A change of 0 is a proper value, so the test is for NaN and not for being above 0.
        if (kind->category == 2 && std::isnan(weapon->muzzleVelocityChange))
            problem("weapons.json", w, "a firearm needs muzzleVelocityChange");
        if (kind->category == 3 && !(weapon->arrowSpeed > 0)) problem("weapons.json", w, "a launcher needs arrowSpeed");
        // without a fuse a grenade would rest on the field with the battle waiting for it
        if (kind->category == 5 && !(weapon->delay > 0)) problem("weapons.json", w, "a thrown weapon needs a delay");
        if (kind->category <= 1 && std::isnan(weapon->range))
            problem("weapons.json", w, "a close-combat weapon needs range");
        // animatedWeapon is a row number in the animation types table, which leads on to the body
        // animation; a missing row would leave the weapon without one.
        if (!Catalogue::AnimationTypes.has(weapon->animatedWeapon))
            problem("weapons.json", w, "animatedWeapon has no entry in animation_types.json");
        // Catches kinds that pass the checks above but have no case in weaponSkill. A firearm with
        // subCategory 6, for example, satisfies the rule that one is given, yet only 1 to 5 have a
        // skill.
        if (Catalogue::weaponSkill(*weapon).empty()) problem("weapons.json", w, "its kind gives no weapon skill");
    }

    for (int a = 0; a < Catalogue::Ammo.size(); ++a) {
        const AmmoData* ammo = Catalogue::Ammo[a];
        if (!ammo) continue;
        const CaliberData* caliber = Catalogue::Calibers[ammo->type];
        // Whether the load counts as shot depends on its caliber, so the row cannot be judged
        // further without one.
        if (!caliber) {
            problem("ammo.json", a, "its type names no caliber");
            continue;
        }
        if (caliber->shotgun && (!(ammo->bulletDiameter > 0) || !(ammo->pallets > 0)))
            problem("ammo.json", a, "shot needs bulletDiameter and pallets");
        // Explosive and flamethrower loads are excused from the projectile figures. For the others
        // the mass must be above 0, while a softTargetDamage of 0 is accepted as given.
        if (!ammo->explosive && !ammo->flamethrower &&
            (!(ammo->projectileMass > 0) || std::isnan(ammo->softTargetDamage)))
            problem("ammo.json", a, "a wounding load needs projectileMass and softTargetDamage");
    }
    return problems;
}

// Collects the text numbers that catalogue rows refer to. A field that holds a text number has to
// be added here when it is added to a row type, or its texts will be absent from the result.
std::vector<int> CatalogueLoader::usedTextIds() {
    // The set drops repeats and sorts: two goods with the name 120 and a description 45 give 45,
    // 120.
    std::set<int> ids;
    auto add = [&](int id) {
        // The schemas accept text numbers from 1 up, so a value not above 0 is an optional text
        // that was not given.
        if (id > 0) ids.insert(id);
    };
    for (int r = 0; r < Catalogue::Goods.size(); ++r)
        if (const GoodsType* g = Catalogue::Goods[r]) {
            add(g->name);
            add(g->additionalNameText);
            add(g->description);
            // A book's pages are texts of their own, apart from its name and description.
            for (const auto& page : g->texts) add(page.text);
        }
    for (int r = 0; r < Catalogue::Armor.size(); ++r)
        if (const ArmorType* a = Catalogue::Armor[r]) {
            add(a->name);
            add(a->additionalNameText);
            add(a->description);
        }
    for (int r = 0; r < Catalogue::WeaponTypes.size(); ++r)
        if (const WeaponType* k = Catalogue::WeaponTypes[r]) {
            add(k->name);
            // Fire modes carry their own names, nested one level below the weapon kind.
            for (const auto& m : k->modes) add(m.name);
        }
    for (int r = 0; r < Catalogue::Weapons.size(); ++r)
        if (const WeaponData* w = Catalogue::Weapons[r]) {
            add(w->name);
            add(w->additionalNameText);
            add(w->description);
        }
    for (int r = 0; r < Catalogue::Ammo.size(); ++r)
        if (const AmmoData* a = Catalogue::Ammo[r]) {
            // Ammo rows have no name field; variation is the text number they are required to
            // give.
            add(a->variation);
            add(a->description);
        }
    for (int r = 0; r < Catalogue::Calibers.size(); ++r)
        if (const CaliberData* c = Catalogue::Calibers[r]) add(c->name);
    for (int r = 0; r < Catalogue::Attachments.size(); ++r)
        if (const AttachmentData* a = Catalogue::Attachments[r]) {
            add(a->name);
            add(a->additionalNameText);
            add(a->description);
        }
    return {ids.begin(), ids.end()};
}

namespace catalogue_detail {

// Does nothing after an explicit load or reload, even one that returned problems. Those are for
// the caller of that load to handle, and refuseIfDamaged sees only the problems of a load started
// here.
void ensureLoaded() {
    if (catalogueLoaded) return;
    auto problems = CatalogueLoader::load(CatalogueLoader::defaultDirectory());
    refuseIfDamaged("the item catalogue is", problems);
}

} // namespace catalogue_detail

} // namespace q2
