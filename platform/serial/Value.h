#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace rt {

using Bytes = std::vector<std::uint8_t>;

// Storage for the small pieces of values. A save builds and drops about a million records at
// once, and the general heap spends more time on them than the save does: pieces come from
// big blocks carved in order and a block goes back as a whole once its last piece is freed.
namespace valuePool {
void* allocate(std::size_t bytes);
void deallocate(void* p, std::size_t bytes) noexcept;
} // namespace valuePool

template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(valuePool::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { valuePool::deallocate(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const {
        return true;
    }
};

// A dynamically typed value as the saves hold it: scalars, text, arrays, objects, byte
// arrays and dates.
//
// Arrays, objects and byte arrays are handles: copying a Value shares the same storage, as
// the runtime's objects do, and the AMF writer turns a shared instance into a reference.
// Use clone() for an independent copy. Scalars and strings are plain values (a string's
// text is immutable and shared between copies).
//
// Reading is forgiving (a missing key or a wrong type gives the default), writing is not:
// setting a key on something that is not an object or array is a programming error and
// throws std::logic_error.
class Value {
public:
    // The kinds held by a handle stay together, String to ByteArray.
    enum class Type : std::uint8_t { Undefined, Null, Bool, Integer, Double, String, Array, Object, ByteArray, Date };
    // Names come from the pool too: a loaded record copies out a hundred of them, and a third
    // are too long to live inside the string.
    using Key = std::basic_string<char, std::char_traits<char>, PoolAllocator<char>>;
    using Member = std::pair<Key, Value>;
    using Members = std::vector<Member, PoolAllocator<Member>>;
    using Elements = std::vector<Value, PoolAllocator<Value>>;
    struct Node;

    Value() {} // undefined
    Value(std::nullptr_t) : type_(Type::Null) {}
    Value(bool b) : type_(Type::Bool) { bool_ = b; } // over the zeroed bits, so copies copy no stray ones
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Value(T i) { setInteger(i); }
    Value(double d) : type_(Type::Double) { double_ = d; }
    Value(float f) : Value(double(f)) {}
    Value(const char* s) : Value(std::string(s)) {}
    Value(const void*) = delete; // a stray pointer must not turn into a bool
    Value(std::string s);
    Value(std::string_view s) : Value(std::string(s)) {}

    Value(const Value& other) : type_(other.type_) { copyFrom(other); }
    Value(Value&& other) noexcept : type_(other.type_) { moveFrom(other); }
    // Through a temporary: the value given may live inside the one replaced.
    Value& operator=(const Value& other) {
        Value copy(other);
        return *this = std::move(copy);
    }
    Value& operator=(Value&& other) noexcept {
        if (this == &other) return *this;
        Value taken(std::move(other));
        reset();
        type_ = taken.type_;
        moveFrom(taken);
        return *this;
    }
    ~Value() { reset(); }

    static Value array();
    static Value array(std::initializer_list<Value> elements);
    static Value object(std::string className = {});
    static Value byteArray(Bytes bytes = {});
    static Value date(double msSinceEpoch); // milliseconds since 1970-01-01 UTC

    Type type() const { return type_; }
    const char* typeName() const;
    bool isUndefined() const { return type_ == Type::Undefined; }
    bool isNull() const { return type_ == Type::Null; }
    bool isNullish() const { return type_ == Type::Undefined || type_ == Type::Null; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isInteger() const { return type_ == Type::Integer; }
    bool isDouble() const { return type_ == Type::Double; }
    bool isNumber() const { return type_ == Type::Integer || type_ == Type::Double; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }
    bool isByteArray() const { return type_ == Type::ByteArray; }
    bool isDate() const { return type_ == Type::Date; }

    // Scalars; the default comes back when the type does not fit.
    bool asBool(bool def = false) const;
    double asNumber(double def = std::numeric_limits<double>::quiet_NaN()) const;
    // An integer, or a finite double truncated toward zero (big whole numbers come back from
    // the wire as doubles).
    std::int64_t asInt(std::int64_t def = 0) const;
    const std::string& asString() const; // empty unless a string
    const Bytes& asBytes() const; // empty unless a byte array
    double asDate(double def = std::numeric_limits<double>::quiet_NaN()) const;

    // Size: elements of an array (its dense part), members of an object, bytes of a byte
    // array; 0 for anything else.
    std::size_t size() const;

    // Named members: an object's members, or the associative part of an array.
    bool has(std::string_view key) const;
    const Value* find(std::string_view key) const; // nullptr when absent
    Value get(std::string_view key) const; // undefined when absent
    double getNumber(std::string_view key, double def = std::numeric_limits<double>::quiet_NaN()) const;
    std::int64_t getInt(std::string_view key, std::int64_t def = 0) const;
    bool getBool(std::string_view key, bool def = false) const;
    std::string getString(std::string_view key, std::string_view def = {}) const;
    void set(std::string_view key, Value v); // an existing key keeps its place
    bool erase(std::string_view key);
    std::vector<std::string> keys() const; // in order of first setting
    const Members& members() const; // empty unless object or array
    // Replaces all named members at once, as a reader does; for a repeated key the last
    // value wins, in the place of the first. A reader that has already checked for repeats
    // says so and skips the check.
    void assignMembers(Members members, bool keysKnownUnique = false);

    // Dense array elements. A hole is an undefined element.
    Value at(std::size_t i) const; // also finds an associative key "i"
    void set(std::size_t i, Value v); // grows the array with holes
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, std::size_t>) void set(T i,
                                                                                                            Value v) {
        setIndex(i, std::move(v));
    }
    void push(Value v);
    void resize(std::size_t n);
    // Room for n elements of an array, or n members of an object, before they are added.
    void reserve(std::size_t n);
    const Elements& elements() const; // empty unless array

    // Objects only.
    const std::string& className() const; // empty for an anonymous object
    void setClassName(std::string name);

    Value clone() const; // deep copy, nothing shared
    bool sameInstance(const Value& other) const; // the same array/object/byte storage
    // True when another Value also holds this array, object or byte array.
    bool isSharedInstance() const;

    // Deep comparison. Numbers compare by value whatever their wire type (5 equals 5.0),
    // NaN equals NaN and -0 differs from 0, so a value equals its own round trip.
    friend bool operator==(const Value& a, const Value& b);

    // The storage identity of an array, object or byte array; nullptr otherwise.
    const void* identity() const;
    // The array or object of that identity as one more Value holding it. Only while another
    // Value still holds it: a reader's table of instances to refer back to keeps identities
    // rather than a share in each.
    static Value sharedInstance(Type type, const void* identity);

private:
    template <class T>
    void setInteger(T i) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (i > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
                type_ = Type::Double;
                double_ = double(i);
                return;
            }
        }
        type_ = Type::Integer;
        int_ = std::int64_t(i);
    }
    template <class T>
    void setIndex(T i, Value v) {
        if constexpr (std::is_signed_v<T>)
            if (i < 0) throw std::logic_error("rt::Value: negative array index");
        set(std::size_t(i), std::move(v));
    }
    // Shared storage counts its holders itself: one piece from the pool, a handle of one
    // pointer, and the last holder frees it without an atomic step.
    struct Counted {
        std::atomic<std::size_t> holders{1};
    };
    struct Text;
    struct Stored; // a byte array's bytes
    template <class T, class... Args>
    void hold(Type type, Args&&... args);
    Node* heldNode() const;
    const std::string& heldText() const;
    Bytes& heldBytes() const;
    Node& node(const char* op);
    const Node* nodeOrNull() const;

    // Saves hold millions of values and move them about while reading: a hand-kept union
    // moves and drops them without the general visiting a variant does.
    bool holdsHandle() const { return type_ >= Type::String && type_ <= Type::ByteArray; }
    void copyFrom(const Value& other) {
        if (other.holdsHandle()) {
            handle_ = other.handle_;
            handle_->holders.fetch_add(1, std::memory_order_relaxed);
        } else {
            scalar_ = other.scalar_;
        }
    }
    // Leaves the other undefined when it held shared storage; a scalar stays as it was.
    void moveFrom(Value& other) noexcept {
        if (!other.holdsHandle()) {
            scalar_ = other.scalar_;
            return;
        }
        handle_ = other.handle_;
        // The handle left behind owns nothing, so it need not be released: reading a save
        // moves each of a million values a few times.
        other.type_ = Type::Undefined;
        other.scalar_ = Bits{};
    }
    void reset() noexcept {
        if (holdsHandle()) release();
        type_ = Type::Undefined;
        scalar_ = Bits{};
    }
    void release() noexcept; // the handle held, kept out of line

    struct Bits {
        std::uint64_t low = 0; // as wide as a handle, so a copy reads no unset bits
    };
    Type type_ = Type::Undefined;
    union {
        Bits scalar_{}; // the bits of whichever scalar is held, copied as they are
        bool bool_;
        std::int64_t int_;
        double double_;
        Counted* handle_; // a Text, Node or Stored as the type says
    };
};

} // namespace rt
