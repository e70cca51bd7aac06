#include "platform/serial/Zlib.h"
#include "platform/serial/Amf3.h"
#include "platform/serial/ByteFeed.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <zlib.h>

namespace rt {

namespace {

constexpr std::size_t kChunk = std::size_t(1) << 20;
constexpr std::size_t kSlice = std::size_t(256) << 10; // inflated into while it is still in the cache

// zlib counts in uInt; feed larger spans in slices.
uInt slice(std::size_t n) { return uInt(std::min<std::size_t>(n, UINT_MAX)); }

std::string zlibMessage(const char* what, int code, const z_stream& s) {
    std::string m = std::string("zlib: ") + what + " (" + std::to_string(code);
    if (s.msg) m += std::string(", ") + s.msg;
    return m + ")";
}

// Big saves are deflated in pieces on several threads and joined into one zlib stream: each
// piece is raw deflate primed with the 32 KB before it, every piece but the last ends on a
// byte boundary (sync flush), and the checksum is combined from the pieces'. Any inflater
// reads the result as one ordinary stream.
constexpr std::size_t kPiece = std::size_t(1) << 20;
constexpr std::size_t kWindow = std::size_t(1) << 15;

struct Piece {
    Bytes out;
    uLong adler = 1;
    std::string error;
};

void deflatePiece(std::span<const std::uint8_t> all, std::size_t begin, std::size_t end, int level, bool last,
                  Piece& piece) {
    z_stream s{};
    int rc = deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) {
        piece.error = zlibMessage("cannot start compression", rc, s);
        return;
    }
    try {
        const std::size_t dictStart = begin > kWindow ? begin - kWindow : 0;
        if (begin > 0) deflateSetDictionary(&s, all.data() + dictStart, uInt(begin - dictStart));
        piece.out.resize(deflateBound(&s, uLong(end - begin)) + 16);
        s.next_in = const_cast<Bytef*>(all.data() + begin);
        s.avail_in = uInt(end - begin);
        std::size_t outPos = 0;
        for (;;) {
            if (outPos == piece.out.size()) piece.out.resize(piece.out.size() + 4096);
            s.next_out = piece.out.data() + outPos;
            s.avail_out = slice(piece.out.size() - outPos);
            const uInt outBefore = s.avail_out;
            rc = deflate(&s, last ? Z_FINISH : Z_SYNC_FLUSH);
            outPos += outBefore - s.avail_out;
            if (last ? rc == Z_STREAM_END : (rc == Z_OK && s.avail_in == 0 && s.avail_out > 0)) break;
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                piece.error = zlibMessage("compression failed", rc, s);
                break;
            }
        }
        piece.out.resize(outPos);
        piece.adler = adler32_z(1, all.data() + begin, end - begin);
    } catch (const std::bad_alloc&) {
        piece.error = "zlib: out of memory while compressing";
    }
    deflateEnd(&s);
}

Result<Bytes> compressInPieces(std::span<const std::uint8_t> data, int level) {
    const std::size_t count = (data.size() + kPiece - 1) / kPiece;
    std::vector<Piece> pieces(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < count;)
            deflatePiece(data, i * kPiece, std::min(data.size(), (i + 1) * kPiece), level, i + 1 == count, pieces[i]);
    };
    const unsigned helpers =
        std::min<unsigned>({std::max(1u, std::thread::hardware_concurrency()) - 1, 7u, unsigned(count - 1)});
    std::vector<std::thread> threads;
    try {
        for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: this one does the rest.
    }
    work();
    for (std::thread& t : threads) t.join();

    const int flevel = level == 1 ? 0 : level >= 2 && level <= 5 ? 1 : level == -1 || level == 6 ? 2 : 3;
    Bytes out = {0x78, std::uint8_t(flevel << 6)};
    out[1] = std::uint8_t(out[1] + (31 - (0x78 * 256 + out[1]) % 31) % 31);
    uLong adler = 1;
    for (const Piece& p : pieces) {
        if (!p.error.empty()) return Result<Bytes>::failure(p.error);
        out.insert(out.end(), p.out.begin(), p.out.end());
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t len = std::min(data.size(), (i + 1) * kPiece) - i * kPiece;
        adler = adler32_combine(adler, pieces[i].adler, z_off_t(len));
    }
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(adler >> shift));
    return Result<Bytes>::success(std::move(out));
}

} // namespace

Result<Bytes> zlibCompress(std::span<const std::uint8_t> data, int level) {
    if (level < -1 || level > 9) return Result<Bytes>::failure("zlib: compression level out of range");
    if (level != 0 && data.size() >= 2 * kPiece) {
        try {
            return compressInPieces(data, level);
        } catch (const std::bad_alloc&) {
            return Result<Bytes>::failure("zlib: out of memory while compressing");
        }
    }
    z_stream s{};
    int rc = deflateInit(&s, level);
    if (rc != Z_OK) return Result<Bytes>::failure(zlibMessage("cannot start compression", rc, s));
    Bytes out;
    try {
        out.resize(deflateBound(&s, uLong(data.size())));
        std::size_t inPos = 0, outPos = 0;
        do {
            if (outPos == out.size()) out.resize(out.size() + std::max(out.size() / 2, kChunk));
            s.next_in = const_cast<Bytef*>(data.data() + inPos);
            s.avail_in = slice(data.size() - inPos);
            s.next_out = out.data() + outPos;
            s.avail_out = slice(out.size() - outPos);
            const uInt inBefore = s.avail_in, outBefore = s.avail_out;
            const bool last = inPos + inBefore == data.size();
            rc = deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
            inPos += inBefore - s.avail_in;
            outPos += outBefore - s.avail_out;
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
        } while (rc != Z_STREAM_END);
        deflateEnd(&s);
        if (rc != Z_STREAM_END) return Result<Bytes>::failure(zlibMessage("compression failed", rc, s));
        out.resize(outPos);
        return Result<Bytes>::success(std::move(out));
    } catch (const std::bad_alloc&) {
        deflateEnd(&s);
        return Result<Bytes>::failure("zlib: out of memory while compressing");
    }
}

namespace {

// One inflater for every output: `room(total)` gives the space to write next, past the
// `total` bytes already out (none only once total is the cap), and `wrote(total)` hears of
// each step. Gives why the stream is refused, or nothing when it is whole.
template <class Room, class Wrote>
std::string inflateStream(std::span<const std::uint8_t> data, std::size_t maxOutput, Room room, Wrote wrote) {
    z_stream s{};
    int rc = inflateInit(&s);
    if (rc != Z_OK) return zlibMessage("cannot start decompression", rc, s);
    struct Ended {
        z_stream& s;
        ~Ended() { inflateEnd(&s); }
    } ended{s};
    std::size_t inPos = 0, total = 0;
    for (;;) {
        const std::span<std::uint8_t> free = room(total);
        if (free.empty()) {
            // Full at the cap: fine only if the stream ends right here.
            std::uint8_t probe;
            s.next_in = const_cast<Bytef*>(data.data() + inPos);
            s.avail_in = slice(data.size() - inPos);
            s.next_out = &probe;
            s.avail_out = 1;
            rc = inflate(&s, Z_NO_FLUSH);
            inPos += slice(data.size() - inPos) - s.avail_in;
            if (rc == Z_STREAM_END && s.avail_out == 1) break;
            return "zlib: data inflates past the limit of " + std::to_string(maxOutput) + " bytes";
        }
        s.next_in = const_cast<Bytef*>(data.data() + inPos);
        s.avail_in = slice(data.size() - inPos);
        s.next_out = free.data();
        s.avail_out = slice(free.size());
        const uInt inBefore = s.avail_in, outBefore = s.avail_out;
        rc = inflate(&s, Z_NO_FLUSH);
        inPos += inBefore - s.avail_in;
        total += outBefore - s.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
            return zlibMessage("damaged data", rc, s);
        // No progress with input used up: the stream was cut short.
        if (inPos == data.size() && s.avail_out > 0) return "zlib: data ends before the end of the stream";
        wrote(total);
    }
    if (inPos != data.size())
        return "zlib: " + std::to_string(data.size() - inPos) + " bytes after the end of the stream";
    wrote(total);
    return {};
}

// Written in steps this long, so the reader starts soon and never waits long.
constexpr std::size_t kFeedStep = std::size_t(64) << 10;

void inflateIntoFeed(std::span<const std::uint8_t> data, ByteFeed& feed) {
    std::string error;
    std::size_t length = 0;
    Bytes scratch; // where the bytes go once the reader wants no more
    try {
        error = inflateStream(
            data, feed.capacity(),
            [&](std::size_t total) {
                const std::size_t step = std::min(kFeedStep, feed.capacity() - total);
                if (feed.wanted()) return std::span(feed.writable() + total, step);
                if (scratch.empty()) scratch.resize(kFeedStep);
                return std::span(scratch.data(), step);
            },
            [&](std::size_t total) {
                length = total;
                if (feed.wanted()) feed.publish(total);
            });
    } catch (const std::bad_alloc&) {
        error = "zlib: out of memory while decompressing";
    }
    feed.close(std::move(error), length);
}

} // namespace

Result<Bytes> zlibUncompress(std::span<const std::uint8_t> data, std::size_t maxOutput) {
    // Inflated straight into the result, which is given room for a save's usual ratio up
    // front and grown a slice at a time, so nearly every byte is written once and none is
    // copied: fresh pages and copies cost more here than inflating does.
    Bytes out;
    std::size_t total = 0;
    try {
        out.reserve(std::min(maxOutput, std::max(data.size() * 16, std::size_t(4096))));
        const std::string error = inflateStream(
            data, maxOutput,
            [&](std::size_t written) {
                if (written == out.size() && written < maxOutput) {
                    // Grow as the stream proves its size, never past the cap.
                    if (written == out.capacity()) out.reserve(std::min(maxOutput, written * 2));
                    out.resize(std::min({maxOutput, out.capacity(), written + kSlice}));
                }
                return std::span(out.data() + written, out.size() - written);
            },
            [&](std::size_t written) { total = written; });
        if (!error.empty()) return Result<Bytes>::failure(error);
    } catch (const std::bad_alloc&) {
        return Result<Bytes>::failure("zlib: out of memory while decompressing");
    }
    out.resize(total);
    return Result<Bytes>::success(std::move(out));
}

Result<Value> decodePackedAmf3(std::span<const std::uint8_t> packed, std::size_t budget, std::size_t maxOutput) {
    std::optional<ByteFeed> feed;
    try {
        feed.emplace(maxOutput);
    } catch (const std::bad_alloc&) {
        return Result<Value>::failure("zlib: out of memory while decompressing");
    }
    // Joined on the way out, before the feed goes.
    std::jthread inflating;
    try {
        inflating = std::jthread([&] { inflateIntoFeed(packed, *feed); });
    } catch (const std::system_error&) {
        inflateIntoFeed(packed, *feed); // no thread to be had: all of it first, then the reading
    }
    Result<Value> value = decodeAmf3(*feed, budget);
    if (value) return value;
    // Damaged data may inflate into bytes the reader refuses before the stream shows its own
    // fault: the rest is inflated without being kept, and the stream's fault comes first.
    feed->stopReading();
    if (inflating.joinable()) inflating.join();
    if (!feed->error().empty()) return Result<Value>::failure(feed->error());
    return value;
}

} // namespace rt
