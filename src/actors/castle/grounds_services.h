// The castle grounds' shared file handles, made by the grounds' static
// initialiser: one for each file its classes name by number (the numbers are
// the game's own, below 0x8000: handles of the file table, which the
// construction turns into file ids), made on first use, the grounds' module
// data in the console image.
#pragma once

#include "hosting/types.h"
#include "src/framework/module_files.h"

inline constexpr u16 kCastleGroundsFiles[] = {1677, 1678, 1080, 1081, 1082, 1083, 1681, 1682, 1683, 1684};
using CastleGroundsFiles = RowModuleData<NoModule, FileList<kCastleGroundsFiles>>;

// The shared handle of a castle-grounds file (null: not one of them).
inline SharedFilePtr* castle_file_handle(u16 file_id) {
    ModuleDataUnit<CastleGroundsFiles>::set_up();
    return ModuleDataUnit<CastleGroundsFiles>::file_of(file_id);
}
