/*
 * Keeps one process-wide vector of transport type rows, indexed by type number, and fills it from
 * a JSON file. The lookups, operator[] and size(), read the default file on first use, while
 * load() replaces the contents and hands its problems back as strings. Each record goes through
 * parseType, which settles the category and then lets the column schema check and fill the row.
 * TransportTypeTable objects hold no data of their own, so a row pointer from any of them is good
 * only until the next load().
 */
#include "Data/TransportTypeTable.h"

#include <optional>
#include <stdexcept>

#include "Data/CatalogueTable.h"
#include "Data/ContentRows.h"
#include "platform/core/Paths.h"

namespace q2 {

namespace {

using json = nlohmann::json;

// The highest unit type a row may have.
constexpr int maxType = 1000;

// Each kind has its own bit, so a column shared by two categories names both by or-ing them:
// cartOrVehicle is 2 | 4 = 6.
constexpr unsigned animal = 1, cart = 2, vehicle = 4; // row kinds by category
constexpr unsigned animalOrVehicle = animal | vehicle, cartOrVehicle = cart | vehicle;

// Gives the bit that matches the constants above: category 3 becomes 1u << 2 = 4. Other numbers
// give 0, which also keeps category 0 from shifting by -1.
unsigned categoryBit(int category) { return category >= 1 && category <= 3 ? 1u << (category - 1) : 0u; }

// The column list is a function-local static, built on the first call and shared by reference
// afterwards.
const RowSchema<TransportType>& schema() {
    using T = TransportType;
    namespace r = rows;
    // The onlyIn masks use the same bits that parseType passes to readRow, so the two must change
    // together. For "segments" the emptiness test is needed because readSegmentPoints accepts an
    // empty array.
    static const RowSchema<T> fields{
        r::whole("category", &T::category, 1, 3).required(),
        r::whole("name", &T::name, 1).required(),
        r::number("noticeability", &T::noticeability).required(),
        r::whole("width", &T::width, 1).required(),
        r::whole("height", &T::height, 1).required(),
        r::whole("imageWidth", &T::imageWidth, 1).required(),
        r::whole("imageHeight", &T::imageHeight, 1).required(),
        r::number("zHeight", &T::zHeight).required(),
        r::whole("elevation", &T::elevation, 2, 3).required(),
        r::number("armor", &T::armor).required(),
        r::number("fireResistance", &T::fireResistance).required(),
        r::number("explosionResistance", &T::explosionResistance).required(),
        r::number("maxHealth", &T::maxHealth).required(),
        r::number("capacity", &T::capacity).required(),
        r::number("weight", &T::weight).required(),
        r::whole("passengers", &T::passengers, 0).required(),
        r::whole("passengerSpaces", &T::passengerSpaces, 0).required(),
        r::number("price", &T::price).required(),
        r::custom<T>("segments", "a list of [x, y] or [x, y, true] points",
                     [](T& t, const json& v) { return !v.empty() && readSegmentPoints(v, t.segments); })
            .required(),
        r::number("speed", &T::speed).onlyIn(animalOrVehicle).required(),
        r::flag("canDragCarts", &T::canDragCarts).onlyIn(animal).required(),
        r::number("forageConsumption", &T::forageConsumption).onlyIn(animal).required(),
        r::number("waterConsumption", &T::waterConsumption).onlyIn(animal).required(),
        r::number("milkConsumption", &T::milkConsumption).onlyIn(animal).required(),
        r::number("droughtTolerance", &T::droughtTolerance).onlyIn(animal).required(),
        r::whole("meat", &T::meat, 1, CatalogueTable<int>::maxIndex).onlyIn(animal).required(),
        r::number("skinAmount", &T::skinAmount).onlyIn(animal).required(),
        r::number("lifespan", &T::lifespan).onlyIn(animal).required(),
        r::number("gestation", &T::gestation).onlyIn(animal).required(),
        r::number("lactation", &T::lactation).onlyIn(animal).required(),
        r::number("maturity", &T::maturity).onlyIn(animal).required(),
        r::number("averageKids", &T::averageKids).onlyIn(animal),
        r::itemAmounts("produces", &T::produces).onlyIn(animal),
        r::itemAmount("milk", &T::milk).onlyIn(animal),
        r::number("multiplication", &T::multiplication).onlyIn(cart).required(),
        r::number("maxLubricant", &T::maxLubricant).onlyIn(cartOrVehicle).required(),
        r::number("fuelConsumption", &T::fuelConsumption).onlyIn(vehicle).required(),
        r::number("fuelTank", &T::fuelTank).onlyIn(vehicle).required(),
        r::number("maxWater", &T::maxWater).onlyIn(vehicle).required(),
        r::number("yCorrection", &T::yCorrection).onlyIn(vehicle),
        r::flag("windPowered", &T::windPowered).onlyIn(vehicle),
    };
    return fields;
}

// The category decides which columns a row carries, so it is read first.
std::optional<TransportType> parseType(const json& record, std::string& error) {
    int category = 0;
    // The order of the tests matters: indexing a const json object by a key it does not have is
    // undefined, so contains() must come before record["category"].
    if (!record.is_object() || !record.contains("category") || !rows::wholeValue(record["category"], 1, 3, category)) {
        error = "\"category\" must be 1 (animal), 2 (cart) or 3 (vehicle)";
        return std::nullopt;
    }
    return readRow(record, schema(), error, categoryBit(category));
}

// The index is the type number itself. A number without a row below the highest one is an empty
// optional.
std::vector<std::optional<TransportType>> typeRows;
bool typesLoaded = false;

// The load() call sets typesLoaded, so an earlier explicit load() also counts and the default file
// does not overwrite it.
void ensureTypesLoaded() {
    if (typesLoaded) return;
    auto problems = TransportTypeTable::load(TransportTypeTable::defaultFile());
    refuseIfDamaged("the transport type table is", problems);
}

} // namespace

// Points are gathered in a local vector and moved to `out` at the end, so a bad point anywhere
// leaves `out` as it was. An empty array succeeds and empties `out`.
bool readSegmentPoints(const json& v, std::vector<SegmentPoint>& out, double limit) {
    if (!v.is_array()) return false;
    std::vector<SegmentPoint> points;
    for (const auto& p : v) {
        // The length is checked before p[0] and p[1] are read.
        if (!p.is_array() || p.size() < 2 || p.size() > 3) return false;
        SegmentPoint s;
        if (!rows::numberValue(p[0], -limit, limit, s.x) || !rows::numberValue(p[1], -limit, limit, s.y)) return false;
        // Without a third element, `end` keeps its default from SegmentPoint.
        if (p.size() == 3) {
            if (!p[2].is_boolean()) return false;
            s.end = p[2].get<bool>();
        }
        points.push_back(s);
    }
    out = std::move(points);
    return true;
}

const TransportType* TransportTypeTable::operator[](int type) const {
    ensureTypesLoaded();
    // The range test must come first, as it guards the index. With a vector of 8 slots, types 1 to
    // 7 can be looked up.
    if (type < 1 || type >= int(typeRows.size()) || !typeRows[std::size_t(type)]) return nullptr;
    return &*typeRows[std::size_t(type)];
}

// Gaps are counted too: with rows for types 1 and 5 only, the result is 6.
int TransportTypeTable::size() const {
    ensureTypesLoaded();
    return int(typeRows.size());
}

std::string TransportTypeTable::defaultFile() { return rt::resourceRoot() + "/content/catalogue/transport_types.json"; }

std::vector<std::string> TransportTypeTable::load(const std::string& file) {
    // Set before reading, so a file that fails is not read again on each lookup; the table then
    // simply stays empty.
    typesLoaded = true;
    typeRows.clear();
    std::vector<std::string> problems;
    // Problems name the file without its folders. With no slash in the path, npos + 1 wraps to 0
    // and the whole name is kept.
    const auto rowFile = readRowFile(file, file.substr(file.find_last_of('/') + 1), 1, maxType, problems);
    if (!rowFile) return problems;
    // Numbers are bounded by maxType, so the table is never larger than that.
    readRows<TransportType>(
        *rowFile, parseType,
        [](int type, TransportType row) {
            // Rows may come in any order: type 3 grows the vector to 4 slots, and type 1 then
            // fills its slot without resizing.
            if (type >= int(typeRows.size())) typeRows.resize(std::size_t(type) + 1);
            typeRows[std::size_t(type)] = std::move(row);
        },
        problems);
    return problems;
}

} // namespace q2
