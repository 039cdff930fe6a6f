// The shared bodies of every slot and placeholder operation that does nothing:
// one returns 0, one nothing. Seated in tables of any slot type, they take no
// parameters and leave whatever the caller passed (the caller owns its argument
// registers and stack).
#pragma once

#include "hosting/types.h"

u32 return_false_folded();
void return_void_folded();
