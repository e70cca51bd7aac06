#pragma once

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Data/IndustryTypeTable.h"
#include "Data/ItemAmount.h"
#include "platform/serial/SavedFields.h"

namespace rt {
class DisplayObject;
}

namespace q2 {

class Town;

// One works in a town: a type, a size and the town it stands in. Everything it costs,
// makes and is worth follows from its type row, its size and the town.
class Industry {
public:
    static const IndustryTypeTable Types;
    static const std::array<rt::SavedField<Industry>, 4> variablesToSave;

    int type = 0;
    double employees = 0; // workers, or units of plant for types that replace employees by size
    Town* town = nullptr; // never owns
    bool forSale = true;
    bool essential = false; // one of its outputs is short in the town: triples the price
    double maxSize = std::numeric_limits<double>::quiet_NaN();
    double electricityProduction = 0;
    double electricityConsumption = 0; // its electricity is bought as money, not drawn

    Industry(int type, double employees, Town* town);

    // The type row; an empty row for a type the table lacks.
    const IndustryType& row() const;

    bool naturalResource() const { return row().naturalResource; }
    bool cantDownsize() const { return row().cantDownsize; }
    double storagePerUnit() const { return row().storagePerUnit; }
    // Fresh lists of the daily amounts at this size, in table order.
    std::vector<ItemAmount> production() const;
    std::vector<ItemAmount> consumption() const;
    std::string name() const;
    double pricePerUnit() const;
    double price() const;
    double employeeSalary() const; // euro per worker and day
    double totalExpenses() const; // euro per day

    // A new icon of the type; an empty picture for a type without one.
    std::shared_ptr<rt::DisplayObject> picture() const;
};

} // namespace q2
