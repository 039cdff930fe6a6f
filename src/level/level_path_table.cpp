// The level's path table as path lookups by index read it: the kind-3 table
// the object tables published. A unit of its own, so that a test with a path
// table of its own can stand in for it.

#include "hosting/framework/framework_services.h"
#include "src/level/level_objects.h"

// A level without a path table hands out a block of empty records (first node
// 0, no points, not closed), so that a path taken by index reads an empty path
// instead of memory that is not there.
u8* level_path_table() {
    static u8 empty[6 * 256];
    const u8* records = level_object_table(3).records;
    return records ? const_cast<u8*>(records) : empty;
}
