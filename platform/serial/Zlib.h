#pragma once

#include "platform/serial/Result.h"
#include "platform/serial/Value.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace rt {

// zlib streams (RFC 1950: header, deflate data, Adler-32), the compression of saves.
inline constexpr std::size_t zlibDefaultCap = std::size_t(64) << 20;

// level: 0 (store) to 9 (smallest), -1 for zlib's own default. Saves are packed inside a
// frame, so the default is the fastest level: about three times quicker than zlib's
// default on save data, for output some ten per cent larger.
Result<Bytes> zlibCompress(std::span<const std::uint8_t> data, int level = 1);

// Refuses a stream that is damaged, fails its checksum, stops short of its end, has bytes
// after its end, or would inflate past maxOutput bytes.
Result<Bytes> zlibUncompress(std::span<const std::uint8_t> data, std::size_t maxOutput = zlibDefaultCap);

// A packed save: zlibUncompress then decodeAmf3 with the budget, giving the same value and
// refusing what either refuses, but inflating on another thread while the bytes out so far
// are decoded, so a value refused early costs little memory. A bad stream is refused for
// what is wrong with it (its checksum, damage, an end too soon or past maxOutput), even
// where the bytes it gave were refused first.
Result<Value> decodePackedAmf3(std::span<const std::uint8_t> packed, std::size_t budget,
                               std::size_t maxOutput = zlibDefaultCap);

} // namespace rt
