/*
 * Loads the raw input as the industry table, then runs the table's check whatever the load made of
 * it.
 */
#include "../FuzzTarget.h"

#include "Data/IndustryTypeTable.h"

namespace {

void industries(fuzz::Bytes input) {
    const std::string file = fuzz::freshScratchDir() + "/industries.json";
    fuzz::writeFile(file, input);
    q2::IndustryTypeTable::load(file);
    q2::IndustryTypeTable::check();
}

} // namespace

Q2_FUZZ_TARGET("industries", industries);
