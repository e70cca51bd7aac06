#pragma once

#include <string>
#include <utility>

namespace rt {

// What the serialisation and store layers hand back: a value, or a failure with a reason
// the player or a test can read. Bad input is never an exception here.
template <class T>
struct Result {
    bool ok = false;
    std::string error;
    T value{};

    static Result success(T v) { return Result{true, {}, std::move(v)}; }
    static Result failure(std::string why) { return Result{false, std::move(why), T{}}; }
    explicit operator bool() const { return ok; }
};

// A step that either worked or says why not.
struct Status {
    bool ok = true;
    std::string error;

    static Status success() { return {}; }
    static Status failure(std::string why) { return Status{false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

} // namespace rt
