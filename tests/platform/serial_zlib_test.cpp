#include "platform/serial/Amf3.h"
#include "platform/serial/Zlib.h"
#include "platform/serial_print.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using rt::Bytes;
using rt::Value;

// Compressible but not trivial: text-like runs with a drifting pattern.
Bytes sample(std::size_t n) {
    Bytes b(n);
    std::uint32_t x = 7;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = std::uint8_t("caravan water 0123"[(x >> 16) % 18]);
    }
    return b;
}

// Bytes that do not pack: xorshift noise, going on from the state given.
Bytes noise(std::size_t n, std::uint64_t& x) {
    Bytes b(n);
    for (std::uint8_t& byte : b) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        byte = std::uint8_t(x >> 32);
    }
    return b;
}

TEST(Zlib, RoundTripsAtEveryLevelAndSize) {
    struct Case {
        std::size_t size;
        std::vector<int> levels;
    };
    // Past two megabytes the data is packed in pieces on several threads; it must still be
    // one ordinary stream.
    const Case cases[] = {{0, {-1, 0, 1, 9}},
                          {1, {-1, 0, 1, 9}},
                          {5000, {-1, 0, 1, 9}},
                          {300000, {-1, 1, 9}},
                          {(std::size_t(5) << 20) + 123, {0, 1, 6}}};
    for (const Case& c : cases) {
        const Bytes data = sample(c.size);
        for (int level : c.levels) {
            SCOPED_TRACE(std::to_string(c.size) + " bytes at level " + std::to_string(level));
            rt::Result<Bytes> packed = rt::zlibCompress(data, level);
            ASSERT_TRUE(packed.ok) << packed.error;
            ASSERT_GE(packed.value.size(), 6u); // header and Adler-32 at least
            EXPECT_EQ((packed.value[0] * 256 + packed.value[1]) % 31, 0); // a zlib stream header
            if (level != 0 && c.size > 1000) {
                EXPECT_LT(packed.value.size(), data.size() * 6 / 10); // 18 symbols: about 4.2 bits each
            }
            rt::Result<Bytes> back = rt::zlibUncompress(packed.value);
            ASSERT_TRUE(back.ok) << back.error;
            EXPECT_EQ(back.value, data);
        }
    }
    EXPECT_FALSE(rt::zlibCompress(sample(10), 12).ok);
}

TEST(Zlib, RefusesDamagedCutAndPaddedStreams) {
    const Bytes packed = rt::zlibCompress(sample(20000)).value;

    Bytes badChecksum = packed;
    badChecksum.at(packed.size() - 1) ^= 0x01;
    Bytes badData = packed;
    badData[packed.size() / 2] ^= 0x5A;
    Bytes padded = packed;
    padded.push_back(0);

    for (const Bytes& b : {badChecksum, badData, padded, Bytes{}, Bytes{0x78}}) {
        rt::Result<Bytes> r = rt::zlibUncompress(b);
        EXPECT_FALSE(r.ok) << b.size();
        EXPECT_FALSE(r.error.empty());
    }
    for (std::size_t n = 0; n < packed.size(); n += 1 + n / 8) {
        rt::Result<Bytes> r = rt::zlibUncompress(std::span(packed.data(), n));
        EXPECT_FALSE(r.ok) << "cut to " << n;
    }
}

TEST(Zlib, OutputCapIsAHardLimit) {
    const Bytes zeros(1 << 20, 0); // a megabyte of zeros packs to a few kilobytes
    const Bytes packed = rt::zlibCompress(zeros).value;
    ASSERT_LT(packed.size(), zeros.size() / 100);

    EXPECT_TRUE(rt::zlibUncompress(packed, zeros.size()).ok); // exactly at the cap is fine
    rt::Result<Bytes> over = rt::zlibUncompress(packed, zeros.size() - 1);
    EXPECT_FALSE(over.ok);
    EXPECT_NE(over.error.find("limit"), std::string::npos) << over.error;
    EXPECT_FALSE(rt::zlibUncompress(packed, 1000).ok);
}

// Random bytes do not pack: the output is as large as the input from the first step, so the
// cap is met right at the end of the stream.
TEST(Zlib, OutputCapHoldsExactlyForIncompressibleData) {
    std::uint64_t x = 88172645463325252ULL;
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(4096), std::size_t(4097),
                          std::size_t(100000), (std::size_t(1) << 20) + 7, (std::size_t(2) << 20) + 3}) {
        SCOPED_TRACE(n);
        const Bytes data = noise(n, x);
        const Bytes packed = rt::zlibCompress(data).value;
        ASSERT_GE(packed.size(), n);
        for (std::size_t cap : {n, n + 1, n + 4096}) {
            rt::Result<Bytes> r = rt::zlibUncompress(packed, cap);
            ASSERT_TRUE(r.ok) << "cap " << cap << ": " << r.error;
            EXPECT_EQ(r.value, data);
        }
        if (n > 0) {
            rt::Result<Bytes> over = rt::zlibUncompress(packed, n - 1);
            EXPECT_FALSE(over.ok);
            EXPECT_NE(over.error.find("limit"), std::string::npos) << over.error;
        }
    }
}

// The cap bounds the memory an inflated stream holds, not only its length: room made ahead
// for the usual ratio never goes past it, even where the packed input is larger than the cap.
TEST(Zlib, TheResultNeverHoldsMoreRoomThanTheCap) {
    std::uint64_t x = 2463534242ULL;
    const Bytes data = noise(100000, x);
    const Bytes packedNoise = rt::zlibCompress(data).value;
    const Bytes packedText = rt::zlibCompress(sample(300000)).value;
    const struct {
        const char* what;
        const Bytes& packed;
        std::size_t size, cap;
    } cases[] = {
        {"noise at the cap", packedNoise, data.size(), data.size()},
        {"noise well under the cap", packedNoise, data.size(), 4 * data.size()},
        {"text at the cap", packedText, 300000, 300000},
        {"text under the cap", packedText, 300000, 300001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const rt::Result<Bytes> r = rt::zlibUncompress(c.packed, c.cap);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.value.size(), c.size);
        EXPECT_LE(r.value.capacity(), c.cap);
    }
}

// ---- a packed save, inflated on another thread while it is decoded ----------------------

rt::Result<Value> inTwoSteps(const Bytes& packed, std::size_t budget, std::size_t cap) {
    const rt::Result<Bytes> unpacked = rt::zlibUncompress(packed, cap);
    if (!unpacked) return rt::Result<Value>::failure(unpacked.error);
    return rt::decodeAmf3(unpacked.value, budget);
}

// Records like a save's: repeated names, strings of every length, doubles and integers
// (odd sizes, so headers, texts and doubles fall across every step the inflater writes),
// and one text and one byte array longer than several steps.
Value saveLike(std::size_t records, bool longPieces) {
    Value all = Value::array();
    std::uint32_t x = 11;
    for (std::size_t i = 0; i < records; ++i) {
        x = x * 1103515245u + 12345u;
        Value r = Value::object();
        r.set("name", std::string(1 + (x >> 16) % 40, char('a' + i % 26)) + std::to_string(i));
        r.set("amount", double(x % 100000) / 7.0);
        r.set("count", int(i * 37 % 5000));
        r.set("flags", Value::array({true, nullptr, Value(int(x % 300))}));
        all.push(r);
    }
    if (longPieces) {
        all.push(std::string(200000, 'w'));
        Bytes bytes(150000);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 131 >> 3);
        all.push(Value::byteArray(bytes));
    }
    return all;
}

Bytes encoded(const Value& v) {
    rt::Result<Bytes> r = rt::encodeAmf3(v);
    EXPECT_TRUE(r.ok) << r.error;
    return r.value;
}

TEST(PackedAmf3, GivesWhatInflatingThenDecodingGives) {
    const Value values[] = {Value(7), saveLike(3, false), saveLike(2000, false), saveLike(60000, true)};
    for (const Value& v : values) {
        const Bytes amf = encoded(v);
        SCOPED_TRACE(std::to_string(amf.size()) + " bytes of AMF");
        const Bytes packed = rt::zlibCompress(amf).value;
        const std::size_t budget = rt::amf3PackedBudget(packed.size());
        const rt::Result<Value> packedWay = rt::decodePackedAmf3(packed, budget);
        const rt::Result<Value> twoSteps = inTwoSteps(packed, budget, rt::zlibDefaultCap);
        ASSERT_TRUE(twoSteps.ok) << twoSteps.error;
        ASSERT_TRUE(packedWay.ok) << packedWay.error;
        EXPECT_EQ(packedWay.value, v);
        EXPECT_EQ(encoded(packedWay.value), amf); // same kinds and sharing too
        // Exactly at the cap is fine, as for zlibUncompress.
        EXPECT_TRUE(rt::decodePackedAmf3(packed, budget, amf.size()).ok);
    }
}

TEST(PackedAmf3, RefusesWhatTheTwoStepsRefuseForTheSameReason) {
    const Bytes amf = encoded(saveLike(60000, true)); // some four megabytes
    const Bytes packed = rt::zlibCompress(amf).value;
    const std::size_t budget = rt::amf3PackedBudget(packed.size());
    Bytes xmlFirst = amf; // refused at its first byte, while most of it is still to inflate
    xmlFirst[0] = 0x07;
    Bytes longer = amf;
    longer.push_back(0x01);
    Bytes longTail = encoded(Value(7)); // the value is read long before the rest is in
    longTail.resize(300000, 0x01);
    // Stored blocks hold the bytes as they are (after two bytes of stream header and five of
    // block header), so one changed byte inflates into a value the reader refuses at once,
    // while only the stream's checksum tells the damage.
    Bytes stored = rt::zlibCompress(amf, 0).value;
    ASSERT_EQ(stored.at(7), amf[0]);
    stored[7] = 0x07;
    const Bytes packedXmlFirst = rt::zlibCompress(xmlFirst).value;

    struct Case {
        const char* what;
        std::function<Bytes()> bytes;
        std::size_t budget, cap;
        const char* error;
    };
    const Case cases[] = {
        {"cut in half", [&] { return Bytes(packed.begin(), packed.begin() + std::ptrdiff_t(packed.size() / 2)); },
         budget, rt::zlibDefaultCap, "zlib: data ends before the end of the stream"},
        {"cut inside the checksum, after the whole value", [&] { return Bytes(packed.begin(), packed.end() - 2); },
         budget, rt::zlibDefaultCap, "zlib: data ends before the end of the stream"},
        {"bad checksum",
         [&] {
             Bytes b = packed;
             b.back() ^= 0x01;
             return b;
         },
         budget, rt::zlibDefaultCap, "incorrect data check"},
        {"garbage after the stream",
         [&] {
             Bytes b = packed;
             b.insert(b.end(), {0, 1, 2});
             return b;
         },
         budget, rt::zlibDefaultCap, "zlib: 3 bytes after the end of the stream"},
        {"over the output cap", [&] { return packed; }, budget, amf.size() - 1, "past the limit"},
        {"over the output cap by a whole step", [&] { return packed; }, budget, amf.size() / 2, "past the limit"},
        {"AMF refused early", [&] { return rt::zlibCompress(xmlFirst).value; }, budget, rt::zlibDefaultCap,
         "AMF3: XML is not supported at byte 0"},
        {"AMF trailing bytes", [&] { return rt::zlibCompress(longer).value; }, budget, rt::zlibDefaultCap,
         "AMF3: 1 trailing bytes after the value"},
        {"AMF trailing bytes in later steps", [&] { return rt::zlibCompress(longTail).value; }, budget,
         rt::zlibDefaultCap, "AMF3: 299998 trailing bytes after the value"},
        {"AMF over its budget", [&] { return packed; }, 100000, rt::zlibDefaultCap, "budget 100000 bytes"},
        // The stream's own fault comes first, even where the reader refused its bytes before.
        {"damaged bytes the reader refuses first", [&] { return stored; }, budget, rt::zlibDefaultCap,
         "incorrect data check"},
        {"cut short after bytes the reader refuses",
         [&] {
             return Bytes(packedXmlFirst.begin(), packedXmlFirst.begin() + std::ptrdiff_t(packedXmlFirst.size() / 2));
         },
         budget, rt::zlibDefaultCap, "zlib: data ends before the end of the stream"},
        {"past the cap after bytes the reader refuses", [&] { return packedXmlFirst; }, budget, amf.size() / 2,
         "past the limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.bytes();
        const rt::Result<Value> twoSteps = inTwoSteps(bytes, c.budget, c.cap);
        const rt::Result<Value> packedWay = rt::decodePackedAmf3(bytes, c.budget, c.cap);
        EXPECT_FALSE(twoSteps.ok);
        EXPECT_FALSE(packedWay.ok);
        EXPECT_EQ(packedWay.error, twoSteps.error);
        EXPECT_NE(packedWay.error.find(c.error), std::string::npos) << packedWay.error;
    }
}

} // namespace
