/*
 * Works out what a works makes, uses, costs and sells for, on demand, from its type row, its size
 * and its town. Nothing is cached, so a changed size or town shows in the next call. The town is a
 * bare pointer that may be null: its wealth factor then counts as 0.5 and electricity costs
 * nothing.
 */
#include "IsoEngine/economy/Industry.h"

#include "Data/Texts.h"
#include "Interface/List.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Container.h"

namespace q2 {

const IndustryTypeTable Industry::Types{};

namespace {

using rt::savedField;
using enum rt::Unset;

std::vector<ItemAmount> scaled(const std::vector<ItemAmount>& perUnit, double size) {
    std::vector<ItemAmount> out;
    out.reserve(perUnit.size());
    for (const auto& a : perUnit) out.push_back({a.item, a.amount * size});
    return out;
}

// A wealthier town pays more for work and for works.
double wealthAdjustment(const Town* town) { return 0.8 + 0.2 * (town ? town->wealthFactor() : 0.5); }

// The list filter icons are drawn at less than half the industry symbols' size.
constexpr double filterIconScale = 1.8;

} // namespace

const std::array<rt::SavedField<Industry>, 4> Industry::variablesToSave{{
    savedField<&Industry::type>("type", AsValue),
    savedField<&Industry::employees>("employees", AsValue),
    savedField<&Industry::forSale>("forSale", AsValue),
    savedField<&Industry::maxSize>("maxSize", Null),
}};

Industry::Industry(int type, double employees, Town* town) : type(type), employees(employees), town(town) {}

// The fallback row is static, so the returned reference stays valid and callers need no null check
// for an unknown type.
const IndustryType& Industry::row() const {
    static const IndustryType none;
    const IndustryType* t = Types[type];
    return t ? *t : none;
}

std::vector<ItemAmount> Industry::production() const { return scaled(row().production, employees); }

std::vector<ItemAmount> Industry::consumption() const { return scaled(row().consumption, employees); }

std::string Industry::name() const { return Texts::fetch(row().name); }

double Industry::pricePerUnit() const {
    // Without a town the adjustment is 0.8 + 0.2 * 0.5 = 0.9, so a row price of 1000 gives 900 a
    // unit.
    double p = row().price * wealthAdjustment(town);
    // GD is tested as well as the town, since Town::remove sets it to null while works may still
    // point at that town.
    if (town && town->GD && town->GD->difficulty == 1) p /= 2;
    return p;
}

double Industry::price() const { return pricePerUnit() * employees * (essential ? 3 : 1); }

double Industry::employeeSalary() const { return row().averageSalary * wealthAdjustment(town); }

// Electricity and wages grow with the size, the fixed expenses do not: without a town, an average
// salary of 50, 10 employees and 100 fixed give 45 * 10 + 100 = 550.
double Industry::totalExpenses() const {
    const double electricityPrice = town ? town->electricityPrice : 0;
    return (row().electricityConsumption * electricityPrice + employeeSalary()) * employees + row().fixedExpenses;
}

std::shared_ptr<rt::DisplayObject> Industry::picture() const {
    const std::string& icon = row().icon;
    if (icon.empty()) return std::make_shared<rt::Container>();
    auto symbol = List::librarySymbol(icon);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (icon.rfind("filtericon", 0) != 0) return symbol;
    // The scale sits on the inner symbol, so a caller may scale the returned holder without losing
    // it.
    auto holder = std::make_shared<rt::Container>();
    symbol->scaleX = symbol->scaleY = filterIconScale;
    holder->addChild(symbol);
    return holder;
}

} // namespace q2
