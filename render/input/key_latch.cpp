// Latching every key; a unit of its own so that a program may stand in its own
// host_keys_mark_held.
#include <cstring>

#include "render/input/host_key.h"

void host_keys_mark_held() { std::memset(host_key_latches(), 1, 256); }
