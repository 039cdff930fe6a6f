// The key of the disk states' tags: 32 random bytes in the user's data folder,
// readable by the user alone.
#pragma once

#include <array>
#include <string>

#include "hosting/types.h"

struct SavestateKey {
    std::array<u8, 32> bytes{};
};
// Reads the key; with `create`, makes it first when there is none. False, with
// one line naming the file, when it cannot be had or is open to other users.
bool savestate_key_get(SavestateKey* key, bool create);
