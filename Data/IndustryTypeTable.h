#pragma once

#include <string>
#include <vector>

#include "Data/IndustryType.h"

namespace q2 {

// The industry types, loaded from content/economy/industries.json on first use.
class IndustryTypeTable {
public:
    // The most types a table may hold.
    static constexpr int maxType = 999;

    // The row of a type, null for 0 and for types without a row.
    const IndustryType* operator[](int type) const;
    bool has(int type) const { return (*this)[type] != nullptr; }
    int size() const; // one past the highest type

    // Replaces the table with the file's rows. Rows that do not read well are left out; a
    // row whose inputs are made, through any chain of types, from its own outputs is a
    // problem too. Every problem names the file and row.
    static std::vector<std::string> load(const std::string& file);
    // Items the rows name that the catalogue, as it stands, has no row for.
    static std::vector<std::string> check();
    static std::string defaultFile();
};

} // namespace q2
