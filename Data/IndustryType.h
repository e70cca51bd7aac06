#pragma once

#include <string>
#include <vector>

#include "Data/ItemAmount.h"

namespace q2 {

// A row of the industry type table; every rate is per unit of size and per day.
struct IndustryType {
    int name = 0; // text id
    std::string icon; // library symbol
    std::vector<ItemAmount> consumption, production;
    double electricityConsumption = 0;
    double averageSalary = 0; // euro per worker
    double fixedExpenses = 0; // euro per day, whatever the size
    double storagePerUnit = 0; // kg of player storage
    double price = 0; // euro per unit of size
    bool replaceEmployeesBySize = false; // the size counts plant, not workers
    bool cantDownsize = false;
    bool naturalResource = false; // cannot grow past the largest size it has had
};

} // namespace q2
