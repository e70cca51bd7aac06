#pragma once

#include "platform/serial/Value.h"

namespace rt {

// Lets a value go on a worker thread. A loaded save's record is a million small pieces, and
// walking them to free them takes milliseconds the frame that finished loading need not wait
// for. The value must have no other holder that another thread still uses unguarded; values
// are dropped in the order given, and any still waiting are dropped before the program ends.
void dropLater(Value value);

} // namespace rt
