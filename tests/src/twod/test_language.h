// The language byte GetLanguage answers in this program's tests (1 until a
// test sets another; each fixture sets it back).
#pragma once

#include "hosting/types.h"

u8& test_language();
