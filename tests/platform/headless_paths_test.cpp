/*
 * Checks the order in which the data directory and the resource root are looked up, using
 * environment variables that are changed for one scope at a time.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/Paths.h"

namespace {

// Sets an environment variable for one scope and puts the old value back.
struct EnvVar {
    std::string name;
    // Kept apart from old so that a variable that was set but empty comes back empty instead of
    // being removed.
    bool had;
    std::string old;
    EnvVar(const char* n, const char* value) : name(n) {
        const char* o = std::getenv(n);
        had = o != nullptr;
        if (o) old = o;
        // A null value removes the variable for the scope.
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~EnvVar() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

} // namespace

TEST(HeadlessPaths, DataDirFollowsOverrideThenXdgThenHome) {
    EnvVar home("HOME", "/home/tester");
    {
        EnvVar xdg("XDG_DATA_HOME", "/data/xdg");
        EXPECT_EQ(rt::dataDir(), "/data/xdg/qavrelin2");
        rt::setDataDir("/tmp/elsewhere");
        EXPECT_EQ(rt::dataDir(), "/tmp/elsewhere");
        rt::setDataDir("");
    }
    // Declared after the inner scope has ended, so HOME alone decides the result.
    EnvVar noXdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(rt::dataDir(), "/home/tester/.local/share/qavrelin2");
}

TEST(HeadlessPaths, ResourceRootPrefersTheEnvironment) {
    {
        EnvVar root("Q2_ROOT", "/opt/q2");
        EXPECT_EQ(rt::resourceRoot(), "/opt/q2");
    }
    EnvVar none("Q2_ROOT", nullptr);
    EXPECT_EQ(rt::resourceRoot(), Q2_ROOT_DIR); // the source tree, which has assets/
}
