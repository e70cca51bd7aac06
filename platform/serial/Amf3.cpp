#include "platform/serial/Amf3.h"
#include "platform/serial/ByteFeed.h"
#include "platform/serial/TextHash.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rt {

namespace {

enum Marker : std::uint8_t {
    kUndefined = 0x00,
    kNull = 0x01,
    kFalse = 0x02,
    kTrue = 0x03,
    kInteger = 0x04,
    kDouble = 0x05,
    kString = 0x06,
    kXmlDoc = 0x07,
    kDate = 0x08,
    kArray = 0x09,
    kObject = 0x0A,
    kXml = 0x0B,
    kByteArray = 0x0C,
    kVectorInt = 0x0D,
    kVectorUint = 0x0E,
    kVectorDouble = 0x0F,
    kVectorObject = 0x10,
    kDictionary = 0x11,
};

constexpr std::int64_t kIntMin = -(std::int64_t(1) << 28);
constexpr std::int64_t kIntMax = (std::int64_t(1) << 28) - 1;
constexpr std::uint32_t kU29Max = (1u << 29) - 1;
constexpr std::size_t kMaxInlineLength = (std::size_t(1) << 28) - 1; // a length shifted left once must fit U29
constexpr std::size_t kMaxSealedMembers = (std::size_t(1) << 25) - 1; // shifted left four times

// What the decode budget counts for each piece, about the bytes it takes once read. Writer
// and reader count alike, so the writer knows whether its output will read back.
// Fixed figures rather than sizeof, so a smaller Value never changes which files are accepted.
constexpr std::size_t kElementCost = 32;
constexpr std::size_t kMemberCost = 64; // plus the name's length
static_assert(sizeof(Value) <= kElementCost && sizeof(Value::Member) <= kMemberCost);
constexpr std::size_t kNodeCost = 144; // an array's or object's shared node and its reference-table slot
constexpr std::size_t kStringCost = 80; // shared text, plus its length, and its table entries
constexpr std::size_t kByteArrayCost = 72; // plus its length
constexpr std::size_t kDateCost = 32; // its reference-table slot
constexpr std::size_t kTraitsCost = 96; // plus the class name's length
constexpr std::size_t kSealedCost = sizeof(std::string) + sizeof(std::uint32_t); // plus the name's length
constexpr std::size_t kBudgetFloor = std::size_t(16) << 20;
constexpr std::size_t kBudgetPerByte = 128; // plain AMF needs at most about 60
constexpr std::size_t kBudgetPerPackedByte = 512;

std::size_t budgetOf(std::size_t floor, std::size_t perByte, std::size_t bytes) {
    if (bytes >= (amf3MaxDecodeBytes - floor) / perByte) return amf3MaxDecodeBytes;
    return floor + perByte * bytes;
}

struct Failure {
    std::string message;
};

// ---- writing -----------------------------------------------------------------------------

// An open-addressing map for the writer's tables: a save has a few hundred thousand
// instances and keys to look up, and node-based maps spend most of the time allocating.
template <class K, class V, class Hash>
class FlatMap {
public:
    // The value for k, inserting v when k is new; the pointer holds until the next insert.
    std::pair<V*, bool> tryEmplace(const K& k, const V& v) {
        if ((size_ + 1) * 2 > slots_.size()) grow();
        const std::size_t h = Hash{}(k);
        std::size_t i = h & (slots_.size() - 1);
        while (slots_[i].used) {
            if (slots_[i].hash == h && slots_[i].key == k) return {&slots_[i].value, false};
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = Slot{k, v, h, true};
        ++size_;
        return {&slots_[i].value, true};
    }
    V* find(const K& k) {
        if (slots_.empty()) return nullptr;
        const std::size_t h = Hash{}(k);
        std::size_t i = h & (slots_.size() - 1);
        while (slots_[i].used) {
            if (slots_[i].hash == h && slots_[i].key == k) return &slots_[i].value;
            i = (i + 1) & (slots_.size() - 1);
        }
        return nullptr;
    }

private:
    // The whole hash is kept so a probe past other keys compares no text.
    struct Slot {
        K key{};
        V value{};
        std::size_t hash = 0;
        bool used = false;
    };
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{});
        size_ = 0;
        for (Slot& s : old)
            if (s.used) tryEmplace(s.key, s.value);
    }
    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

struct PointerHash {
    std::size_t operator()(const void* p) const {
        std::uint64_t h = std::uint64_t(reinterpret_cast<std::uintptr_t>(p)) * 0x9E3779B97F4A7C15ULL;
        return std::size_t(h ^ (h >> 29));
    }
};

struct TextHash {
    std::size_t operator()(std::string_view s) const { return textHash(s); }
};

// The writer's output: one capacity check for each piece written rather than for each byte.
class ByteSink {
public:
    std::uint8_t* room(std::size_t n) {
        if (bytes_.size() - used_ < n)
            bytes_.resize(std::max(bytes_.size() * 2, std::max<std::size_t>(used_ + n, 4096)));
        std::uint8_t* at = bytes_.data() + used_;
        used_ += n;
        return at;
    }
    void push_back(std::uint8_t b) { *room(1) = b; }
    void append(const void* data, std::size_t n) {
        if (n > 0) std::memcpy(room(n), data, n);
    }
    std::size_t size() const { return used_; }
    Bytes take() {
        bytes_.resize(used_);
        return std::move(bytes_);
    }

private:
    Bytes bytes_;
    std::size_t used_ = 0;
};

class Writer {
public:
    ByteSink out;
    std::size_t readCost = 0; // what reading `out` back counts against its budget

    // Gives the height: how many arrays and objects deep the value goes, through shared
    // branches too (0 for anything else).
    std::size_t value(const Value& v, std::size_t depth) {
        switch (v.type()) {
        case Value::Type::Undefined: out.push_back(kUndefined); return 0;
        case Value::Type::Null: out.push_back(kNull); return 0;
        case Value::Type::Bool: out.push_back(v.asBool() ? kTrue : kFalse); return 0;
        case Value::Type::Integer: integer(v.asInt()); return 0;
        case Value::Type::Double:
            out.push_back(kDouble);
            number(v.asNumber());
            return 0;
        case Value::Type::String:
            out.push_back(kString);
            string(v.asString());
            return 0;
        case Value::Type::Date:
            out.push_back(kDate);
            ++objectCount_; // the reader enters every date in the object table
            readCost += kDateCost;
            u29(1);
            number(v.asDate());
            return 0;
        case Value::Type::ByteArray: byteArray(v); return 0;
        case Value::Type::Array: return array(v, depth);
        case Value::Type::Object: return object(v, depth);
        }
        return 0;
    }

    // Pieces of a value written as it is made (Amf3Stream): the same bytes and the same
    // counts as writing the finished value.
    void openObject(std::size_t depth) {
        checkDepth(depth);
        out.push_back(kObject);
        ++objectCount_;
        readCost += kNodeCost;
        traits(anonymousTraits_, [&] {
            readCost += kTraitsCost;
            u29(0x0B);
            out.push_back(0x01);
        });
    }
    void memberName(std::string_view name) {
        if (name.empty()) throw Failure{"AMF3: a member with an empty name cannot be written"};
        readCost += kMemberCost + name.size();
        string(name);
    }
    // A name whose text never moves (a literal, a table's): found again by its address, as
    // a save writes the same few hundred names a million times.
    void fixedMemberName(std::string_view name) {
        if (name.empty()) throw Failure{"AMF3: a member with an empty name cannot be written"};
        Pinned& pinned = pinned_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3 ^ name.size()) % pinned_.size()];
        if (pinned.data == name.data() && pinned.size == name.size()) {
            readCost += kMemberCost + name.size();
            u29(std::uint64_t(pinned.index) << 1);
            return;
        }
        memberName(name);
        pinned = {name.data(), name.size(), *strings_.find(name)};
    }
    void closeObject() { out.push_back(0x01); }
    void openArray(std::size_t n, std::size_t depth) {
        checkDepth(depth);
        out.push_back(kArray);
        ++objectCount_;
        inlineLength(n, "array");
        readCost += kNodeCost + n * kElementCost;
        out.push_back(0x01);
    }
    void doubleValue(double d) {
        out.push_back(kDouble);
        number(d);
    }
    void integerValue(std::int64_t i) { integer(i); }

    // Values written piece by piece are gone before the writer is: it keeps its own copy of
    // each text it refers back to, and every instance it may refer back to.
    bool streaming = false;
    bool givenWhole = false; // the next instance is a whole value given to a stream

private:
    struct Seen {
        std::uint32_t index = 0;
        std::uint32_t height = 0;
        bool done = false;
    };

    void integer(std::int64_t i) {
        if (i < kIntMin || i > kIntMax) {
            out.push_back(kDouble);
            number(double(i));
            return;
        }
        out.push_back(kInteger);
        u29(std::uint32_t(i) & kU29Max);
    }

    void number(double d) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
        std::uint8_t* at = out.room(8);
        for (int i = 0; i < 8; ++i) at[i] = std::uint8_t(bits >> (56 - 8 * i));
    }

    void u29(std::uint64_t v) {
        // A reference index past the range would wrap around and point at another value.
        if (v > kU29Max) throw Failure{"AMF3: too many values to refer back to"};
        if (v < 0x80) {
            out.push_back(std::uint8_t(v));
        } else if (v < 0x4000) {
            std::uint8_t* at = out.room(2);
            at[0] = std::uint8_t((v >> 7) | 0x80);
            at[1] = std::uint8_t(v & 0x7F);
        } else if (v < 0x200000) {
            std::uint8_t* at = out.room(3);
            at[0] = std::uint8_t((v >> 14) | 0x80);
            at[1] = std::uint8_t(((v >> 7) & 0x7F) | 0x80);
            at[2] = std::uint8_t(v & 0x7F);
        } else {
            std::uint8_t* at = out.room(4);
            at[0] = std::uint8_t((v >> 22) | 0x80);
            at[1] = std::uint8_t(((v >> 15) & 0x7F) | 0x80);
            at[2] = std::uint8_t(((v >> 8) & 0x7F) | 0x80);
            at[3] = std::uint8_t(v & 0xFF);
        }
    }

    void inlineLength(std::size_t n, const char* what) {
        if (n > kMaxInlineLength) throw Failure{std::string("AMF3: ") + what + " too long to write"};
        u29((n << 1) | 1);
    }

    // A string without marker: values, keys and class names share one reference table.
    void string(std::string_view s) {
        if (s.empty()) {
            out.push_back(0x01);
            return;
        }
        if (streaming) {
            if (const std::uint32_t* index = strings_.find(s)) {
                u29(*index << 1);
                return;
            }
            ownTexts_.emplace_back(s);
            strings_.tryEmplace(ownTexts_.back(), stringCount_);
        } else if (auto [index, added] = strings_.tryEmplace(s, stringCount_); !added) {
            u29(*index << 1);
            return;
        }
        ++stringCount_;
        readCost += kStringCost + s.size();
        inlineLength(s.size(), "string");
        out.append(s.data(), s.size());
    }

    // The instance as written before, when a reference went out instead; null when it is
    // new here.
    const Seen* reference(const Value& v, std::size_t depth) {
        // Held by one handle only, it cannot turn up again: no need to remember it. A whole
        // value given to a stream is held by the caller alone, who may give it again.
        const bool given = std::exchange(givenWhole, false);
        if (!given && !v.isSharedInstance()) {
            ++objectCount_;
            return nullptr;
        }
        auto [seen, added] = seen_.tryEmplace(v.identity(), Seen{objectCount_, 0, false});
        if (added) {
            if (streaming) kept_.push_back(v);
            ++objectCount_;
            return nullptr;
        }
        if (!seen->done) throw Failure{"AMF3: a value that contains itself cannot be written"};
        // A branch shared deeper down still counts its full depth when read back.
        if (depth + seen->height > amf3MaxDepth) throw Failure{"AMF3: value nested too deeply to write"};
        u29(std::uint64_t(seen->index) << 1);
        return seen;
    }

    void finished(const Value& v, std::size_t height) {
        if (!streaming && !v.isSharedInstance()) return; // never entered in seen_
        if (Seen* seen = seen_.find(v.identity())) {
            seen->done = true;
            seen->height = std::uint32_t(height);
        }
    }

    void checkDepth(std::size_t depth) {
        if (depth >= amf3MaxDepth) throw Failure{"AMF3: value nested too deeply to write"};
    }

    void byteArray(const Value& v) {
        out.push_back(kByteArray);
        if (reference(v, 0)) return;
        const Bytes& b = v.asBytes();
        readCost += kByteArrayCost + b.size();
        inlineLength(b.size(), "byte array");
        out.append(b.data(), b.size());
        finished(v, 0);
    }

    std::size_t dynamicMember(const Value::Member& m, std::size_t depth) {
        // The empty name ends the member list on the wire.
        if (m.first.empty()) throw Failure{"AMF3: a member with an empty name cannot be written"};
        readCost += kMemberCost + m.first.size();
        string(m.first);
        return value(m.second, depth + 1);
    }

    std::size_t array(const Value& v, std::size_t depth) {
        checkDepth(depth);
        out.push_back(kArray);
        if (const Seen* seen = reference(v, depth)) return seen->height;
        const std::size_t n = v.elements().size();
        inlineLength(n, "array");
        readCost += kNodeCost + n * kElementCost;
        std::size_t height = 0;
        for (const Value::Member& m : v.members()) height = std::max(height, dynamicMember(m, depth));
        out.push_back(0x01);
        for (const Value& e : v.elements()) height = std::max(height, value(e, depth + 1));
        finished(v, height + 1);
        return height + 1;
    }

    std::size_t object(const Value& v, std::size_t depth) {
        checkDepth(depth);
        out.push_back(kObject);
        if (const Seen* seen = reference(v, depth)) return seen->height;
        const std::string& className = v.className();
        readCost += kNodeCost + className.size();
        std::size_t height = 0;
        if (className.empty()) {
            traits(anonymousTraits_, [&] {
                readCost += kTraitsCost;
                u29(0x0B); // inline traits, dynamic, no sealed members
                out.push_back(0x01);
            });
            for (const Value::Member& m : v.members()) height = std::max(height, dynamicMember(m, depth));
            out.push_back(0x01);
        } else {
            std::string signature = className;
            for (const Value::Member& m : v.members()) {
                signature.push_back('\0');
                signature += m.first;
            }
            auto [it, added] = classTraits_.try_emplace(std::move(signature), -1);
            traits(it->second, [&] {
                const std::size_t count = v.members().size();
                if (count > kMaxSealedMembers) throw Failure{"AMF3: too many members to write"};
                readCost += kTraitsCost + className.size();
                u29((count << 4) | 0x03); // inline traits, sealed
                string(className);
                for (const Value::Member& m : v.members()) {
                    readCost += kSealedCost + m.first.size();
                    string(m.first);
                }
            });
            for (const Value::Member& m : v.members()) {
                readCost += kMemberCost + m.first.size();
                height = std::max(height, value(m.second, depth + 1));
            }
        }
        finished(v, height + 1);
        return height + 1;
    }

    template <class Inline>
    void traits(std::int64_t& index, Inline writeInline) {
        if (index >= 0) {
            u29((std::uint64_t(index) << 2) | 0x01);
            return;
        }
        index = traitCount_++;
        writeInline();
    }

    // Views into the value being written, which outlives the writer, or into ownTexts_.
    FlatMap<std::string_view, std::uint32_t, TextHash> strings_;
    std::deque<std::string> ownTexts_;
    std::vector<Value> kept_;
    struct Pinned {
        const char* data = nullptr;
        std::size_t size = 0;
        std::uint32_t index = 0;
    };
    std::array<Pinned, 1024> pinned_{};
    std::uint32_t stringCount_ = 0;
    FlatMap<const void*, Seen, PointerHash> seen_;
    std::unordered_map<std::string, std::int64_t> classTraits_;
    std::int64_t anonymousTraits_ = -1;
    std::int64_t traitCount_ = 0;
    std::uint32_t objectCount_ = 0;
};

// ---- reading -----------------------------------------------------------------------------

// The reader's reference table, in pieces from the value pool: a save enters an object or
// array every twenty bytes or so, and a table in one piece would be fresh memory, faulted in
// page by page, on every load.
template <class T>
class EntryTable {
public:
    EntryTable() = default;
    EntryTable(const EntryTable&) = delete;
    EntryTable& operator=(const EntryTable&) = delete;
    ~EntryTable() {
        for (std::size_t i = 0; i < size_; ++i) (*this)[i].~T();
        for (T* chunk : chunks_) valuePool::deallocate(chunk, kChunkBytes);
    }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return chunks_[i / kPerChunk][i % kPerChunk]; }
    void push_back(T entry) {
        if (size_ == chunks_.size() * kPerChunk) {
            if (chunks_.size() == chunks_.capacity())
                chunks_.reserve(chunks_.size() * 2 + 16); // then the push cannot throw
            chunks_.push_back(static_cast<T*>(valuePool::allocate(kChunkBytes)));
        }
        new (&chunks_[size_ / kPerChunk][size_ % kPerChunk]) T(std::move(entry));
        ++size_;
    }

private:
    static constexpr std::size_t kChunkBytes = 2048; // the pool's largest piece
    static constexpr std::size_t kPerChunk = kChunkBytes / sizeof(T);
    std::vector<T*> chunks_;
    std::size_t size_ = 0;
};

class Reader {
public:
    Reader(std::span<const std::uint8_t> in, std::size_t budget)
        : in_(in), budget_(std::min(budget, amf3MaxDecodeBytes)), initialBudget_(budget_) {}
    Reader(const ByteFeed& feed, std::size_t budget) : Reader(std::span(feed.data(), 0), budget) { feed_ = &feed; }

    // Leaves the value's height in height_ (see Writer::value).
    Value value(std::size_t depth) {
        const std::size_t at = pos_;
        height_ = 0;
        const std::uint8_t marker = byte();
        switch (marker) {
        case kUndefined: return {};
        case kNull: return nullptr;
        case kFalse: return false;
        case kTrue: return true;
        case kInteger: {
            const std::uint32_t u = u29();
            return std::int64_t(u & 0x10000000 ? std::int32_t(u) - 0x20000000 : std::int32_t(u));
        }
        case kDouble: return number();
        case kString: return stringValue();
        case kDate: return date(depth, at);
        case kArray: return array(depth, at);
        case kObject: return object(depth, at);
        case kByteArray: return byteArray(depth, at);
        case kXmlDoc:
        case kXml: fail(at, "XML is not supported");
        case kVectorInt:
        case kVectorUint:
        case kVectorDouble:
        case kVectorObject: fail(at, "typed vectors are not supported");
        case kDictionary: fail(at, "dictionaries are not supported");
        default: fail(at, "unknown marker " + hex(marker));
        }
    }

    void finish() {
        std::size_t end = in_.size();
        if (feed_) {
            // The value is whole: the rest of the input is only checked and counted, not kept.
            feed_->stopReading();
            feed_->waitFor(SIZE_MAX);
            if (!feed_->error().empty()) throw Failure{feed_->error()};
            end = feed_->length();
        }
        if (pos_ != end) fail(pos_, std::to_string(end - pos_) + " trailing bytes after the value");
    }

private:
    struct Traits {
        std::string className;
        std::vector<std::string> sealed;
        std::vector<std::uint32_t> sealedIds;
        bool dynamic = false;
    };
    // An array or object is held by the tree being read (or by kept_, once a repeated name
    // drops it), so the table keeps its identity only, not a share to take and give back for
    // each. Dates and byte arrays, which have no such identity, are kept in kept_.
    struct Entry {
        const void* instance = nullptr; // identity(), or the Value in kept_
        std::uint32_t height = 0;
        Value::Type type = Value::Type::Undefined;
        bool complete = false;
    };

    // Out of line, so the paths that read each byte keep their registers for reading.
    [[noreturn, gnu::cold, gnu::noinline]] void fail(std::size_t at, const std::string& what) {
        throw Failure{"AMF3: " + what + " at byte " + std::to_string(at)};
    }
    [[noreturn, gnu::cold, gnu::noinline]] void fail(std::size_t at, const char* what) { fail(at, std::string(what)); }
    [[noreturn, gnu::cold, gnu::noinline]] void failOutOfRange(std::size_t at, const char* what, std::size_t index) {
        fail(at, std::string(what) + " " + std::to_string(index) + " out of range");
    }
    [[noreturn, gnu::cold, gnu::noinline]] void failTooDeep(std::size_t at) {
        fail(at, "values nested deeper than " + std::to_string(amf3MaxDepth));
    }

    static std::string hex(std::uint8_t b) {
        const char* digits = "0123456789abcdef";
        return std::string("0x") + digits[b >> 4] + digits[b & 15];
    }

    std::size_t remaining() const { return in_.size() - pos_; }

    // Every check against the end of the input comes here when short, so input still being
    // written costs the paths that read each byte nothing: true once n more bytes are in,
    // false when the input ends before them. Input that ends as a bad stream is refused for
    // that, rather than for where the value ran out.
    [[gnu::noinline]] bool more(std::size_t n) {
        if (!feed_) return false;
        in_ = std::span(feed_->data(), feed_->waitFor(pos_ + n));
        if (remaining() >= n) return true;
        if (!feed_->error().empty()) throw Failure{feed_->error()};
        return false;
    }

    std::uint8_t byte() {
        if (pos_ >= in_.size() && !more(1)) [[unlikely]]
            fail(pos_, "input ends early");
        return in_[pos_++];
    }

    // Headers and names are read several times per value: away from the end of the input
    // the four bytes a U29 may take need no check each.
    std::uint32_t u29() {
        if (remaining() >= 4 || more(4)) [[likely]] {
            const std::uint8_t* p = in_.data() + pos_;
            if (!(p[0] & 0x80)) {
                pos_ += 1;
                return p[0];
            }
            if (!(p[1] & 0x80)) {
                pos_ += 2;
                return std::uint32_t(p[0] & 0x7F) << 7 | p[1];
            }
            if (!(p[2] & 0x80)) {
                pos_ += 3;
                return std::uint32_t(p[0] & 0x7F) << 14 | std::uint32_t(p[1] & 0x7F) << 7 | p[2];
            }
            pos_ += 4;
            return std::uint32_t(p[0] & 0x7F) << 22 | std::uint32_t(p[1] & 0x7F) << 15 |
                   std::uint32_t(p[2] & 0x7F) << 8 | p[3];
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 3; ++i) {
            const std::uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        return (v << 8) | byte();
    }

    double number() {
        if (remaining() < 8 && !more(8)) fail(pos_, "input ends inside a double");
        std::uint64_t bits = 0;
        std::memcpy(&bits, in_.data() + pos_, 8);
        pos_ += 8;
        if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
        return std::bit_cast<double>(bits);
    }

    // Every element takes at least one byte, so a count past the input is a lie. Asked only
    // once the count's cost is charged: asked first, a feed would be inflated that far
    // before the budget refused what the header already says.
    std::size_t count(std::uint32_t header, std::size_t at, std::size_t bytesEach, const char* what) {
        const std::size_t n = header >> 1;
        if (n > remaining() / bytesEach && !more(n * bytesEach)) failRunsPast(at, what, n);
        return n;
    }

    [[noreturn, gnu::cold, gnu::noinline]] void failRunsPast(std::size_t at, const char* what, std::size_t n) {
        fail(at, std::string(what) + " of " + std::to_string(n) + " runs past the input");
    }

    // Reads a string; its table entry, or null for the empty string (never in the table).
    // Also leaves the string's id in lastId_: 0 for the empty string, else one per distinct
    // text, so member lists can be checked for repeated names without comparing text.
    const Value* stringEntry() {
        const std::size_t at = pos_;
        const std::uint32_t header = u29();
        if (!(header & 1)) {
            const std::size_t index = header >> 1;
            if (index >= strings_.size()) failOutOfRange(at, "string reference", index);
            lastId_ = stringIds_[index];
            return &strings_[index];
        }
        lastId_ = 0;
        if (header >> 1 == 0) return nullptr;
        charge(kStringCost + (header >> 1), at, "strings");
        const std::size_t n = count(header, at, 1, "string");
        strings_.emplace_back(std::string(reinterpret_cast<const char*>(in_.data() + pos_), n));
        pos_ += n;
        auto [id, added] = idOf_.tryEmplace(strings_.back().asString(), std::uint32_t(seenIn_.size()));
        if (added) {
            seenIn_.push_back(0);
            expected_.push_back(0);
        }
        lastId_ = *id;
        stringIds_.push_back(lastId_);
        return &strings_.back();
    }

    // A class name or a sealed member's: a copy of its own.
    std::string name() {
        const std::size_t at = pos_;
        const Value* entry = stringEntry();
        if (!entry) return {};
        charge(entry->asString().size(), at, "names copied from the string table");
        return entry->asString();
    }

    // A string value shares the table's text.
    Value stringValue() {
        const Value* entry = stringEntry();
        return entry ? *entry : Value("");
    }

    // Each member list is built where it ends up, in one allocation when its size is known:
    // a class's traits give it, and an anonymous record is expected to be as long as the
    // last one that began with the same name (records of a kind share their fields).
    // The ids of the names go on a stack shared by all open lists, to check for repeats
    // once a list is complete.
    static constexpr std::size_t kExpectedMax = 256; // what one open list may hold in reserve
    void addMember(Value::Members& members, std::uint32_t id, std::string_view key, Value&& v) {
        memberIds_.push_back(id);
        members.emplace_back(std::piecewise_construct, std::forward_as_tuple(key.data(), key.size()),
                             std::forward_as_tuple(std::move(v)));
    }
    void endMembers(Value& target, Value::Members& members, std::size_t idsStart, std::uint32_t firstId) {
        const std::uint64_t serial = ++listSerial_;
        bool repeats = false;
        for (std::size_t i = idsStart; i < memberIds_.size(); ++i) {
            std::uint64_t& seen = seenIn_[memberIds_[i]];
            repeats = repeats || seen == serial;
            seen = serial;
        }
        memberIds_.resize(idsStart);
        if (members.empty()) return;
        // Merging repeats drops values the table may still be asked for.
        if (repeats)
            for (const Value::Member& m : members)
                if (m.second.identity()) kept_.push_back(m.second);
        expected_[firstId] = std::uint16_t(std::min(members.size(), kExpectedMax));
        // A list that guessed wrong keeps no more room than the budget counted for it.
        if (members.capacity() > members.size() + members.size() / 8 + 1) members.shrink_to_fit();
        target.assignMembers(std::move(members), !repeats);
    }

    // Counted before anything is built from it.
    void charge(std::size_t bytes, std::size_t at, const char* what) {
        if (bytes > budget_) overBudget(at, what);
        budget_ -= bytes;
    }

    [[noreturn, gnu::cold, gnu::noinline]] void overBudget(std::size_t at, const char* what) {
        overBudget(at, std::string(what));
    }
    [[noreturn, gnu::cold, gnu::noinline]] void overBudget(std::size_t at, const std::string& what) {
        fail(at, what + " would take more memory than the input justifies (budget " + std::to_string(initialBudget_) +
                     " bytes)");
    }

    Value referenced(std::uint32_t header, std::size_t depth, std::size_t at, Value::Type expected) {
        const std::size_t index = header >> 1;
        if (index >= objects_.size()) failOutOfRange(at, "object reference", index);
        const Entry& e = objects_[index];
        if (!e.complete) fail(at, "reference to a value that is still being read (a cycle)");
        if (e.type != expected)
            fail(at, std::string("reference to a ") + kindName(e.type) + " where another kind was marked");
        // The shared branch goes as deep here as where it was first read.
        if (depth + e.height > amf3MaxDepth)
            fail(at, "values nested deeper than " + std::to_string(amf3MaxDepth) + " through a reference");
        height_ = e.height;
        if (e.type == Value::Type::Array || e.type == Value::Type::Object)
            return Value::sharedInstance(e.type, e.instance);
        return *static_cast<const Value*>(e.instance);
    }

    static const char* kindName(Value::Type type) {
        switch (type) {
        case Value::Type::Date: return "date";
        case Value::Type::ByteArray: return "byte array";
        case Value::Type::Array: return "array";
        default: return "object";
        }
    }

    void keep(const Value& v) {
        kept_.push_back(v);
        objects_.push_back({&kept_.back(), 0, v.type(), true});
    }

    void checkDepth(std::size_t depth, std::size_t at) {
        if (depth >= amf3MaxDepth) failTooDeep(at);
    }

    Value date(std::size_t depth, std::size_t at) {
        const std::uint32_t header = u29();
        if (!(header & 1)) return referenced(header, depth, at, Value::Type::Date);
        charge(kDateCost, at, "dates");
        Value d = Value::date(number());
        keep(d);
        return d;
    }

    Value byteArray(std::size_t depth, std::size_t at) {
        const std::uint32_t header = u29();
        if (!(header & 1)) return referenced(header, depth, at, Value::Type::ByteArray);
        charge(kByteArrayCost + (header >> 1), at, "byte arrays");
        const std::size_t n = count(header, at, 1, "byte array");
        Value b = Value::byteArray(Bytes(in_.begin() + std::ptrdiff_t(pos_), in_.begin() + std::ptrdiff_t(pos_ + n)));
        pos_ += n;
        keep(b);
        return b;
    }

    // Dynamic members up to the empty name that ends them; gives the greatest height among
    // them. The name is charged as if copied out of the table, as it is once placed.
    std::size_t dynamicMembers(std::size_t depth, Value::Members& members, std::uint32_t& firstId) {
        std::size_t height = 0;
        for (;;) {
            const std::size_t at = pos_;
            const Value* entry = stringEntry();
            if (!entry) return height;
            // One test for both charges; when over, the slow path names the one that failed.
            const std::size_t nameBytes = entry->asString().size();
            if (nameBytes + kMemberCost > budget_) [[unlikely]] {
                charge(nameBytes, at, "names copied from the string table");
                charge(kMemberCost, at, "members");
            } else {
                budget_ -= nameBytes + kMemberCost;
            }
            const std::uint32_t id = lastId_;
            if (members.empty()) {
                firstId = id;
                members.reserve(std::max<std::size_t>(expected_[id], 2));
            }
            const std::size_t index = std::size_t(entry - strings_.data()); // the table grows while the value is read
            Value v = value(depth + 1);
            height = std::max(height, height_);
            addMember(members, id, strings_[index].asString(), std::move(v));
        }
    }

    Value array(std::size_t depth, std::size_t at) {
        checkDepth(depth, at);
        const std::uint32_t header = u29();
        if (!(header & 1)) return referenced(header, depth, at, Value::Type::Array);
        const std::size_t cost = kNodeCost + (header >> 1) * kElementCost;
        if (cost > budget_) overBudget(at, "an array of " + std::to_string(header >> 1) + " elements");
        budget_ -= cost;
        const std::size_t n = count(header, at, 1, "array");
        Value a = Value::array();
        const std::size_t slot = objects_.size();
        objects_.push_back({a.identity(), 0, Value::Type::Array, false});
        const std::size_t ids = memberIds_.size();
        Value::Members members;
        std::uint32_t firstId = 0;
        std::size_t height = dynamicMembers(depth, members, firstId);
        endMembers(a, members, ids, firstId);
        a.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            a.push(value(depth + 1));
            height = std::max(height, height_);
        }
        return completed(slot, std::move(a), height + 1);
    }

    Value object(std::size_t depth, std::size_t at) {
        checkDepth(depth, at);
        const std::uint32_t header = u29();
        if (!(header & 1)) return referenced(header, depth, at, Value::Type::Object);
        const Traits& t = traits(header, at);
        charge(kNodeCost + t.className.size(), at, "objects");
        Value o = Value::object(t.className);
        const std::size_t slot = objects_.size();
        objects_.push_back({o.identity(), 0, Value::Type::Object, false});
        const std::size_t ids = memberIds_.size();
        Value::Members members;
        std::uint32_t firstId = t.sealed.empty() ? 0 : t.sealedIds[0];
        if (!t.sealed.empty())
            members.reserve(t.dynamic ? std::max<std::size_t>(t.sealed.size(), expected_[firstId]) : t.sealed.size());
        std::size_t height = 0;
        for (std::size_t i = 0; i < t.sealed.size(); ++i) {
            charge(kMemberCost + t.sealed[i].size(), at, "members");
            Value v = value(depth + 1);
            height = std::max(height, height_);
            addMember(members, t.sealedIds[i], t.sealed[i], std::move(v));
        }
        if (t.dynamic) height = std::max(height, dynamicMembers(depth, members, firstId));
        endMembers(o, members, ids, firstId);
        // The writer lists a named class's members in its traits.
        if (!t.className.empty() && o.size() > kMaxSealedMembers)
            fail(at, "an object of class " + t.className + " has more members than its traits can list");
        return completed(slot, std::move(o), height + 1);
    }

    Value completed(std::size_t slot, Value v, std::size_t height) {
        objects_[slot].complete = true;
        objects_[slot].height = std::uint32_t(height);
        height_ = height;
        return v;
    }

    const Traits& traits(std::uint32_t header, std::size_t at) {
        if (!(header & 2)) {
            const std::size_t index = header >> 2;
            if (index >= traits_.size()) failOutOfRange(at, "traits reference", index);
            return traits_[index];
        }
        if (header & 4) fail(at, "externalizable objects are not supported");
        Traits t;
        t.dynamic = header & 8;
        const std::size_t sealed = header >> 4;
        charge(kTraitsCost + sealed * kSealedCost, at, "traits");
        if (sealed > remaining() && !more(sealed))
            fail(at, "traits with " + std::to_string(sealed) + " members run past the input");
        t.className = name();
        t.sealed.reserve(sealed);
        t.sealedIds.reserve(sealed);
        for (std::size_t i = 0; i < sealed; ++i) {
            t.sealed.push_back(name());
            t.sealedIds.push_back(lastId_);
            // Written back, an anonymous object's members are dynamic, where the empty name ends the list.
            if (t.className.empty() && t.sealed.back().empty())
                fail(at, "an anonymous object has a member with an empty name");
        }
        traits_.push_back(std::move(t));
        return traits_.back();
    }

    std::span<const std::uint8_t> in_; // what is in so far
    std::size_t pos_ = 0;
    const ByteFeed* feed_ = nullptr; // where the rest comes from, if anywhere
    std::size_t budget_;
    const std::size_t initialBudget_;
    std::size_t height_ = 0;
    std::vector<Value> strings_; // string values sharing their text; idOf_ holds views into the texts
    std::vector<std::uint32_t> stringIds_; // per string-table entry
    FlatMap<std::string_view, std::uint32_t, TextHash> idOf_;
    std::vector<std::uint64_t> seenIn_{0}; // per id: the member list that last used it
    std::vector<std::uint16_t> expected_{0}; // per id: the length of the last list it began
    std::vector<std::uint32_t> memberIds_;
    std::uint64_t listSerial_ = 0;
    std::uint32_t lastId_ = 0;
    std::deque<Traits> traits_; // objects hold on to their traits while nested ones add more
    EntryTable<Entry> objects_;
    std::deque<Value> kept_; // stays where it is as it grows
};

} // namespace

std::size_t amf3Budget(std::size_t inputBytes) { return budgetOf(kBudgetFloor, kBudgetPerByte, inputBytes); }

std::size_t amf3PackedBudget(std::size_t packedBytes) {
    return budgetOf(kBudgetFloor, kBudgetPerPackedByte, packedBytes);
}

Result<Bytes> encodeAmf3(const Value& value) {
    std::size_t readCost = 0;
    return encodeAmf3(value, readCost);
}

Result<Bytes> encodeAmf3(const Value& value, std::size_t& readCost) {
    try {
        Writer w;
        w.value(value, 0);
        // What we write must read back.
        if (w.readCost > amf3Budget(w.out.size()))
            return Result<Bytes>::failure("AMF3: the value would take " + std::to_string(w.readCost) +
                                          " bytes to read back, more than its " + std::to_string(w.out.size()) +
                                          " bytes justify");
        readCost = w.readCost;
        return Result<Bytes>::success(w.out.take());
    } catch (const Failure& f) {
        return Result<Bytes>::failure(f.message);
    } catch (const std::bad_alloc&) {
        return Result<Bytes>::failure("AMF3: out of memory while writing");
    }
}

Result<Value> decodeAmf3(std::span<const std::uint8_t> bytes) { return decodeAmf3(bytes, amf3Budget(bytes.size())); }

struct Amf3Stream::Impl {
    Writer writer;
    std::size_t depth = 0; // of the next value
    std::string error;

    template <class Piece>
    void write(Piece piece) {
        if (!error.empty()) return;
        try {
            piece(writer);
        } catch (const Failure& f) {
            error = f.message;
        } catch (const std::bad_alloc&) {
            error = "AMF3: out of memory while writing";
        }
    }
};

Amf3Stream::Amf3Stream() : impl_(std::make_unique<Impl>()) { impl_->writer.streaming = true; }
Amf3Stream::~Amf3Stream() = default;

void Amf3Stream::value(const Value& v) {
    impl_->write([&](Writer& w) {
        w.givenWhole = v.identity() != nullptr;
        w.value(v, impl_->depth);
        w.givenWhole = false;
    });
}
void Amf3Stream::number(double d) {
    impl_->write([&](Writer& w) { w.doubleValue(d); });
}
void Amf3Stream::integer(std::int64_t i) {
    impl_->write([&](Writer& w) { w.integerValue(i); });
}
void Amf3Stream::flag(bool b) { value(Value(b)); }
void Amf3Stream::null() { value(Value(nullptr)); }
void Amf3Stream::undefined() { value(Value()); }
void Amf3Stream::beginObject() {
    impl_->write([&](Writer& w) { w.openObject(impl_->depth); });
    ++impl_->depth;
}
void Amf3Stream::key(std::string_view name) {
    impl_->write([&](Writer& w) { w.memberName(name); });
}
void Amf3Stream::fixedKey(std::string_view name) {
    impl_->write([&](Writer& w) { w.fixedMemberName(name); });
}
void Amf3Stream::endObject() {
    --impl_->depth;
    impl_->write([](Writer& w) { w.closeObject(); });
}
void Amf3Stream::beginArray(std::size_t elements) {
    impl_->write([&](Writer& w) { w.openArray(elements, impl_->depth); });
    ++impl_->depth;
}
void Amf3Stream::endArray() { --impl_->depth; }

Result<Bytes> Amf3Stream::finish(std::size_t* readCost) {
    if (!impl_->error.empty()) return Result<Bytes>::failure(impl_->error);
    Writer& w = impl_->writer;
    if (w.readCost > amf3Budget(w.out.size()))
        return Result<Bytes>::failure("AMF3: the value would take " + std::to_string(w.readCost) +
                                      " bytes to read back, more than its " + std::to_string(w.out.size()) +
                                      " bytes justify");
    if (readCost) *readCost = w.readCost;
    return Result<Bytes>::success(w.out.take());
}

namespace {

template <class Input>
Result<Value> decodeFrom(const Input& input, std::size_t budget) {
    try {
        Reader r(input, budget);
        Value v = r.value(0);
        r.finish();
        return Result<Value>::success(std::move(v));
    } catch (const Failure& f) {
        return Result<Value>::failure(f.message);
    } catch (const std::bad_alloc&) {
        return Result<Value>::failure("AMF3: out of memory while reading");
    }
}

} // namespace

Result<Value> decodeAmf3(std::span<const std::uint8_t> bytes, std::size_t budget) { return decodeFrom(bytes, budget); }

Result<Value> decodeAmf3(const ByteFeed& feed, std::size_t budget) { return decodeFrom(feed, budget); }

} // namespace rt
