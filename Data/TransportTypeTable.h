#pragma once

#include <string>
#include <vector>

#include "Data/TransportType.h"

namespace q2 {

// The type table, loaded from content/catalogue/transport_types.json on first use.
class TransportTypeTable {
public:
    // The row of a unit type, null for 0 and for types without a row.
    const TransportType* operator[](int type) const;
    bool has(int type) const { return (*this)[type] != nullptr; }
    int size() const; // one past the highest type

    // Replaces the table with the file's rows; rows that do not read well are left out and
    // every problem, naming the file and row, is returned.
    static std::vector<std::string> load(const std::string& file);
    static std::string defaultFile();
};

} // namespace q2
