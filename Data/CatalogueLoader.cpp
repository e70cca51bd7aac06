#include "Data/CatalogueLoader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "IsoEngine/entities/Item.h"
#include "platform/core/Paths.h"

namespace q2 {

namespace {

using json = nlohmann::json;

// --- reading one row ---------------------------------------------------------------

template <class Row>
struct Field {
    const char* key;
    bool required;
    const char* expected; // what a good value looks like, for the message
    std::function<bool(Row&, const json&)> read;
};

bool readNumber(const json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out);
}

bool readWhole(const json& v, int& out) {
    double d;
    if (!readNumber(v, d) || d != std::floor(d) || std::fabs(d) > 1e9) return false;
    out = static_cast<int>(d);
    return true;
}

template <class Row>
Field<Row> number(const char* key, double Row::*member, bool required = false) {
    return {key, required, "a number", [member](Row& r, const json& v) { return readNumber(v, r.*member); }};
}

// Whole numbers kept as doubles (counts, sprite types): absent stays NaN.
template <class Row>
Field<Row> wholeNumber(const char* key, double Row::*member, bool required = false) {
    return {key, required, "a whole number", [member](Row& r, const json& v) {
                int i;
                if (!readWhole(v, i)) return false;
                r.*member = i;
                return true;
            }};
}

template <class Row>
Field<Row> flag(const char* key, bool Row::*member, bool required = false) {
    return {key, required, "true or false", [member](Row& r, const json& v) {
                if (!v.is_boolean()) return false;
                r.*member = v.get<bool>();
                return true;
            }};
}

// Text ids and table indices: whole numbers of at least `minimum`.
template <class Row>
Field<Row> index(const char* key, int Row::*member, int minimum, bool required = false) {
    const char* expected = minimum > 0 ? "a whole number above 0" : "a whole number, 0 or more";
    return {key, required, expected, [member, minimum](Row& r, const json& v) {
                int i;
                if (!readWhole(v, i) || i < minimum) return false;
                r.*member = i;
                return true;
            }};
}

template <class Row>
Field<Row> textId(const char* key, int Row::*member, bool required = false) {
    return index(key, member, 1, required);
}

template <class Row>
Field<Row> oneOf(const char* key, std::string Row::*member, std::set<std::string> allowed, const char* expected,
                 bool required = false) {
    return {key, required, expected, [member, allowed](Row& r, const json& v) {
                if (!v.is_string() || !allowed.count(v.get<std::string>())) return false;
                r.*member = v.get<std::string>();
                return true;
            }};
}

template <class Row>
Field<Row> wholeOneOf(const char* key, int Row::*member, std::set<int> allowed, const char* expected,
                      bool required = false) {
    return {key, required, expected, [member, allowed](Row& r, const json& v) {
                int i;
                if (!readWhole(v, i) || !allowed.count(i)) return false;
                r.*member = i;
                return true;
            }};
}

// A name or a list of names; a single name reads as a list of one.
template <class Row>
Field<Row> names(const char* key, std::vector<std::string> Row::*member,
                 const std::set<std::string>* allowed = nullptr) {
    return {key, false, allowed ? "a weapon-skill name or a list of them" : "a text or a list of texts",
            [member, allowed](Row& r, const json& v) {
                std::vector<std::string> out;
                auto take = [&](const json& e) {
                    if (!e.is_string() || e.get<std::string>().empty()) return false;
                    if (allowed && !allowed->count(e.get<std::string>())) return false;
                    out.push_back(e.get<std::string>());
                    return true;
                };
                if (v.is_array()) {
                    for (const auto& e : v)
                        if (!take(e)) return false;
                } else if (!take(v)) {
                    return false;
                }
                r.*member = std::move(out);
                return true;
            }};
}

template <class Row>
Field<Row> wholeList(const char* key, std::vector<int> Row::*member) {
    return {key, false, "a list of whole numbers, 0 or more", [member](Row& r, const json& v) {
                if (!v.is_array()) return false;
                std::vector<int> out;
                for (const auto& e : v) {
                    int i;
                    if (!readWhole(e, i) || i < 0) return false;
                    out.push_back(i);
                }
                r.*member = std::move(out);
                return true;
            }};
}

template <class Row>
Field<Row> itemAmounts(const char* key, std::vector<ItemAmount> Row::*member) {
    return {key, false, "a list of {\"item\": type, \"amount\": number}", [member](Row& r, const json& v) {
                if (!v.is_array()) return false;
                std::vector<ItemAmount> out;
                for (const auto& e : v) {
                    if (!e.is_object() || e.size() != 2 || !e.contains("item") || !e.contains("amount")) return false;
                    ItemAmount a;
                    if (!readWhole(e["item"], a.item) || a.item < 1 || !readNumber(e["amount"], a.amount)) return false;
                    out.push_back(a);
                }
                r.*member = std::move(out);
                return true;
            }};
}

// Parses a row object against its field list. Unknown keys, bad values and missing
// required keys are errors; "//" keys are comments.
template <class Row>
std::optional<Row> parseRow(const json& record, const std::vector<Field<Row>>& fields, std::string& error) {
    if (!record.is_object()) {
        error = "the row is not an object";
        return std::nullopt;
    }
    Row row;
    for (const auto& [key, value] : record.items()) {
        if (key == "//") continue;
        const Field<Row>* field = nullptr;
        for (const auto& f : fields)
            if (key == f.key) field = &f;
        if (!field) {
            error = "unknown key \"" + key + "\"";
            return std::nullopt;
        }
        if (!field->read(row, value)) {
            error = "bad value for \"" + key + "\": " + value.dump() + " (expected " + field->expected + ")";
            return std::nullopt;
        }
    }
    for (const auto& f : fields) {
        if (f.required && !record.contains(f.key)) {
            error = "missing key \"" + std::string(f.key) + "\"";
            return std::nullopt;
        }
    }
    return row;
}

const std::set<std::string>& weaponSkillNames() {
    static const std::set<std::string> names{"unarmed",  "knives",         "clubs",        "chopping", "swords",
                                             "crossbow", "rocketLauncher", "pistol",       "rifle",    "machinegun",
                                             "smg",      "shotgun",        "flamethrower", "throw"};
    return names;
}

const std::vector<Field<GoodsType>>& goodsFields() {
    using G = GoodsType;
    static const std::vector<Field<G>> fields{
        textId("name", &G::name, true),
        oneOf("unit", &G::unit, {"L", "Kg", "g", "m²", "m2", ""}, "one of \"L\", \"Kg\", \"g\", \"m²\", \"m2\", \"\"",
              true),
        number("weight", &G::weight, true),
        flag("divisible", &G::divisible, true),
        number("price", &G::price, true),
        textId("additionalNameText", &G::additionalNameText),
        textId("description", &G::description),
        index("pictureFrom", &G::pictureFrom, 1),
        flag("food", &G::food),
        wholeNumber("taste", &G::taste),
        number("calories", &G::calories),
        number("waterPercentage", &G::waterPercentage),
        flag("milk", &G::milk),
        flag("liquid", &G::liquid),
        flag("market", &G::market),
        flag("liquidsContainer", &G::liquidsContainer),
        number("volume", &G::volume),
        flag("device", &G::device),
        itemAmounts("consumption", &G::consumption),
        itemAmounts("production", &G::production),
        number("electricityConsumption", &G::electricityConsumption),
        number("electricityProduction", &G::electricityProduction),
        wholeNumber("batteryCharge", &G::batteryCharge),
        wholeNumber("batteries", &G::batteries),
        flag("firstAidKit", &G::firstAidKit),
        wholeNumber("heal", &G::heal),
        number("doctorImprove", &G::doctorImprove),
        number("veterinaryImprove", &G::veterinaryImprove),
        number("mechanicImprove", &G::mechanicImprove),
        number("huntingImprove", &G::huntingImprove),
        number("collectingImprove", &G::collectingImprove),
        flag("sightAmplifier", &G::sightAmplifier),
        number("amplification", &G::amplification),
        flag("book", &G::book),
        {"texts", false, "a list of {\"text\": id, \"align\": \"center\" or \"left\"}",
         [](G& r, const json& v) {
             if (!v.is_array()) return false;
             std::vector<BookPage> pages;
             for (const auto& e : v) {
                 if (!e.is_object() || e.size() != 2 || !e.contains("text") || !e.contains("align")) return false;
                 BookPage p;
                 if (!readWhole(e["text"], p.text) || p.text < 1 || !e["align"].is_string()) return false;
                 p.align = e["align"].get<std::string>();
                 if (p.align != "center" && p.align != "left") return false;
                 pages.push_back(p);
             }
             r.texts = std::move(pages);
             return true;
         }},
        flag("map", &G::map),
        wholeList("towns", &G::towns),
        flag("upperBodyClothing", &G::upperBodyClothing),
        flag("lowerBodyClothing", &G::lowerBodyClothing),
        flag("shoes", &G::shoes),
    };
    return fields;
}

const std::vector<Field<ArmorType>>& armorFields() {
    using A = ArmorType;
    static const std::vector<Field<A>> fields{
        textId("name", &A::name, true),
        textId("additionalNameText", &A::additionalNameText),
        textId("description", &A::description),
        wholeOneOf("type", &A::type, {1, 2}, "1 (body) or 2 (head)", true),
        wholeNumber("armor", &A::armor, true),
        wholeNumber("explosionResistance", &A::explosionResistance, true),
        wholeNumber("fireResistance", &A::fireResistance, true),
        {"color", true, "{\"r\", \"g\", \"b\", \"bc\"} with channels 0 to 255",
         [](A& r, const json& v) {
             if (!v.is_object() || v.size() != 4) return false;
             double c[4];
             const char* keys[4] = {"r", "g", "b", "bc"};
             for (int i = 0; i < 4; ++i)
                 if (!v.contains(keys[i]) || !readNumber(v[keys[i]], c[i]) || c[i] < 0 || (i < 3 && c[i] > 255))
                     return false;
             r.color.r = c[0];
             r.color.g = c[1];
             r.color.b = c[2];
             r.color.bc = c[3];
             return true;
         }},
        number("price", &A::price, true),
        number("weight", &A::weight, true),
        wholeNumber("batteries", &A::batteries),
        flag("upperBodyClothing", &A::upperBodyClothing),
        flag("hat", &A::hat),
        {"changeBody", false, "a sprite type or a list of two",
         [](A& r, const json& v) {
             std::vector<int> types;
             int i;
             if (v.is_array()) {
                 if (v.size() != 2) return false;
                 for (const auto& e : v) {
                     if (!readWhole(e, i) || i < 0) return false;
                     types.push_back(i);
                 }
             } else {
                 if (!readWhole(v, i) || i < 0) return false;
                 types.push_back(i);
             }
             r.changeBody = std::move(types);
             return true;
         }},
        wholeNumber("changeHead", &A::changeHead),
        wholeNumber("changeTopArm", &A::changeTopArm),
        wholeNumber("changeForearm", &A::changeForearm),
        wholeNumber("changeBackHair", &A::changeBackHair),
        wholeNumber("changeBeard", &A::changeBeard),
        wholeNumber("changeLegs", &A::changeLegs),
        wholeNumber("changeShoulderPlates", &A::changeShoulderPlates),
        flag("preserveBodyColor", &A::preserveBodyColor),
        flag("preserveLegsColor", &A::preserveLegsColor),
        flag("preserveTopArmColor", &A::preserveTopArmColor),
        flag("preserveForearmColor", &A::preserveForearmColor),
        flag("preserveShoulderPlatesColor", &A::preserveShoulderPlatesColor),
    };
    return fields;
}

const std::vector<Field<WeaponMode>>& modeFields() {
    using M = WeaponMode;
    static const std::vector<Field<M>> fields{
        textId("name", &M::name, true),
        number("AP", &M::AP, true),
        number("hitProbability", &M::hitProbability),
        number("damageMultiplier", &M::damageMultiplier),
        number("accuracy", &M::accuracy),
        flag("aimed", &M::aimed),
        flag("headShot", &M::headShot),
        wholeNumber("burst", &M::burst),
        wholeNumber("parallelShots", &M::parallelShots),
    };
    return fields;
}

const std::vector<Field<WeaponType>>& weaponTypeFields() {
    using K = WeaponType;
    static const std::vector<Field<K>> fields{
        textId("name", &K::name, true),
        {"modes", true, "a list of fire modes",
         [](K& r, const json& v) {
             if (!v.is_array() || v.empty()) return false;
             std::vector<WeaponMode> modes;
             for (const auto& e : v) {
                 std::string ignored;
                 auto m = parseRow(e, modeFields(), ignored);
                 if (!m) return false;
                 modes.push_back(*m);
             }
             r.modes = std::move(modes);
             return true;
         }},
        wholeOneOf("category", &K::category, {0, 1, 2, 3, 4, 5}, "0 to 5", true),
        index("subCategory", &K::subCategory, 1),
        number("reloadAP", &K::reloadAP),
    };
    return fields;
}

const std::vector<Field<WeaponData>>& weaponFields() {
    using W = WeaponData;
    static const std::vector<Field<W>> fields{
        textId("name", &W::name, true),
        textId("additionalNameText", &W::additionalNameText),
        textId("description", &W::description),
        index("pictureFrom", &W::pictureFrom, 1),
        index("type", &W::type, 0, true),
        index("animatedWeapon", &W::animatedWeapon, 0, true),
        number("range", &W::range),
        number("weight", &W::weight, true),
        number("price", &W::price),
        names("sound", &W::sound),
        number("baseDamage", &W::baseDamage),
        number("armorNeutralization", &W::armorNeutralization),
        number("openWoundCoeficient", &W::openWoundCoeficient),
        number("doctorImprove", &W::doctorImprove),
        number("veterinaryImprove", &W::veterinaryImprove),
        number("mechanicImprove", &W::mechanicImprove),
        number("huntingImprove", &W::huntingImprove),
        number("collectingImprove", &W::collectingImprove),
        number("accuracy", &W::accuracy),
        index("ammo", &W::ammo, 1),
        wholeNumber("ammoCapacity", &W::ammoCapacity),
        number("muzzleVelocityChange", &W::muzzleVelocityChange),
        number("spread", &W::spread),
        number("arrowSpeed", &W::arrowSpeed),
        index("bigGunBackpack", &W::bigGunBackpack, 1),
        number("explosiveness", &W::explosiveness),
        number("antiPersonnel", &W::antiPersonnel),
        flag("flame", &W::flame),
        flag("explodeOnImpact", &W::explodeOnImpact),
        number("delay", &W::delay),
        wholeNumber("batteries", &W::batteries),
    };
    return fields;
}

const std::vector<Field<AmmoData>>& ammoFields() {
    using A = AmmoData;
    static const std::vector<Field<A>> fields{
        index("type", &A::type, 1, true),
        textId("variation", &A::variation, true),
        textId("description", &A::description),
        number("projectileMass", &A::projectileMass),
        number("FF", &A::FF),
        number("muzzleVelocity", &A::muzzleVelocity),
        number("armorPiercing", &A::armorPiercing),
        number("softTargetDamage", &A::softTargetDamage),
        number("bulletDiameter", &A::bulletDiameter),
        wholeNumber("pallets", &A::pallets),
        flag("explosive", &A::explosive),
        flag("flamethrower", &A::flamethrower),
        number("explosiveness", &A::explosiveness),
        number("antiPersonnel", &A::antiPersonnel),
        number("price", &A::price, true),
        number("weight", &A::weight, true),
        wholeNumber("batteries", &A::batteries),
    };
    return fields;
}

const std::vector<Field<CaliberData>>& caliberFields() {
    using C = CaliberData;
    static const std::vector<Field<C>> fields{
        textId("name", &C::name, true),
        number("bulletDiameter", &C::bulletDiameter),
        number("caseAndPropellantWeight", &C::caseAndPropellantWeight, true),
        flag("shotgun", &C::shotgun),
        flag("arrow", &C::arrow),
    };
    return fields;
}

const std::vector<Field<AttachmentData>>& attachmentFields() {
    using A = AttachmentData;
    static const std::vector<Field<A>> fields{
        textId("name", &A::name, true),
        textId("additionalNameText", &A::additionalNameText),
        textId("description", &A::description),
        wholeOneOf("type", &A::type, {1, 2}, "1 (optical sight) or 2 (laser sight)", true),
        names("applicable", &A::applicable, &weaponSkillNames()),
        number("affectAccuracy", &A::affectAccuracy),
        number("affectAP", &A::affectAP),
        number("affectSpread", &A::affectSpread),
        flag("scope", &A::scope),
        flag("laser", &A::laser),
        wholeNumber("batteries", &A::batteries),
        number("weight", &A::weight, true),
        number("price", &A::price, true),
    };
    return fields;
}

// --- reading one file --------------------------------------------------------------

// Parses a file, reporting a key that occurs twice in one object (the JSON library
// would silently keep the last one, and a doubled row number is an easy slip).
std::optional<json> readJsonFile(const std::string& path, const std::string& file, std::vector<std::string>& problems) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problems.push_back(file + ": cannot be read");
        return std::nullopt;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::vector<std::set<std::string>> keysPerObject;
    std::vector<std::string> duplicates;
    json::parser_callback_t callback = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) {
            keysPerObject.emplace_back();
        } else if (event == json::parse_event_t::object_end) {
            if (!keysPerObject.empty()) keysPerObject.pop_back();
        } else if (event == json::parse_event_t::key && !keysPerObject.empty()) {
            const auto key = parsed.get<std::string>();
            if (!keysPerObject.back().insert(key).second) duplicates.push_back(key);
        }
        return true;
    };
    try {
        json doc = json::parse(buffer.str(), callback);
        for (const auto& key : duplicates)
            problems.push_back(file + ": key \"" + key + "\" occurs twice in one object");
        return doc;
    } catch (const json::parse_error& e) {
        problems.push_back(file + ": " + e.what());
        return std::nullopt;
    }
}

// The rows of a file {"//": comment, "rows": {"<number>": row, ...}}, in ascending order.
std::vector<std::pair<int, const json*>> fileRows(const json& doc, const std::string& file,
                                                  std::vector<std::string>& problems) {
    std::vector<std::pair<int, const json*>> rows;
    if (!doc.is_object() || !doc.contains("rows") || !doc["rows"].is_object()) {
        problems.push_back(file + ": expected an object with a \"rows\" object");
        return rows;
    }
    for (const auto& [key, value] : doc.items())
        if (key != "//" && key != "rows") problems.push_back(file + ": unknown key \"" + key + "\"");
    for (const auto& [key, value] : doc["rows"].items()) {
        if (key == "//") continue;
        std::size_t used = 0;
        int number = -1;
        try {
            number = std::stoi(key, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != key.size() || number < 0 || std::to_string(number) != key) {
            problems.push_back(file + ": row key \"" + key + "\" is not a row number");
            continue;
        }
        rows.emplace_back(number, &value);
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return rows;
}

template <class Row>
void loadTable(const std::string& directory, const std::string& file, CatalogueTable<Row>& table,
               const std::function<std::optional<Row>(const json&, std::string&)>& parse,
               const std::function<void(CatalogueTable<Row>&, int, Row)>& put, std::vector<std::string>& problems) {
    auto doc = readJsonFile(directory + "/" + file, file, problems);
    if (!doc) return;
    for (const auto& [number, record] : fileRows(*doc, file, problems)) {
        std::string error;
        auto row = parse(*record, error);
        if (row) put(table, number, std::move(*row));
        else problems.push_back(file + " row " + std::to_string(number) + ": " + error);
    }
}

bool catalogueLoaded = false;

} // namespace

// --- public interface ------------------------------------------------------------------

std::optional<GoodsType> CatalogueLoader::parseGood(const json& record, std::string& error) {
    return parseRow(record, goodsFields(), error);
}
std::optional<ArmorType> CatalogueLoader::parseArmor(const json& record, std::string& error) {
    return parseRow(record, armorFields(), error);
}
std::optional<WeaponType> CatalogueLoader::parseWeaponType(const json& record, std::string& error) {
    // Mode errors are reported with the mode's position, so parse them here too.
    if (record.is_object() && record.contains("modes") && record["modes"].is_array()) {
        int i = 0;
        for (const auto& m : record["modes"]) {
            std::string modeError;
            if (!parseRow(m, modeFields(), modeError)) {
                error = "mode " + std::to_string(i) + ": " + modeError;
                return std::nullopt;
            }
            ++i;
        }
    }
    return parseRow(record, weaponTypeFields(), error);
}
std::optional<WeaponData> CatalogueLoader::parseWeapon(const json& record, std::string& error) {
    return parseRow(record, weaponFields(), error);
}
std::optional<AmmoData> CatalogueLoader::parseAmmo(const json& record, std::string& error) {
    return parseRow(record, ammoFields(), error);
}
std::optional<CaliberData> CatalogueLoader::parseCaliber(const json& record, std::string& error) {
    return parseRow(record, caliberFields(), error);
}
std::optional<AttachmentData> CatalogueLoader::parseAttachment(const json& record, std::string& error) {
    return parseRow(record, attachmentFields(), error);
}

std::string CatalogueLoader::defaultDirectory() { return rt::resourceRoot() + "/content/catalogue"; }

std::vector<std::string> CatalogueLoader::load(const std::string& directory) {
    catalogueLoaded = true;
    Item::Items.rawClear();
    Item::Goods.rawClear();
    Item::Armor.rawClear();
    WeaponsData::WeaponTypes.rawClear();
    WeaponsData::Weapons.rawClear();
    WeaponsData::Ammo.rawClear();
    WeaponsData::Calibers.rawClear();
    WeaponsData::Attachments.rawClear();
    WeaponsData::AnimationTypes.rawClear();

    std::vector<std::string> problems;
    auto put = [](auto& table, int number, auto row) { table.rawSet(number, std::move(row)); };

    loadTable<ItemTypeEntry>(
        directory, "items.json", Item::Items,
        [](const json& v, std::string& error) -> std::optional<ItemTypeEntry> {
            int category, row;
            if (!v.is_array() || v.size() != 2 || !readWhole(v[0], category) || !readWhole(v[1], row) || category < 0 ||
                category > 5 || row < 0) {
                error = "expected [category 0 to 5, row 0 or more], got " + v.dump();
                return std::nullopt;
            }
            return ItemTypeEntry{category, row};
        },
        put, problems);
    loadTable<GoodsType>(directory, "goods.json", Item::Goods, parseGood, put, problems);
    loadTable<ArmorType>(directory, "armor.json", Item::Armor, parseArmor, put, problems);
    loadTable<WeaponType>(directory, "weapon_types.json", WeaponsData::WeaponTypes, parseWeaponType, put, problems);
    loadTable<WeaponData>(directory, "weapons.json", WeaponsData::Weapons, parseWeapon, put, problems);
    loadTable<AmmoData>(directory, "ammo.json", WeaponsData::Ammo, parseAmmo, put, problems);
    loadTable<CaliberData>(directory, "calibers.json", WeaponsData::Calibers, parseCaliber, put, problems);
    loadTable<AttachmentData>(directory, "attachments.json", WeaponsData::Attachments, parseAttachment, put, problems);
    loadTable<int>(
        directory, "animation_types.json", WeaponsData::AnimationTypes,
        [](const json& v, std::string& error) -> std::optional<int> {
            int type;
            if (!readWhole(v, type) || type < 0) {
                error = "expected an animation type, 0 or more, got " + v.dump();
                return std::nullopt;
            }
            return type;
        },
        put, problems);

    for (auto& p : check()) problems.push_back(std::move(p));
    return problems;
}

std::vector<std::string> CatalogueLoader::reload() { return load(defaultDirectory()); }

std::vector<std::string> CatalogueLoader::check() {
    std::vector<std::string> problems;
    auto problem = [&](const std::string& file, int row, const std::string& text) {
        problems.push_back(file + " row " + std::to_string(row) + ": " + text);
    };

    // Every entry points at a row, and every row has exactly one item type (bare hands,
    // weapons row 0, have none).
    std::map<std::pair<int, int>, int> owner;
    for (int t = 0; t < Item::Items.size(); ++t) {
        const ItemTypeEntry* e = Item::Items[t];
        if (!e) continue;
        if (e->category == 0) {
            if (e->subCategory != 0) problem("items.json", t, "category 0 takes row 0");
            continue;
        }
        auto [it, fresh] = owner.emplace(std::make_pair(e->category, e->subCategory), t);
        if (!fresh) problem("items.json", t, "points at the same row as item type " + std::to_string(it->second));
        if (!Item::getDataFromType(t)) problem("items.json", t, "points at a row that does not exist");
    }
    auto everyRowTyped = [&](int category, const std::string& file, int size, auto has, int first) {
        for (int r = first; r < size; ++r)
            if (has(r) && !owner.count({category, r})) problem(file, r, "no item type points at this row");
    };
    everyRowTyped(
        1, "goods.json", Item::Goods.size(), [](int r) { return Item::Goods.has(r); }, 1);
    everyRowTyped(
        2, "weapons.json", WeaponsData::Weapons.size(), [](int r) { return WeaponsData::Weapons.has(r); }, 1);
    everyRowTyped(
        3, "ammo.json", WeaponsData::Ammo.size(), [](int r) { return WeaponsData::Ammo.has(r); }, 1);
    everyRowTyped(
        4, "attachments.json", WeaponsData::Attachments.size(), [](int r) { return WeaponsData::Attachments.has(r); },
        1);
    everyRowTyped(
        5, "armor.json", Item::Armor.size(), [](int r) { return Item::Armor.has(r); }, 1);

    for (int r = 0; r < Item::Goods.size(); ++r) {
        const GoodsType* g = Item::Goods[r];
        if (!g) continue;
        if (g->food && (std::isnan(g->taste) || std::isnan(g->calories) || std::isnan(g->waterPercentage)))
            problem("goods.json", r, "a food needs taste, calories and waterPercentage");
        if (g->liquidsContainer && !(g->volume > 0)) problem("goods.json", r, "a liquids container needs a volume");
        if (g->firstAidKit && !(g->heal > 0)) problem("goods.json", r, "a first-aid kit needs heal");
        if (g->sightAmplifier && !(g->amplification > 0))
            problem("goods.json", r, "a sight amplifier needs an amplification");
        for (const auto* list : {&g->consumption, &g->production})
            for (const auto& a : *list)
                if (!Item::getDataFromType(a.item))
                    problem("goods.json", r, "lists item type " + std::to_string(a.item) + ", which has no row");
        if (g->pictureFrom > 0 && !Item::Goods.has(g->pictureFrom))
            problem("goods.json", r, "pictureFrom names a row that does not exist");
    }

    for (int k = 0; k < WeaponsData::WeaponTypes.size(); ++k) {
        const WeaponType* kind = WeaponsData::WeaponTypes[k];
        if (!kind) continue;
        bool loaded = kind->category >= 2 && kind->category <= 4;
        if (loaded != !std::isnan(kind->reloadAP))
            problem("weapon_types.json", k, "reloadAP belongs to the loaded kinds (categories 2 to 4) only");
        if ((kind->category == 2 || kind->category == 3) != (kind->subCategory > 0))
            problem("weapon_types.json", k, "subCategory belongs to categories 2 and 3 only");
    }

    for (int w = 0; w < WeaponsData::Weapons.size(); ++w) {
        const WeaponData* weapon = WeaponsData::Weapons[w];
        if (!weapon) continue;
        const WeaponType* kind = WeaponsData::WeaponTypes[weapon->type];
        if (!kind) {
            problem("weapons.json", w, "its type names no weapon kind");
            continue;
        }
        if (kind->category >= 2 && kind->category <= 4) {
            if (!WeaponsData::Calibers.has(weapon->ammo)) problem("weapons.json", w, "its ammo names no caliber");
            if (!(weapon->ammoCapacity > 0) || std::isnan(weapon->accuracy) || std::isnan(weapon->range))
                problem("weapons.json", w, "a ranged weapon needs range, accuracy and ammoCapacity");
        }
        if (kind->category == 2 && std::isnan(weapon->muzzleVelocityChange))
            problem("weapons.json", w, "a firearm needs muzzleVelocityChange");
        if (kind->category == 3 && !(weapon->arrowSpeed > 0)) problem("weapons.json", w, "a launcher needs arrowSpeed");
        if (kind->category <= 1 && std::isnan(weapon->range))
            problem("weapons.json", w, "a close-combat weapon needs range");
        if (!WeaponsData::AnimationTypes.has(weapon->animatedWeapon))
            problem("weapons.json", w, "animatedWeapon has no entry in animation_types.json");
        if (WeaponsData::detectWeaponSkill(*weapon).empty())
            problem("weapons.json", w, "its kind gives no weapon skill");
    }

    for (int a = 0; a < WeaponsData::Ammo.size(); ++a) {
        const AmmoData* ammo = WeaponsData::Ammo[a];
        if (!ammo) continue;
        const CaliberData* caliber = WeaponsData::Calibers[ammo->type];
        if (!caliber) {
            problem("ammo.json", a, "its type names no caliber");
            continue;
        }
        if (caliber->shotgun && (!(ammo->bulletDiameter > 0) || !(ammo->pallets > 0)))
            problem("ammo.json", a, "shot needs bulletDiameter and pallets");
        if (!ammo->explosive && !ammo->flamethrower &&
            (!(ammo->projectileMass > 0) || std::isnan(ammo->softTargetDamage)))
            problem("ammo.json", a, "a wounding load needs projectileMass and softTargetDamage");
    }
    return problems;
}

std::vector<int> CatalogueLoader::usedTextIds() {
    std::set<int> ids;
    auto add = [&](int id) {
        if (id > 0) ids.insert(id);
    };
    for (int r = 0; r < Item::Goods.size(); ++r)
        if (const GoodsType* g = Item::Goods[r]) {
            add(g->name);
            add(g->additionalNameText);
            add(g->description);
            for (const auto& page : g->texts) add(page.text);
        }
    for (int r = 0; r < Item::Armor.size(); ++r)
        if (const ArmorType* a = Item::Armor[r]) {
            add(a->name);
            add(a->additionalNameText);
            add(a->description);
        }
    for (int r = 0; r < WeaponsData::WeaponTypes.size(); ++r)
        if (const WeaponType* k = WeaponsData::WeaponTypes[r]) {
            add(k->name);
            for (const auto& m : k->modes) add(m.name);
        }
    for (int r = 0; r < WeaponsData::Weapons.size(); ++r)
        if (const WeaponData* w = WeaponsData::Weapons[r]) {
            add(w->name);
            add(w->additionalNameText);
            add(w->description);
        }
    for (int r = 0; r < WeaponsData::Ammo.size(); ++r)
        if (const AmmoData* a = WeaponsData::Ammo[r]) {
            add(a->variation);
            add(a->description);
        }
    for (int r = 0; r < WeaponsData::Calibers.size(); ++r)
        if (const CaliberData* c = WeaponsData::Calibers[r]) add(c->name);
    for (int r = 0; r < WeaponsData::Attachments.size(); ++r)
        if (const AttachmentData* a = WeaponsData::Attachments[r]) {
            add(a->name);
            add(a->additionalNameText);
            add(a->description);
        }
    return {ids.begin(), ids.end()};
}

namespace catalogue_detail {

void ensureLoaded() {
    if (catalogueLoaded) return;
    auto problems = CatalogueLoader::load(CatalogueLoader::defaultDirectory());
    if (!problems.empty()) {
        std::string text = "the item catalogue is damaged:";
        for (const auto& p : problems) text += "\n  " + p;
        throw std::runtime_error(text);
    }
}

} // namespace catalogue_detail

} // namespace q2
