/*
 * Reports a problem on stderr and in a log file, creating the data folder if needed.
 */
#include "shell/ShellLog.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/Paths.h"

namespace q2 {

void logProblem(const std::string& what) {
    std::fprintf(stderr, "qavrelin2: %s\n", what.c_str());
    // Taking an error code keeps a failed creation from throwing; the stderr line is already out
    // by then.
    std::error_code ec;
    std::filesystem::create_directories(rt::dataDir(), ec);
    std::ofstream log(rt::dataDir() + "/qavrelin2.log", std::ios::app);
    if (log) log << what << '\n';
}

} // namespace q2
