// The file references of the cave object module (ov065) and of the clock
// course's units it carries: the module's six static initialisers build the
// cave units' references once, the clock course's seven build theirs again at
// every call of the casts' preparation. Each reference is made from its file
// number (a handle of the file table), its exit-time release on the game's
// destructor chain.
//
// State: the references and their chain nodes live in a band of the console
// memory image. Game thread only.
#pragma once

#include "hosting/types.h"

struct SharedFilePtr;

// The cave units' files in the order of their initialisers: the masked
// shooter, the bat, the lake creature, the platform, the boulder and the
// module's two extra files (the cave gate's model and collision).
inline constexpr u16 kCaveModuleFiles[] = {1071, 1069, 1072, 1070, 664, 667, 665, 666, 745,  750,  751,  755,  746,
                                           747,  752,  753,  754,  748, 749, 1495, 1496, 1493, 1494, 1492, 1497, 1498};
inline constexpr u32 kCaveModuleFileCount = sizeof kCaveModuleFiles / sizeof kCaveModuleFiles[0];
// The clock course's seven units: files 1462 to 1485 in seven runs.
inline constexpr u16 kClockUnitFirstFile = 1462;
inline constexpr u32 kClockUnitFileCount = 24;

// The reference of a file number of the module or of its clock-course units,
// null for any other number.
SharedFilePtr* cave_module_file(u16 handle);
