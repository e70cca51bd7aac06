// The service's list reply: what each form of text reads as.

#include <gtest/gtest.h>

#include "shell/DLCListReply.h"

namespace {

using q2::DLCListReply;

// Sixty-four hex digits are the shape the reader accepts as a SHA-256 digest. A and B differ, so a
// test can tell which digest landed in which place.
const std::string A = std::string(64, 'a'), B = std::string(64, 'b');

// Three outcomes are kept apart: an error digit, a list of entries, and a refusal, which shows as
// a non-empty problem. Digit and ids are compared in each case, so a refused text must also yield
// no digit and no entries.
TEST(DLCListReply, ReadsEachFormOfReply) {
    struct Case {
        const char* what;
        std::string text;
        int digit; // -1: none
        std::vector<int> ids;
        bool refused;
    } cases[] = {
        {"empty", "", -1, {}, false},
        {"error digit 4", "%4", 4, {}, false},
        {"error digit, the rest ignored", "%5|1|x", 5, {}, false},
        {"percent without a digit", "%x", -1, {}, true},
        {"one record", "7|Alpha|1.0|205|1||" + A, -1, {7}, false},
        {"two records",
         "7|Alpha|1.0|205|1||" + A + "|8|Beta|2|206|0|https://h/a,https://h/b|" + A + "," + B,
         -1,
         {7, 8},
         false},
        {"a trailing partial record", "7|Alpha|1.0|205|1||" + A + "|9|half", -1, {7}, false},
        {"a trailing separator", "7|Alpha|1.0|205|1||" + A + "|", -1, {7}, false},
        {"garbage shorter than a record", "hello", -1, {}, false},
        {"id not a number", "x|Alpha|1.0|205|1||" + A, -1, {}, true},
        {"negative build", "7|Alpha|1.0|-1|1||" + A, -1, {}, true},
        {"a number too long to hold", "7|Alpha|1.0|2050000000000|1||" + A, -1, {}, true},
        {"two files, one digest", "7|Alpha|1.0|205|1|https://h/a,https://h/b|" + A, -1, {}, true},
        {"no digest", "7|Alpha|1.0|205|1||", -1, {}, true},
        {"digest not hex", "7|Alpha|1.0|205|1||" + std::string(64, 'g'), -1, {}, true},
        {"an empty address among two", "7|Alpha|1.0|205|1|https://h/a,|" + A + "," + B, -1, {}, true},
        {"a control character in a name", "7|Al\npha|1.0|205|1||" + A, -1, {}, true},
        {"broken UTF-8 in a name", "7|Al\xC3|1.0|205|1||" + A, -1, {}, true},
        {"a bad second record refuses the first too", "7|Alpha|1.0|205|1||" + A + "|y|B|1|205|1||" + A, -1, {}, true},
    };
    // A record is seven fields between bars: id, name, version, build, enabled flag, addresses,
    // digests. Fields left over after the last whole record are dropped, so "...|9|half" still
    // gives id 7 and "hello" gives nothing. A bad value inside a whole record refuses the entire
    // reply.
    for (const auto& c : cases) {
        auto reply = DLCListReply::read(c.text);
        std::vector<int> ids;
        for (const auto& e : reply.entries) ids.push_back(e.id);
        EXPECT_EQ(reply.errorDigit.value_or(-1), c.digit) << c.what;
        EXPECT_EQ(ids, c.ids) << c.what;
        EXPECT_EQ(!reply.problem.empty(), c.refused) << c.what << ": " << reply.problem;
    }
}

// The refused rows lie just past the edges of the encoding: overlong forms such as C0 AF,
// surrogate halves, code points above U+10FFFF and sequences cut short. The taken rows lie just
// inside, such as ED 9F BF, which is U+D7FF, one below the first surrogate.
TEST(DLCListReply, TakesOnlyWellFormedShowableUtf8ForNamesAndVersions) {
    const struct {
        const char* what;
        std::string text;
        bool taken;
    } cases[] = {
        {"two bytes", "W\xC3\xBCste", true},
        {"three bytes", "\xE6\xB0\xB4", true},
        {"four bytes, the first past sixteen bits", "\xF0\x90\x80\x80", true},
        {"four bytes, a camel", "\xF0\x9F\x90\xAA", true},
        {"the last before the surrogates", "\xED\x9F\xBF", true},
        {"the first after the surrogates", "\xEE\x80\x80", true},
        {"a no-break space, just past the C1 controls", "\xC2\xA0", true},
        {"'/' in two bytes", "\xC0\xAF", false},
        {"'/' in three bytes", "\xE0\x80\xAF", false},
        {"'/' in four bytes", "\xF0\x80\x80\xAF", false},
        {"U+07FF in three bytes", "\xE0\x9F\xBF", false},
        {"a high surrogate", "\xED\xA0\x80", false},
        {"a low surrogate", "\xED\xBF\xBF", false},
        {"just past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a lead byte past U+10FFFF", "\xF5\x80\x80\x80", false},
        {"five bytes", "\xF8\x88\x80\x80\x80", false},
        {"C1 control U+0080", "a\xC2\x80", false},
        {"C1 control U+009F", "a\xC2\x9F", false},
        {"DEL", "a\x7F", false},
        {"a tab", "a\tb", false},
        {"a lone continuation byte", "a\x80", false},
        {"cut short", "\xE6\xB0", false},
    };
    for (const auto& c : cases) {
        // Name and version are tried separately with the other one left good, so a check that
        // covers just one of the two fields fails here.
        for (bool asName : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (asName ? " in a name" : " in a version"));
            const std::string record =
                asName ? "7|" + c.text + "|1.0|205|1||" + A : "7|Alpha|" + c.text + "|205|1||" + A;
            const auto reply = DLCListReply::read(record);
            EXPECT_EQ(reply.entries.size(), c.taken ? 1u : 0u) << reply.problem;
            if (c.taken) {
                // Accepted text must come back byte for byte, neither cleaned nor normalised.
                EXPECT_EQ(asName ? reply.entries[0].name : reply.entries[0].version, c.text);
            }
        }
    }
}

TEST(DLCListReply, KeepsFieldsAddressesAndDigestsInOrder) {
    auto reply = DLCListReply::read("8|Beta Wells|2.1|206|1|https://h/a,files/b|" + A + "," + std::string(64, 'B') +
                                    "|9|Gamma|3|205|yes||" + A);
    // Stops here if the count is off, because the lines below index entries 0 and 1.
    ASSERT_EQ(reply.entries.size(), 2u);
    const auto& beta = reply.entries[0];
    EXPECT_EQ(beta.name, "Beta Wells");
    EXPECT_EQ(beta.version, "2.1");
    EXPECT_EQ(beta.build, 206);
    EXPECT_TRUE(beta.enabled);
    // The address files/b has no scheme and still comes out as written: the reader neither
    // resolves nor rejects it.
    EXPECT_EQ(beta.url, (std::vector<std::string>{"https://h/a", "files/b"}));
    EXPECT_EQ(beta.sha256, (std::vector<std::string>{A, B})); // digests are lower-cased
    EXPECT_FALSE(reply.entries[1].enabled); // only "1" is on
    // An empty address field reads as no addresses, not as one empty string, and the entry still
    // keeps its single digest.
    EXPECT_TRUE(reply.entries[1].url.empty());
    EXPECT_EQ(reply.entries[1].sha256.size(), 1u);
}

// Each file is checked against the digest beside it, so the two lists must pair up exactly;
// a record without addresses is fetched by its id and has one digest.
TEST(DLCListReply, EveryFileHasExactlyOneDigest) {
    const struct {
        const char* addresses;
        int digests;
        bool accepted;
    } cases[] = {
        {"", 1, true},
        {"", 2, false},
        {"https://h/a", 1, true},
        {"https://h/a", 2, false},
        {"https://h/a,https://h/b", 2, true},
        {"https://h/a,https://h/b", 1, false},
        {"https://h/a,https://h/b", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("addresses \"") + c.addresses + "\", digests " + std::to_string(c.digests));
        // Starts with one digest and adds one for each further count, so 3 gives A,B,B and the
        // field has no trailing comma.
        std::string digests = A;
        for (int i = 1; i < c.digests; ++i) digests += "," + B;
        auto reply = DLCListReply::read(std::string("7|Alpha|1.0|205|1|") + c.addresses + "|" + digests);
        EXPECT_EQ(reply.problem.empty(), c.accepted) << reply.problem;
        // A mismatch refuses the record as a whole; it must not come through with the surplus
        // digest or address left out.
        EXPECT_EQ(reply.entries.size(), c.accepted ? 1u : 0u);
    }
}

} // namespace
