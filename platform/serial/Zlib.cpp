#include "platform/serial/Zlib.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include <zlib.h>

namespace rt {

namespace {

constexpr std::size_t kChunk = std::size_t(1) << 20;

// zlib counts in uInt; feed larger spans in slices.
uInt slice(std::size_t n) { return uInt(std::min<std::size_t>(n, UINT_MAX)); }

std::string zlibMessage(const char* what, int code, const z_stream& s) {
    std::string m = std::string("zlib: ") + what + " (" + std::to_string(code);
    if (s.msg) m += std::string(", ") + s.msg;
    return m + ")";
}

} // namespace

Result<Bytes> zlibCompress(std::span<const std::uint8_t> data, int level) {
    if (level < -1 || level > 9) return Result<Bytes>::failure("zlib: compression level out of range");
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

Result<Bytes> zlibUncompress(std::span<const std::uint8_t> data, std::size_t maxOutput) {
    z_stream s{};
    int rc = inflateInit(&s);
    if (rc != Z_OK) return Result<Bytes>::failure(zlibMessage("cannot start decompression", rc, s));
    Bytes out;
    try {
        // Grow as the stream proves its size, never past the cap.
        out.resize(std::min(maxOutput, std::max(data.size() * 4, std::size_t(4096))));
        std::size_t inPos = 0, outPos = 0;
        for (;;) {
            if (outPos == out.size()) {
                if (out.size() >= maxOutput) {
                    // Full at the cap: fine only if the stream ends right here.
                    std::uint8_t probe;
                    s.next_in = const_cast<Bytef*>(data.data() + inPos);
                    s.avail_in = slice(data.size() - inPos);
                    s.next_out = &probe;
                    s.avail_out = 1;
                    rc = inflate(&s, Z_NO_FLUSH);
                    inPos += slice(data.size() - inPos) - s.avail_in;
                    if (rc == Z_STREAM_END && s.avail_out == 1) break;
                    inflateEnd(&s);
                    return Result<Bytes>::failure("zlib: data inflates past the limit of " + std::to_string(maxOutput) +
                                                  " bytes");
                }
                out.resize(std::min(maxOutput, out.size() + std::max(out.size(), kChunk)));
            }
            s.next_in = const_cast<Bytef*>(data.data() + inPos);
            s.avail_in = slice(data.size() - inPos);
            s.next_out = out.data() + outPos;
            s.avail_out = slice(out.size() - outPos);
            const uInt inBefore = s.avail_in, outBefore = s.avail_out;
            rc = inflate(&s, Z_NO_FLUSH);
            inPos += inBefore - s.avail_in;
            outPos += outBefore - s.avail_out;
            if (rc == Z_STREAM_END) break;
            if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
                const std::string m = zlibMessage("damaged data", rc, s);
                inflateEnd(&s);
                return Result<Bytes>::failure(m);
            }
            // No progress with input used up: the stream was cut short.
            if (inPos == data.size() && s.avail_out > 0) {
                inflateEnd(&s);
                return Result<Bytes>::failure("zlib: data ends before the end of the stream");
            }
        }
        inflateEnd(&s);
        if (inPos != data.size())
            return Result<Bytes>::failure("zlib: " + std::to_string(data.size() - inPos) + " bytes after the end of the stream");
        out.resize(outPos);
        return Result<Bytes>::success(std::move(out));
    } catch (const std::bad_alloc&) {
        inflateEnd(&s);
        return Result<Bytes>::failure("zlib: out of memory while decompressing");
    }
}

} // namespace rt
