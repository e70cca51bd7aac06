#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;
struct lua_Debug;

namespace rt {

// Copying or walking this many bytes costs about what one instruction does.
inline constexpr std::size_t bytesPerInstruction = 64;

// The instruction budget of one outermost call into a script state. A count hook spends it as
// the script runs, the library functions that loop in C spend it by the elements they walk, and
// the allocator by the bytes the state takes.
// Once it is used up every further instruction raises, so a script that catches the error with
// pcall cannot keep running. A call that breaks another limit of its state (memory the host
// keeps for it, its log) is stopped the same way.
//
// Some single instructions take time in proportion to the data (comparing two long strings,
// turning a long string into a number), so the clock is watched as well: by the hook, by every
// charge of C work and by every host function. The more memory the state holds, the more often
// the hook runs, so that no run of instructions between two looks at the clock can take long.
// Scripts that do ordinary work never come near the deadline; it is the safety net, and the
// instruction count stays the rule that makes results the same on every machine.
class LuaBudget {
public:
    enum class Limit : std::uint8_t { None, Instructions, Time, Memory, Log };

    // How much longer the clock allows than a state's limit says: a sanitized build runs the
    // same work ten to thirty times slower (most of it in the host's checks of the content
    // tables), and the deadline is only the safety net.
#ifdef Q2_SLOW_BUILD
    static constexpr double clockAllowance = 20;
#else
    static constexpr double clockAllowance = 1;
#endif

    LuaBudget(std::int64_t limit, double milliseconds) : limit_(limit), milliseconds_(milliseconds) {}

    // Makes this the budget of L (kept in its extra space); the budget outlives L.
    void attach(lua_State* L);
    void start(lua_State* L); // a fresh budget for an outermost call
    bool exhausted() const { return broken_ != Limit::None; }
    // The limit that stopped the call; None while it runs.
    Limit broken() const { return broken_; }

    static bool exhaustedIn(lua_State* L);
    // Counts C work of L's budget as instructions; raises a Lua error once the budget is gone.
    static void charge(lua_State* L, std::int64_t count);
    // Raises once the call is past its time; for work that runs no instructions (host functions).
    static void checkTime(lua_State* L);
    // Raises the error of the limit that stopped the call.
    static int raise(lua_State* L);

    // Counts work where raising is not allowed (inside the allocator or a host function): once
    // the budget is gone, the next instruction raises.
    void owe(lua_State* L, std::int64_t count);
    // Stops the call for good: the next instruction raises, also under pcall.
    void breakLimit(lua_State* L, Limit limit);

private:
    static void hook(lua_State* L, lua_Debug* ar);
    void spend(lua_State* L, std::int64_t count);
    void arm(lua_State* L);

    std::int64_t limit_;
    double milliseconds_;
    std::int64_t used_ = 0;
    std::int64_t sinceClock_ = 0;
    int interval_ = 0;
    double deadline_ = 0;
    Limit broken_ = Limit::None;
};

} // namespace rt
