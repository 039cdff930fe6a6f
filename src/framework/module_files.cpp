/*
 * Builds a module's file references from a table of 16-bit file ids found by key, checking the
 * table's size first so that a caller gets all its references or none.
 */
#include "src/framework/module_files.h"

#include <cstdio>
#include <cstring>

#include "hosting/romdata/game_data.h"

bool module_files_from_ids(const char* unit, u32 ids, ModuleFileRef* refs, u32 count) {
    const DataBound& b = data_bound(ids);
    // The size is in bytes: a count of 3 needs at least 6.
    if (!b.home || b.size < count * sizeof(u16)) {
        std::fprintf(stderr, "[%s] this build's tables give no %s file ids: the module's static initialiser built no "
                             "file references\n",
                     unit, unit);
        return false;
    }
    for (u32 i = 0; i < count; ++i) {
        u16 id;
        std::memcpy(&id, b.home + i * sizeof(u16), sizeof id);
        static_file_ref_build(&refs[i].ref, id, &refs[i].exit);
    }
    return true;
}
