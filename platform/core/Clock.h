#pragma once

#include <functional>

namespace rt {

// Milliseconds since the program started, monotonic. Tests replace it.
double clock();
void setClock(std::function<double()> source); // empty restores the real clock

} // namespace rt
