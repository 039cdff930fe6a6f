// The file references of the cave object module (ov065) and of the clock
// course's units it carries, as module data: the module's six static
// initialisers build the cave units' references once, the clock course's
// seven build theirs again at every call of the casts' preparation
// (ModuleDataUnit<ClockUnitFiles>::set_up_every_call). Each reference is made
// from its file number (a handle of the file table), its exit-time release on
// the game's destructor chain.
//
// State: the references and their chain nodes are the columns' module data,
// in the console memory image. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/module_files.h"

// The cave units' files in the order of their initialisers: the masked
// shooter, the bat, the lake creature, the platform, the boulder and the
// module's two extra files (the cave gate's model and collision).
inline constexpr u16 kCaveModuleFiles[] = {1071, 1069, 1072, 1070, 664, 667, 665, 666, 745,  750,  751,  755,  746,
                                           747,  752,  753,  754,  748, 749, 1495, 1496, 1493, 1494, 1492, 1497, 1498};
inline constexpr u32 kCaveModuleFileCount = sizeof kCaveModuleFiles / sizeof kCaveModuleFiles[0];
// The clock course's seven units: files 1462 to 1485 in seven runs.
inline constexpr u16 kClockUnitFiles[] = {1462, 1463, 1464, 1465, 1466, 1467, 1468, 1469, 1470, 1471, 1472, 1473,
                                          1474, 1475, 1476, 1477, 1478, 1479, 1480, 1481, 1482, 1483, 1484, 1485};
inline constexpr u16 kClockUnitFirstFile = kClockUnitFiles[0];
inline constexpr u32 kClockUnitFileCount = sizeof kClockUnitFiles / sizeof kClockUnitFiles[0];

using CaveModuleFiles = RowModuleData<NoModule, FileList<kCaveModuleFiles>>;
using ClockUnitFiles = RowModuleData<NoModule, FileList<kClockUnitFiles>>;

// The reference of a file number of the module's cave units (null for any
// other number, or before the module's static initialisers ran).
inline SharedFilePtr* cave_module_file(u16 number) { return ModuleDataUnit<CaveModuleFiles>::file_of(number); }
