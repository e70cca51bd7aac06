#pragma once

#include <string>

namespace rt {

// The folder for the player's files (stores, caches): --data-dir when given, else
// $XDG_DATA_HOME/qavrelin2, else ~/.local/share/qavrelin2. Not created here.
std::string dataDir();
void setDataDir(const std::string& dir); // empty restores the default

// The folder holding content/ and assets/: $Q2_ROOT when set, else the source tree the
// build was made from, else the folder of the executable.
std::string resourceRoot();

} // namespace rt
