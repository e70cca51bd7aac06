#include "platform/serial/Amf3.h"

#include <bit>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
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
        std::size_t i = Hash{}(k) & (slots_.size() - 1);
        while (slots_[i].used) {
            if (slots_[i].key == k) return {&slots_[i].value, false};
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = Slot{k, v, true};
        ++size_;
        return {&slots_[i].value, true};
    }
    V* find(const K& k) {
        if (slots_.empty()) return nullptr;
        std::size_t i = Hash{}(k) & (slots_.size() - 1);
        while (slots_[i].used) {
            if (slots_[i].key == k) return &slots_[i].value;
            i = (i + 1) & (slots_.size() - 1);
        }
        return nullptr;
    }

private:
    struct Slot {
        K key{};
        V value{};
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
    std::size_t operator()(std::string_view s) const {
        std::uint64_t h = 1469598103934665603ULL; // FNV-1a, then a final mix for the low bits
        for (char c : s) h = (h ^ std::uint8_t(c)) * 1099511628211ULL;
        return std::size_t(h ^ (h >> 32));
    }
};

class Writer {
public:
    Bytes out;

    void value(const Value& v, std::size_t depth) {
        switch (v.type()) {
        case Value::Type::Undefined: out.push_back(kUndefined); break;
        case Value::Type::Null: out.push_back(kNull); break;
        case Value::Type::Bool: out.push_back(v.asBool() ? kTrue : kFalse); break;
        case Value::Type::Integer: integer(v.asInt()); break;
        case Value::Type::Double:
            out.push_back(kDouble);
            number(v.asNumber());
            break;
        case Value::Type::String:
            out.push_back(kString);
            string(v.asString());
            break;
        case Value::Type::Date:
            out.push_back(kDate);
            ++objectCount_; // the reader enters every date in the object table
            u29(1);
            number(v.asDate());
            break;
        case Value::Type::ByteArray: byteArray(v); break;
        case Value::Type::Array: array(v, depth); break;
        case Value::Type::Object: object(v, depth); break;
        }
    }

private:
    struct Seen {
        std::uint32_t index = 0;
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
        for (int shift = 56; shift >= 0; shift -= 8) out.push_back(std::uint8_t(bits >> shift));
    }

    void u29(std::uint32_t v) {
        if (v < 0x80) {
            out.push_back(std::uint8_t(v));
        } else if (v < 0x4000) {
            out.push_back(std::uint8_t((v >> 7) | 0x80));
            out.push_back(std::uint8_t(v & 0x7F));
        } else if (v < 0x200000) {
            out.push_back(std::uint8_t((v >> 14) | 0x80));
            out.push_back(std::uint8_t(((v >> 7) & 0x7F) | 0x80));
            out.push_back(std::uint8_t(v & 0x7F));
        } else {
            out.push_back(std::uint8_t((v >> 22) | 0x80));
            out.push_back(std::uint8_t(((v >> 15) & 0x7F) | 0x80));
            out.push_back(std::uint8_t(((v >> 8) & 0x7F) | 0x80));
            out.push_back(std::uint8_t(v & 0xFF));
        }
    }

    void inlineLength(std::size_t n, const char* what) {
        if (n > kMaxInlineLength) throw Failure{std::string("AMF3: ") + what + " too long to write"};
        u29(std::uint32_t(n << 1) | 1);
    }

    // A string without marker: values, keys and class names share one reference table.
    void string(const std::string& s) {
        if (s.empty()) {
            out.push_back(0x01);
            return;
        }
        auto [index, added] = strings_.tryEmplace(s, stringCount_);
        if (!added) {
            u29(*index << 1);
            return;
        }
        ++stringCount_;
        inlineLength(s.size(), "string");
        out.insert(out.end(), s.begin(), s.end());
    }

    // True when the instance was written before and a reference went out instead.
    bool reference(const Value& v) {
        // Held by one handle only, it cannot turn up again: no need to remember it.
        if (!v.isSharedInstance()) {
            ++objectCount_;
            return false;
        }
        auto [seen, added] = seen_.tryEmplace(v.identity(), Seen{objectCount_, false});
        if (added) {
            ++objectCount_;
            return false;
        }
        if (!seen->done) throw Failure{"AMF3: a value that contains itself cannot be written"};
        u29(seen->index << 1);
        return true;
    }

    void finished(const Value& v) {
        if (Seen* seen = seen_.find(v.identity())) seen->done = true;
    }

    void checkDepth(std::size_t depth) {
        if (depth >= amf3MaxDepth) throw Failure{"AMF3: value nested too deeply to write"};
    }

    void byteArray(const Value& v) {
        out.push_back(kByteArray);
        if (reference(v)) return;
        const Bytes& b = v.asBytes();
        inlineLength(b.size(), "byte array");
        out.insert(out.end(), b.begin(), b.end());
        finished(v);
    }

    void dynamicMember(const Value::Member& m, std::size_t depth) {
        // The empty name ends the member list on the wire.
        if (m.first.empty()) throw Failure{"AMF3: a member with an empty name cannot be written"};
        string(m.first);
        value(m.second, depth + 1);
    }

    void array(const Value& v, std::size_t depth) {
        checkDepth(depth);
        out.push_back(kArray);
        if (reference(v)) return;
        inlineLength(v.elements().size(), "array");
        for (const Value::Member& m : v.members()) dynamicMember(m, depth);
        out.push_back(0x01);
        for (const Value& e : v.elements()) value(e, depth + 1);
        finished(v);
    }

    void object(const Value& v, std::size_t depth) {
        checkDepth(depth);
        out.push_back(kObject);
        if (reference(v)) return;
        const std::string& className = v.className();
        if (className.empty()) {
            traits(anonymousTraits_, [&] {
                u29(0x0B); // inline traits, dynamic, no sealed members
                out.push_back(0x01);
            });
            for (const Value::Member& m : v.members()) dynamicMember(m, depth);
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
                if (count >= (std::size_t(1) << 25)) throw Failure{"AMF3: too many members to write"};
                u29(std::uint32_t(count << 4) | 0x03); // inline traits, sealed
                string(className);
                for (const Value::Member& m : v.members()) string(m.first);
            });
            for (const Value::Member& m : v.members()) value(m.second, depth + 1);
        }
        finished(v);
    }

    template <class Inline>
    void traits(std::int64_t& index, Inline writeInline) {
        if (index >= 0) {
            u29(std::uint32_t(index << 2) | 0x01);
            return;
        }
        index = traitCount_++;
        writeInline();
    }

    // Views into the value being written, which outlives the writer.
    FlatMap<std::string_view, std::uint32_t, TextHash> strings_;
    std::uint32_t stringCount_ = 0;
    FlatMap<const void*, Seen, PointerHash> seen_;
    std::unordered_map<std::string, std::int64_t> classTraits_;
    std::int64_t anonymousTraits_ = -1;
    std::int64_t traitCount_ = 0;
    std::uint32_t objectCount_ = 0;
};

// ---- reading -----------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in) : in_(in), copyBudget_(std::size_t(16) << 20) {
        // Names taken from a table (member names, class names, and the names of reused
        // traits) are copied; keep those copies in proportion to the input so a few bytes
        // cannot ask for gigabytes. String values share their text and cost nothing here.
        copyBudget_ += 64 * in.size();
    }

    Value value(std::size_t depth) {
        const std::size_t at = pos_;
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
        case kDate: return date(at);
        case kArray: return array(depth, at);
        case kObject: return object(depth, at);
        case kByteArray: return byteArray(at);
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
        if (pos_ != in_.size()) fail(pos_, std::to_string(in_.size() - pos_) + " trailing bytes after the value");
    }

private:
    struct Traits {
        std::string className;
        std::vector<std::string> sealed;
        std::vector<std::uint32_t> sealedIds;
        bool dynamic = false;
    };
    struct Entry {
        Value value;
        bool complete = false;
    };

    [[noreturn]] void fail(std::size_t at, const std::string& what) {
        throw Failure{"AMF3: " + what + " at byte " + std::to_string(at)};
    }

    static std::string hex(std::uint8_t b) {
        const char* digits = "0123456789abcdef";
        return std::string("0x") + digits[b >> 4] + digits[b & 15];
    }

    std::size_t remaining() const { return in_.size() - pos_; }

    std::uint8_t byte() {
        if (pos_ >= in_.size()) fail(pos_, "input ends early");
        return in_[pos_++];
    }

    std::uint32_t u29() {
        std::uint32_t v = 0;
        for (int i = 0; i < 3; ++i) {
            const std::uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        return (v << 8) | byte();
    }

    double number() {
        if (remaining() < 8) fail(pos_, "input ends inside a double");
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | in_[pos_++];
        return std::bit_cast<double>(bits);
    }

    // Every element takes at least one byte, so a count past the input is a lie.
    std::size_t count(std::uint32_t header, std::size_t at, std::size_t bytesEach, const char* what) {
        const std::size_t n = header >> 1;
        if (n > remaining() / bytesEach)
            fail(at, std::string(what) + " of " + std::to_string(n) + " runs past the input");
        return n;
    }

    // Reads a string; its table entry, or null for the empty string (never in the table).
    // Also leaves the string's id in lastId_: 0 for the empty string, else one per distinct
    // text, so member lists can be checked for repeated names without comparing text.
    const std::shared_ptr<const std::string>* stringEntry() {
        const std::size_t at = pos_;
        const std::uint32_t header = u29();
        if (!(header & 1)) {
            const std::size_t index = header >> 1;
            if (index >= strings_.size()) fail(at, "string reference " + std::to_string(index) + " out of range");
            lastId_ = stringIds_[index];
            return &strings_[index];
        }
        const std::size_t n = count(header, at, 1, "string");
        lastId_ = 0;
        if (n == 0) return nullptr;
        strings_.push_back(std::make_shared<const std::string>(reinterpret_cast<const char*>(in_.data() + pos_), n));
        pos_ += n;
        auto [it, added] = idOf_.try_emplace(*strings_.back(), std::uint32_t(seenIn_.size()));
        if (added) seenIn_.push_back(0);
        lastId_ = it->second;
        stringIds_.push_back(lastId_);
        return &strings_.back();
    }

    // A name or class name: a copy of its own.
    std::string string() {
        const std::size_t at = pos_;
        const std::shared_ptr<const std::string>* entry = stringEntry();
        if (!entry) return {};
        countCopy(**entry, at);
        return **entry;
    }

    // A string value shares the table's text.
    Value stringValue() {
        const std::shared_ptr<const std::string>* entry = stringEntry();
        return entry ? Value::sharedString(*entry) : Value("");
    }

    // Members, and the ids of their names, are collected on stacks shared by all open
    // member lists; a nested list pops its own before the outer one goes on, so each list
    // stays contiguous and ends up in one allocation of the right size.
    std::size_t beginMembers() const { return pending_.size(); }
    // After the value is read, so nested lists never see this member half-added.
    void addMember(std::uint32_t id, std::string key, Value v) {
        memberIds_.push_back(id);
        pending_.emplace_back(std::move(key), std::move(v));
    }
    void endMembers(Value& target, std::size_t start) {
        const std::uint64_t serial = ++listSerial_;
        bool repeats = false;
        for (std::size_t i = start; i < memberIds_.size(); ++i) {
            std::uint64_t& seen = seenIn_[memberIds_[i]];
            repeats = repeats || seen == serial;
            seen = serial;
        }
        memberIds_.resize(start);
        if (pending_.size() == start) return;
        std::vector<Value::Member> members(std::make_move_iterator(pending_.begin() + std::ptrdiff_t(start)),
                                           std::make_move_iterator(pending_.end()));
        pending_.resize(start);
        target.assignMembers(std::move(members), !repeats);
    }

    void countCopy(const std::string& s, std::size_t at) {
        if (s.size() > copyBudget_) fail(at, "names taken from the tables copy more than the input justifies");
        copyBudget_ -= s.size();
    }

    const Value& referenced(std::uint32_t header, std::size_t at, Value::Type expected) {
        const std::size_t index = header >> 1;
        if (index >= objects_.size()) fail(at, "object reference " + std::to_string(index) + " out of range");
        const Entry& e = objects_[index];
        if (!e.complete) fail(at, "reference to a value that is still being read (a cycle)");
        if (e.value.type() != expected)
            fail(at, std::string("reference to a ") + e.value.typeName() + " where another kind was marked");
        return e.value;
    }

    void checkDepth(std::size_t depth, std::size_t at) {
        if (depth >= amf3MaxDepth) fail(at, "values nested deeper than " + std::to_string(amf3MaxDepth));
    }

    Value date(std::size_t at) {
        const std::uint32_t header = u29();
        if (!(header & 1)) return referenced(header, at, Value::Type::Date);
        Value d = Value::date(number());
        objects_.push_back({d, true});
        return d;
    }

    Value byteArray(std::size_t at) {
        const std::uint32_t header = u29();
        if (!(header & 1)) return referenced(header, at, Value::Type::ByteArray);
        const std::size_t n = count(header, at, 1, "byte array");
        Value b = Value::byteArray(Bytes(in_.begin() + std::ptrdiff_t(pos_), in_.begin() + std::ptrdiff_t(pos_ + n)));
        pos_ += n;
        objects_.push_back({b, true});
        return b;
    }

    Value array(std::size_t depth, std::size_t at) {
        checkDepth(depth, at);
        const std::uint32_t header = u29();
        if (!(header & 1)) return referenced(header, at, Value::Type::Array);
        const std::size_t n = count(header, at, 1, "array");
        Value a = Value::array();
        const std::size_t slot = objects_.size();
        objects_.push_back({a, false});
        const std::size_t names = beginMembers();
        for (;;) {
            std::string key = string();
            if (key.empty()) break;
            const std::uint32_t id = lastId_;
            Value v = value(depth + 1);
            addMember(id, std::move(key), std::move(v));
        }
        endMembers(a, names);
        a.resize(n);
        for (std::size_t i = 0; i < n; ++i) a.set(i, value(depth + 1));
        objects_[slot].complete = true;
        return a;
    }

    Value object(std::size_t depth, std::size_t at) {
        checkDepth(depth, at);
        const std::uint32_t header = u29();
        if (!(header & 1)) return referenced(header, at, Value::Type::Object);
        const Traits& t = traits(header, at);
        countCopy(t.className, at);
        Value o = Value::object(t.className);
        const std::size_t slot = objects_.size();
        objects_.push_back({o, false});
        const std::size_t names = beginMembers();
        for (std::size_t i = 0; i < t.sealed.size(); ++i) {
            countCopy(t.sealed[i], at);
            Value v = value(depth + 1);
            addMember(t.sealedIds[i], t.sealed[i], std::move(v));
        }
        if (t.dynamic) {
            for (;;) {
                std::string key = string();
                if (key.empty()) break;
                const std::uint32_t id = lastId_;
                Value v = value(depth + 1);
                addMember(id, std::move(key), std::move(v));
            }
        }
        endMembers(o, names);
        objects_[slot].complete = true;
        return o;
    }

    const Traits& traits(std::uint32_t header, std::size_t at) {
        if (!(header & 2)) {
            const std::size_t index = header >> 2;
            if (index >= traits_.size()) fail(at, "traits reference " + std::to_string(index) + " out of range");
            return traits_[index];
        }
        if (header & 4) fail(at, "externalizable objects are not supported");
        Traits t;
        t.dynamic = header & 8;
        const std::size_t sealed = header >> 4;
        if (sealed > remaining()) fail(at, "traits with " + std::to_string(sealed) + " members run past the input");
        t.className = string();
        t.sealed.reserve(sealed);
        t.sealedIds.reserve(sealed);
        for (std::size_t i = 0; i < sealed; ++i) {
            t.sealed.push_back(string());
            t.sealedIds.push_back(lastId_);
        }
        traits_.push_back(std::move(t));
        return traits_.back();
    }

    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
    std::size_t copyBudget_;
    std::vector<std::shared_ptr<const std::string>> strings_; // idOf_ holds views into the texts
    std::vector<std::uint32_t> stringIds_; // per string-table entry
    std::unordered_map<std::string_view, std::uint32_t> idOf_;
    std::vector<std::uint64_t> seenIn_{0}; // per id: the member list that last used it
    std::vector<std::uint32_t> memberIds_;
    std::vector<Value::Member> pending_;
    std::uint64_t listSerial_ = 0;
    std::uint32_t lastId_ = 0;
    std::deque<Traits> traits_; // objects hold on to their traits while nested ones add more
    std::vector<Entry> objects_;
};

} // namespace

Result<Bytes> encodeAmf3(const Value& value) {
    try {
        Writer w;
        w.value(value, 0);
        return Result<Bytes>::success(std::move(w.out));
    } catch (const Failure& f) {
        return Result<Bytes>::failure(f.message);
    } catch (const std::bad_alloc&) {
        return Result<Bytes>::failure("AMF3: out of memory while writing");
    }
}

Result<Value> decodeAmf3(std::span<const std::uint8_t> bytes) {
    try {
        Reader r(bytes);
        Value v = r.value(0);
        r.finish();
        return Result<Value>::success(std::move(v));
    } catch (const Failure& f) {
        return Result<Value>::failure(f.message);
    } catch (const std::bad_alloc&) {
        return Result<Value>::failure("AMF3: out of memory while reading");
    }
}

} // namespace rt
