// The id the demo cartridge's profile record of the flamethrower carries: the
// class has no id of its own, so the record gives it one no other class holds.
#pragma once

#include "hosting/types.h"

inline constexpr u16 kDemoFlamethrowerId = 295;
