/*
 * Holds dynamically typed values: small ones sit inside the Value, while strings, byte arrays,
 * arrays and objects live in counted storage reached through a handle. hold() takes that storage
 * from valuePool and release() gives it back when the last holder lets go. The pool carves pieces
 * from large blocks per thread without a lock, and a block is reused once its count of live pieces
 * reaches zero. Reads of the wrong type fall back to a default or an empty constant, whereas
 * writes go through node(), which throws. Writes change the shared storage in place, so each
 * holder of the handle sees them; clone() is the way to a separate copy.
 */
#include "platform/serial/Value.h"

#include "platform/serial/TextHash.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace rt {

namespace valuePool {

namespace {

// Sanitizer builds keep every piece on the heap, so they still see each one's misuse.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool pooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool pooled = false;
#else
constexpr bool pooled = true;
#endif
#else
constexpr bool pooled = true;
#endif

// A power of two, because deallocate finds the block by masking off the low bits of a piece's
// address. It also serves as both alignment and size for aligned_alloc.
constexpr std::size_t blockBytes = std::size_t(256) << 10; // aligned to its size: a piece finds its block
constexpr std::size_t largestPiece = 2048; // bigger pieces are rare and go to the heap
constexpr std::size_t pieceAlign = alignof(std::max_align_t);
// Far above the number of pieces a block can hold, so frees alone cannot bring an open block's
// count to zero.
constexpr std::int64_t openBias = std::int64_t(1) << 62;

// A block counts its live pieces. While a thread still carves from it, the count is biased
// upward so frees (from any thread) cannot bring it to zero; retiring the block takes the bias
// off, less the pieces handed out.
struct Block {
    std::atomic<std::int64_t> live{openBias};
};
// The block's header size rounded up to pieceAlign, so the first piece after it is aligned as
// well.
constexpr std::size_t headerBytes = (sizeof(Block) + pieceAlign - 1) / pieceAlign * pieceAlign;

// Emptied blocks wait here for the next save rather than going back to the system, which
// would hand them out again as fresh pages to be faulted in one by one.
class SpareBlocks {
public:
    void* take() {
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                void* raw = spare_.back();
                spare_.pop_back();
                return raw;
            }
        }
        // Reached only after the lock's scope has closed, so a thread waiting on the system for
        // memory does not hold up the others.
        void* raw = std::aligned_alloc(blockBytes, blockBytes);
        if (!raw) throw std::bad_alloc();
        return raw;
    }
    void give(void* raw) {
        {
            std::lock_guard lock(mutex_);
            if (spare_.size() < kept) {
                spare_.push_back(raw);
                return;
            }
        }
        std::free(raw);
    }
    ~SpareBlocks() {
        for (void* raw : spare_) std::free(raw);
    }

private:
    // 192 MiB in blocks of 256 KiB makes 768 spare blocks; give() frees whatever comes beyond
    // that.
    static constexpr std::size_t kept = (std::size_t(192) << 20) / blockBytes; // a late-game save's record
    std::mutex mutex_;
    std::vector<void*> spare_;
};

SpareBlocks& spareBlocks() {
    static SpareBlocks* blocks = new SpareBlocks; // outlives every value, also static ones
    return *blocks;
}

// Takes pieces off the count. fetch_sub returns the count from before, so equality means this call
// brought it to zero and this thread alone recycles the block. The acquire-release order makes the
// other threads' last uses of their pieces happen before the block is handed out again.
void release(Block* block, std::int64_t pieces) {
    if (block->live.fetch_sub(pieces, std::memory_order_acq_rel) == pieces) {
        block->~Block();
        spareBlocks().give(block);
    }
}

// The block this thread is carving, with the free range from next to end. handedOut is a plain
// integer because only the owning thread allocates from here; frees go to the block's atomic count
// instead.
struct Carving {
    Block* block = nullptr;
    char* next = nullptr;
    char* end = nullptr;
    std::int64_t handedOut = 0;

    void retire() {
        // Swaps the bias for the real count. With 3 pieces handed out and 1 already freed, live is
        // openBias - 1; taking off openBias - 3 leaves 2, the pieces still in use. If all had been
        // freed, this call recycles the block itself.
        if (block) release(block, openBias - handedOut);
        block = nullptr;
        next = end = nullptr;
        handedOut = 0;
    }
    void fresh() {
        retire();
        void* raw = spareBlocks().take();
        // A spare block had its Block destroyed in release(), so the header is built anew and the
        // count starts at openBias again.
        block = new (raw) Block;
        next = static_cast<char*>(raw) + headerBytes;
        end = static_cast<char*>(raw) + blockBytes;
    }
    // Without this, a block left open when its thread ends would keep its bias and could not be
    // recycled, whoever freed its pieces.
    ~Carving() { retire(); }
};

thread_local Carving carving;

// A tree goes back in about the order it was built, so frees come in runs from one block:
// each thread sums a run and takes it off the block's count at once.
struct PendingFrees {
    // While frees are pending here the block's count is still too high by that many, so the block
    // cannot be recycled before flush().
    Block* block = nullptr;
    std::int64_t pieces = 0;

    void flush() {
        if (block) release(block, pieces);
        block = nullptr;
        pieces = 0;
    }
    ~PendingFrees() { flush(); }
};

thread_local PendingFrees pendingFrees;

} // namespace

// Moves a pointer forward through the thread's open block; pieces are not reused one by one, only
// whole blocks are. Requests above largestPiece go to operator new.
void* allocate(std::size_t bytes) {
    if (!pooled || bytes > largestPiece) return ::operator new(bytes);
    // Rounds up to a multiple of pieceAlign, which keeps next aligned: with an alignment of 16, a
    // request for 40 bytes takes 48. Zero bytes count as one, so each piece has its own address.
    bytes = (std::max<std::size_t>(bytes, 1) + pieceAlign - 1) / pieceAlign * pieceAlign;
    // Before the first allocation next and end are both null, so the room is 0 and this opens the
    // first block too. The unused tail of the old block is given up.
    if (std::size_t(carving.end - carving.next) < bytes) carving.fresh();
    void* piece = carving.next;
    carving.next += bytes;
    ++carving.handedOut;
    return piece;
}

// bytes must be the size passed to allocate, since it alone decides whether the piece came from
// the heap or from a block.
void deallocate(void* p, std::size_t bytes) noexcept {
    if (!pooled || bytes > largestPiece) {
        ::operator delete(p);
        return;
    }
    // Blocks are aligned to 256 KiB, so clearing the low 18 bits of any address inside one yields
    // its header.
    Block* block = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(p) & ~(blockBytes - 1));
    // A free from another block ends the run: the summed count is taken off the old block before
    // the new one is remembered.
    if (block != pendingFrees.block) {
        pendingFrees.flush();
        pendingFrees.block = block;
    }
    ++pendingFrees.pieces;
}

} // namespace valuePool

// Shared storage of arrays and objects. Big records (people carry about a hundred keys)
// get a hash index on first look-up so loading stays linear.
struct Value::Node : Counted {
    std::unique_ptr<std::string> className; // none for an anonymous object, as nearly all are
    Elements dense;
    Members members;

    // Returns the first member with the key, or null. Up to indexThreshold members are compared
    // one by one; beyond that the hash index is built if need be and probed slot by slot.
    const Value* find(std::string_view key) const {
        if (members.size() <= indexThreshold) {
            for (const Member& m : members)
                if (m.first == key) return &m.second;
            return nullptr;
        }
        if (!index) buildIndex();
        const std::size_t mask = index->size() - 1;
        // The walk ends at a free slot, and there is one because add() drops the index before it
        // gets more than half full.
        for (std::size_t i = textHash(key) & mask; (*index)[i] != 0; i = (i + 1) & mask) {
            const Member& m = members[(*index)[i] - 1];
            if (m.first == key) return &m.second;
        }
        return nullptr;
    }
    Value* find(std::string_view key) { return const_cast<Value*>(std::as_const(*this).find(key)); }

    // Appends without looking for the key, so the caller must know it is new; Value::set searches
    // first.
    void add(std::string_view key, Value v) {
        // Most records get more than one member: skip the first regrowth.
        if (members.capacity() == 0) members.reserve(2);
        members.emplace_back(Key(key), std::move(v));
        if (!index) return;
        // An index built for 13 members has 64 slots and takes members up to the 32nd. The 33rd
        // would pass half full, so the index is dropped and the next look-up builds one of 256
        // slots.
        if (members.size() * 2 > index->size()) dropIndex();
        else place(members.size() - 1);
    }
    void dropIndex() { index.reset(); }

    // Compares pairs in a small record, at most 66 of them for 12 members, and sorts views of the
    // keys in a larger one. The members themselves stay in their order.
    bool hasDuplicateKeys() const {
        const std::size_t n = members.size();
        if (n <= indexThreshold) {
            for (std::size_t i = 1; i < n; ++i)
                for (std::size_t j = 0; j < i; ++j)
                    if (members[i].first == members[j].first) return true;
            return false;
        }
        std::vector<std::string_view> sorted;
        sorted.reserve(n);
        for (const Member& m : members) sorted.push_back(m.first);
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    }

    // Keeps a repeated key at its first position with its last value: a=1, b=2, a=3 becomes a=3,
    // b=2. Positions change, so an index must have been dropped beforehand.
    void mergeDuplicateKeys() {
        Members merged;
        merged.reserve(members.size()); // never reallocates, so the views below stay valid
        std::unordered_map<std::string_view, std::size_t> at;
        for (Member& m : members) {
            auto it = at.find(m.first);
            if (it != at.end()) {
                merged[it->second].second = std::move(m.second);
                continue;
            }
            merged.push_back(std::move(m));
            at.emplace(merged.back().first, merged.size() - 1);
        }
        members = std::move(merged);
    }

private:
    static constexpr std::size_t indexThreshold = 12;

    void buildIndex() const {
        // Four slots per member, rounded up to a power of two so that a mask can replace the
        // remainder.
        index = std::make_unique<Index>(std::bit_ceil(members.size() * 4), 0);
        for (std::size_t i = 0; i < members.size(); ++i) place(i);
    }
    // Enters member i; a repeated key keeps the first place, as find() does.
    void place(std::size_t i) const {
        const std::size_t mask = index->size() - 1;
        std::size_t at = textHash(members[i].first) & mask;
        while ((*index)[at] != 0) {
            if (members[(*index)[at] - 1].first == members[i].first) return;
            at = (at + 1) & mask;
        }
        (*index)[at] = std::uint32_t(i + 1);
    }

    // Made on the first look-up in a big record; most records are only ever walked. Open
    // addressing over member positions plus one (0 is a free slot), so it survives the
    // members moving when they grow.
    using Index = std::vector<std::uint32_t>;
    // Mutable because the const find() fills it in. It must be dropped whenever members are
    // removed or replaced, since it stores their positions.
    mutable std::unique_ptr<Index> index;
};

// The text is const, so holders can share it without one seeing another change it; clone() relies
// on this.
struct Value::Text : Counted {
    explicit Text(std::string t) noexcept : text(std::move(t)) {}
    const std::string text;
};

struct Value::Stored : Counted {
    explicit Stored(Bytes b) noexcept : bytes(std::move(b)) {}
    Bytes bytes;
};

// Builds the storage in a pool piece and makes this value hold it. The type is set last, so if the
// allocation throws, the value does not claim a handle it has not got.
template <class T, class... Args>
void Value::hold(Type type, Args&&... args) {
    static_assert(std::is_nothrow_constructible_v<T, Args...>); // else the piece would need giving back
    handle_ = new (valuePool::allocate(sizeof(T))) T(std::forward<Args>(args)...);
    type_ = type;
}

// These three cast without checking, so the caller must have looked at type_ first.
Value::Node* Value::heldNode() const { return static_cast<Node*>(handle_); }
const std::string& Value::heldText() const { return static_cast<const Text*>(handle_)->text; }
Bytes& Value::heldBytes() const { return static_cast<Stored*>(handle_)->bytes; }

namespace {

// T must be the type the piece was built as: its destructor runs here, and its size tells the pool
// where the piece came from.
template <class T>
void destroy(T* held) noexcept {
    held->~T();
    valuePool::deallocate(held, sizeof(T));
}

// Accessors that return a reference hand out these when the value is of another type, so the
// reference does not point at a temporary.
const std::string emptyString;
const Bytes emptyBytes;
const Value::Elements emptyElements;
const Value::Members emptyMembers;

// Equality as a saved value needs it rather than as IEEE has it: NaN equals NaN, and 0.0 differs
// from -0.0.
bool sameNumber(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

bool numbersEqual(const Value& a, const Value& b) {
    // Two integers are compared as integers, because beyond 2^53 neighbouring ones can turn into
    // the same double. A mixed pair is compared as doubles, so integer 1 equals 1.0.
    if (a.isInteger() && b.isInteger()) return a.asInt() == b.asInt();
    return sameNumber(a.asNumber(), b.asNumber());
}

} // namespace

void Value::release() noexcept {
    // Only the last holder can see a count of one: no other is left to copy it meanwhile.
    if (handle_->holders.load(std::memory_order_acquire) != 1 &&
        handle_->holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The type tag picks the class to destroy; arrays and objects share Node.
    if (type_ == Type::String) destroy(static_cast<Text*>(handle_));
    else if (type_ == Type::ByteArray) destroy(static_cast<Stored*>(handle_));
    else destroy(heldNode());
}

Value::Value(std::string s) { hold<Text>(Type::String, std::move(s)); }

Value Value::array() {
    Value v;
    v.hold<Node>(Type::Array);
    return v;
}

Value Value::array(std::initializer_list<Value> elements) {
    Value v = array();
    v.node("array").dense.assign(elements.begin(), elements.end());
    return v;
}

Value Value::object(std::string className) {
    Value v;
    v.hold<Node>(Type::Object);
    if (!className.empty()) v.heldNode()->className = std::make_unique<std::string>(std::move(className));
    return v;
}

Value Value::byteArray(Bytes bytes) {
    Value v;
    v.hold<Stored>(Type::ByteArray, std::move(bytes));
    return v;
}

Value Value::date(double msSinceEpoch) {
    Value v;
    v.type_ = Type::Date;
    v.double_ = msSinceEpoch;
    return v;
}

const char* Value::typeName() const {
    switch (type_) {
    case Type::Undefined: return "undefined";
    case Type::Null: return "null";
    case Type::Bool: return "bool";
    case Type::Integer: return "integer";
    case Type::Double: return "double";
    case Type::String: return "string";
    case Type::Array: return "array";
    case Type::Object: return "object";
    case Type::ByteArray: return "byte array";
    case Type::Date: return "date";
    }
    return "?";
}

bool Value::asBool(bool def) const { return type_ == Type::Bool ? bool_ : def; }

double Value::asNumber(double def) const {
    if (type_ == Type::Integer) return double(int_);
    if (type_ == Type::Double) return double_;
    return def;
}

// A double loses its fraction towards zero, so -2.7 gives -2. NaN, infinities and numbers out of
// range give def, as do values that are not numbers.
std::int64_t Value::asInt(std::int64_t def) const {
    if (type_ == Type::Integer) return int_;
    if (type_ == Type::Double) {
        const double d = std::trunc(double_);
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) return std::int64_t(d);
    }
    return def;
}

const std::string& Value::asString() const { return type_ == Type::String ? heldText() : emptyString; }

const Bytes& Value::asBytes() const { return type_ == Type::ByteArray ? heldBytes() : emptyBytes; }

double Value::asDate(double def) const { return type_ == Type::Date ? double_ : def; }

// For an array this counts the dense elements only, not entries kept under numbered keys.
std::size_t Value::size() const {
    if (type_ == Type::Array) return nodeOrNull()->dense.size();
    if (type_ == Type::Object) return nodeOrNull()->members.size();
    if (type_ == Type::ByteArray) return asBytes().size();
    return 0;
}

const Value::Node* Value::nodeOrNull() const {
    if (type_ != Type::Array && type_ != Type::Object) return nullptr;
    return heldNode();
}

// The way in for writes: returns the storage itself, not a copy, and throws a logic_error naming
// the operation when the value is neither array nor object.
Value::Node& Value::node(const char* op) {
    if (type_ != Type::Array && type_ != Type::Object)
        throw std::logic_error(std::string("rt::Value: ") + op + " on a " + typeName());
    return *heldNode();
}

bool Value::has(std::string_view key) const { return find(key) != nullptr; }

const Value* Value::find(std::string_view key) const {
    const Node* n = nodeOrNull();
    return n ? n->find(key) : nullptr;
}

Value Value::get(std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : Value();
}

double Value::getNumber(std::string_view key, double def) const {
    const Value* v = find(key);
    return v ? v->asNumber(def) : def;
}

std::int64_t Value::getInt(std::string_view key, std::int64_t def) const {
    const Value* v = find(key);
    return v ? v->asInt(def) : def;
}

bool Value::getBool(std::string_view key, bool def) const {
    const Value* v = find(key);
    return v ? v->asBool(def) : def;
}

std::string Value::getString(std::string_view key, std::string_view def) const {
    const Value* v = find(key);
    // The type is tested first because asString() gives an empty string for other types, which
    // could not be told from a text that is really empty.
    return v && v->isString() ? v->asString() : std::string(def);
}

// Replaces the value of a key already there, which keeps its position, or appends a new member.
// Arrays take named keys too.
void Value::set(std::string_view key, Value v) {
    Node& n = node("set(key)");
    if (Value* existing = n.find(key)) *existing = std::move(v);
    else n.add(key, std::move(v));
}

bool Value::erase(std::string_view key) {
    if (type_ != Type::Array && type_ != Type::Object) return false;
    Node& n = node("erase");
    auto it = std::find_if(n.members.begin(), n.members.end(), [&](const Member& m) { return m.first == key; });
    if (it == n.members.end()) return false;
    n.members.erase(it);
    // The members after the erased one have moved down by one, so the positions in the index no
    // longer hold.
    n.dropIndex();
    return true;
}

std::vector<std::string> Value::keys() const {
    std::vector<std::string> out;
    for (const Member& m : members()) out.emplace_back(m.first);
    return out;
}

// Replaces all members at once, sparing the look-up per key that set() does. Pass keysKnownUnique
// only when no key repeats: otherwise find() would see just the first of them while size() counts
// both.
void Value::assignMembers(Members members, bool keysKnownUnique) {
    Node& n = node("assignMembers");
    n.members = std::move(members);
    n.dropIndex();
    if (!keysKnownUnique && n.hasDuplicateKeys()) n.mergeDuplicateKeys();
}

const Value::Members& Value::members() const {
    const Node* n = nodeOrNull();
    return n ? n->members : emptyMembers;
}

Value Value::at(std::size_t i) const {
    if (type_ != Type::Array) return {};
    const Node* n = nodeOrNull();
    // Dense elements come first. With 3 of them, at(7) goes on to look for a member with the key
    // "7", and gives undefined if there is none.
    if (i < n->dense.size()) return n->dense[i];
    // Other writers keep the sparse tail of an array as numbered keys.
    if (n->members.empty()) return {};
    // Room enough for the 20 digits of the largest 64-bit index.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, i);
    (void)ec;
    const Value* v = n->find(std::string_view(digits, std::size_t(end - digits)));
    return v ? *v : Value();
}

void Value::set(std::size_t i, Value v) {
    if (type_ != Type::Array) throw std::logic_error(std::string("rt::Value: set(index) on a ") + typeName());
    auto& dense = node("set(index)").dense;
    // Writing past the end fills the gap with undefined: set(5) on 2 elements leaves holes at 2, 3
    // and 4.
    if (i >= dense.size()) dense.resize(i + 1);
    dense[i] = std::move(v);
}

void Value::push(Value v) {
    if (type_ != Type::Array) throw std::logic_error(std::string("rt::Value: push on a ") + typeName());
    node("push").dense.push_back(std::move(v));
}

void Value::resize(std::size_t n) {
    if (type_ != Type::Array) throw std::logic_error(std::string("rt::Value: resize on a ") + typeName());
    node("resize").dense.resize(n);
}

void Value::reserve(std::size_t n) {
    if (type_ == Type::Array) node("reserve").dense.reserve(n);
    else node("reserve").members.reserve(n);
}

const Value::Elements& Value::elements() const { return type_ == Type::Array ? nodeOrNull()->dense : emptyElements; }

const std::string& Value::className() const {
    return type_ == Type::Object && heldNode()->className ? *heldNode()->className : emptyString;
}

void Value::setClassName(std::string name) {
    if (type_ != Type::Object) throw std::logic_error(std::string("rt::Value: setClassName on a ") + typeName());
    node("setClassName").className = name.empty() ? nullptr : std::make_unique<std::string>(std::move(name));
}

// Copies arrays, objects and byte arrays all the way down; strings stay shared. An array reached
// by two paths becomes two separate arrays in the copy.
Value Value::clone() const {
    if (type_ == Type::ByteArray) return byteArray(asBytes());
    const Node* n = nodeOrNull();
    if (!n) return *this;
    Value copy = type_ == Type::Array ? array() : object(className());
    Node& c = copy.node("clone");
    c.dense.reserve(n->dense.size());
    for (const Value& e : n->dense) c.dense.push_back(e.clone());
    c.members.reserve(n->members.size());
    for (const Member& m : n->members) c.members.emplace_back(m.first, m.second.clone());
    return copy;
}

// The address of the shared storage, the same for each holder. Strings give null, as do values
// without a handle, so sameInstance() is false for them.
const void* Value::identity() const { return holdsHandle() && type_ != Type::String ? handle_ : nullptr; }

// Makes one more holder of storage known by its identity(). The type must be the one it was
// created with, and some other holder must keep it alive during the call. A null identity or any
// other type gives undefined.
Value Value::sharedInstance(Type type, const void* identity) {
    Value v;
    if (!identity || (type != Type::Array && type != Type::Object)) return v;
    v.handle_ = const_cast<Counted*>(static_cast<const Counted*>(identity));
    v.handle_->holders.fetch_add(1, std::memory_order_relaxed);
    v.type_ = type;
    return v;
}

bool Value::isSharedInstance() const {
    // The count is only a snapshot: another thread may add or drop a holder right after.
    return holdsHandle() && type_ != Type::String && handle_->holders.load(std::memory_order_relaxed) > 1;
}

bool Value::sameInstance(const Value& other) const {
    const void* id = identity();
    return id && id == other.identity();
}

bool operator==(const Value& a, const Value& b) {
    // Comes before the type check, as an integer and a double can be equal though their types
    // differ.
    if (a.isNumber() && b.isNumber()) return numbersEqual(a, b);
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Value::Type::Undefined:
    case Value::Type::Null: return true;
    case Value::Type::Bool: return a.asBool() == b.asBool();
    case Value::Type::String: return a.asString() == b.asString();
    case Value::Type::ByteArray: return a.asBytes() == b.asBytes();
    case Value::Type::Date: return sameNumber(a.asDate(), b.asDate());
    case Value::Type::Array:
    case Value::Type::Object: {
        // Storage shared by both sides needs no walk, which also spares comparing large shared
        // subtrees.
        if (a.sameInstance(b)) return true;
        if (a.className() != b.className() || a.elements() != b.elements()) return false;
        // With equal counts and no repeated keys, finding each of a's members in b is enough. The
        // order of the members does not matter, while that of the elements does.
        if (a.members().size() != b.members().size()) return false;
        for (const Value::Member& m : a.members()) {
            const Value* other = b.find(m.first);
            if (!other || !(m.second == *other)) return false;
        }
        return true;
    }
    default: return false;
    }
}

} // namespace rt
