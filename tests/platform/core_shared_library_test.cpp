#include "platform/core/SharedLibrary.h"

#include <gtest/gtest.h>

// Libraries opened on first use: what the game goes without must be said plainly, never a
// crash through a missing function.

namespace {

using Cosine = double(double);

TEST(SharedLibrary, BindsWhatTheLibraryHasAndNamesWhatIsMissing) {
    struct Case {
        const char* soname;
        const char* symbol;
        bool found;
        const char* said; // in the error and on stderr
    };
    const Case cases[] = {
        {"libm.so.6", "cos", true, ""},
        {"libm.so.6", "q2_no_such_function", false, "libm.so.6 has no q2_no_such_function"},
        {"libq2-no-such-library.so.1", "cos", false, "cannot load libq2-no-such-library.so.1"},
    };
    for (const Case& c : cases) {
        rt::SharedLibrary lib(c.soname);
        Cosine* fn = reinterpret_cast<Cosine*>(1); // a slot is always set, to nothing when missing
        lib.bind(fn, c.symbol);
        testing::internal::CaptureStderr();
        const bool usable = lib.usable("the test goes without");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(usable, c.found) << c.soname << " " << c.symbol;
        EXPECT_EQ(fn != nullptr, c.found) << c.soname << " " << c.symbol;
        if (c.found) {
            EXPECT_EQ(fn(0), 1.0);
            EXPECT_EQ(lib.error(), "");
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(lib.error().find(c.said), std::string::npos) << lib.error();
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_NE(said.find("the test goes without"), std::string::npos) << said;
        }
    }
}

} // namespace
