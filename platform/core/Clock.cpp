/*
 * Gives the time in milliseconds from a replaceable source, or from the steady clock while none is
 * set.
 */
#include "platform/core/Clock.h"

#include <chrono>

namespace rt {

namespace {
const auto programStart = std::chrono::steady_clock::now();
std::function<double()>& source() {
    static std::function<double()> s;
    return s;
}
} // namespace

double clock() {
    // The first call fetches the function, the second runs it.
    if (source()) return source()();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - programStart).count();
}

void setClock(std::function<double()> s) { source() = std::move(s); }

} // namespace rt
