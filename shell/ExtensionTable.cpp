/*
 * Reads row keys, and words the range for messages, from the same minKey and maxKey a table gives.
 */
#include "shell/ExtensionTable.h"

#include "Data/ContentRows.h"

namespace q2 {

std::optional<int> ExtensionTable::key(std::string_view text) const {
    return rows::rowNumber(text, minKey(), maxKey());
}

std::string ExtensionTable::keyForm() const {
    return "a row number from " + std::to_string(minKey()) + " to " + std::to_string(maxKey());
}

} // namespace q2
