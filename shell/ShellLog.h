#pragma once

#include <string>

namespace q2 {

// Problems the player cannot act on but a bug report needs: written to stderr and appended
// to qavrelin2.log in the data folder.
void logProblem(const std::string& what);

} // namespace q2
