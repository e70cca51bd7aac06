#pragma once

#include "platform/serial/Result.h"
#include "platform/serial/Value.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace rt {

// AMF 3, the typed object format the saves are written in.
//
// Writing: integers in -2^28 .. 2^28-1 go out as AMF integers, every other number as a
// double (NaN and -0 keep their bits); repeated strings, and an array, object or byte array
// met again as the same instance, become references. Anonymous objects are written as
// dynamic objects, class-named ones with sealed traits (one trait entry per class and key
// list). An array's holes are written as undefined elements.
//
// Reading is strict: truncation, unknown or unsupported markers (XML, vectors,
// dictionaries, externalizable classes), references out of range or to a value of another
// kind, lengths past the end, nesting deeper than amf3MaxDepth, cycles and trailing bytes
// are errors. Nothing is allocated beyond what the input's length can justify.
//
// Our values are trees that may share branches; a value that contains itself cannot be
// written (and is refused when read), so decoded values never leak through cycles.
inline constexpr std::size_t amf3MaxDepth = 256;

Result<Bytes> encodeAmf3(const Value& value);
Result<Value> decodeAmf3(std::span<const std::uint8_t> bytes);

} // namespace rt
