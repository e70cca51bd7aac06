#pragma once

#include "platform/serial/Result.h"
#include "platform/serial/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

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
// kind, lengths past the end, nesting deeper than amf3MaxDepth (counted through shared
// branches too), cycles and trailing bytes are errors. So is anything the writer could not
// write back: an anonymous object with a member of empty name, a class-named object with
// more members than its traits can list.
//
// Reading also keeps a budget: it counts what the value will take in memory (elements,
// members, arrays and objects, strings, copied names) and stops before it builds past
// amf3Budget(input size), never past amf3MaxDecodeBytes, so a few bytes cannot ask for
// gigabytes. Bytes inflated from a smaller input are judged by that input
// (amf3PackedBudget). The writer refuses a value that would not read back within the
// budget for its own output.
//
// Our values are trees that may share branches; a value that contains itself cannot be
// written (and is refused when read), so decoded values never leak through cycles.
inline constexpr std::size_t amf3MaxDepth = 256;
inline constexpr std::size_t amf3MaxDecodeBytes = std::size_t(1) << 30;

std::size_t amf3Budget(std::size_t inputBytes);
std::size_t amf3PackedBudget(std::size_t packedBytes);

Result<Bytes> encodeAmf3(const Value& value);
// Also gives what reading the bytes back will count against its budget.
Result<Bytes> encodeAmf3(const Value& value, std::size_t& readCost);
Result<Value> decodeAmf3(std::span<const std::uint8_t> bytes); // within amf3Budget(bytes.size())

// Writes, piece by piece, the bytes encodeAmf3 writes for the value those pieces make, so a
// save need not build its million-piece record first. Pieces open and close anonymous
// objects and plain arrays; whole values go in between. The first failure is kept and
// every later piece is ignored.
class Amf3Stream {
public:
    Amf3Stream();
    ~Amf3Stream();
    Amf3Stream(const Amf3Stream&) = delete;
    Amf3Stream& operator=(const Amf3Stream&) = delete;

    void value(const Value& v);
    void number(double d); // always as a double, as a double Value is written
    void integer(std::int64_t i); // as an integer Value is written
    void flag(bool b);
    void null();
    void undefined(); // a hole inside an array
    void beginObject(); // an anonymous object
    void key(std::string_view name); // the name of the member that follows, inside an object
    // The same for a name whose text stays where it is for the whole program (a literal, a
    // table's), which the stream finds again by its address.
    void fixedKey(std::string_view name);
    void endObject();
    void beginArray(std::size_t elements); // exactly that many elements follow
    void endArray();

    // The bytes, or the first failure; also refused when reading them back would take more
    // than their size justifies. Gives what reading them back counts against its budget.
    Result<Bytes> finish(std::size_t* readCost = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
Result<Value> decodeAmf3(std::span<const std::uint8_t> bytes, std::size_t budget);
// The same for bytes still being written: reads them as they come, and waits for the end of
// the feed before it accepts. A feed closed with an error is refused with that error.
class ByteFeed;
Result<Value> decodeAmf3(const ByteFeed& feed, std::size_t budget);

} // namespace rt
