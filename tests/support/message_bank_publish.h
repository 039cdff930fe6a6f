// A test's message bank published where the game's loader publishes it (the
// message globals), so that the text routines read it through the game's own
// view of the loaded bank. The test builds the bank from its info section on,
// the layout the text routines read; the file's own 32-byte header is put
// before it and the info section's size word counts those 32 bytes, as in a
// message file. The bytes are published as they are, damaged or not: the
// loader's checks are its own tests' business.
#pragma once

#include <vector>

#include "hosting/types.h"

void publish_message_bank(const std::vector<u8>& info);
// No bank loaded.
void forget_message_bank();
