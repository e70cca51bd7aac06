#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ExtensionTable.h"

namespace q2 {

// The content tables extensions may change, by the names packages and scripts use.
class ExtensionTables {
public:
    ExtensionTables();
    ~ExtensionTables();
    ExtensionTables(const ExtensionTables&) = delete;
    ExtensionTables& operator=(const ExtensionTables&) = delete;

    // Null for a table that cannot be changed; `why` then says so, naming it.
    ExtensionTable* find(std::string_view name, std::string& why) const;
    const std::vector<std::unique_ptr<ExtensionTable>>& all() const { return tables_; }

    // The cross-table checks of the content as it stands now; a change that adds a problem
    // is refused.
    static std::vector<std::string> check();
    // The first problem of check() that `before` does not hold; empty for none.
    static std::string newProblem(const std::vector<std::string>& before);

    // Every table as text, one row a line: tests compare it before and after.
    std::string dump() const;

private:
    std::vector<std::unique_ptr<ExtensionTable>> tables_;
};

} // namespace q2
