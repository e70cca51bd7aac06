#include "platform/serial/Zlib.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using rt::Bytes;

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
        Bytes data(n);
        for (std::uint8_t& b : data) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            b = std::uint8_t(x >> 32);
        }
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

} // namespace
