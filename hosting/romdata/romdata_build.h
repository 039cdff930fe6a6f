// What this program knows of the game data it was built for. All of it is
// generated at build time from the folder of build tables (see
// cmake/BuildTables.cmake): the size and digest of the blob, the part table the
// applier walks, the host tables of the last part, and the manifest and recipe
// that the first run writes out. A program built without build tables has none
// of it (`present` is false) and refuses to load any game data.
#pragma once

#include <cstddef>
#include <string_view>

#include "hosting/types.h"

// A part handler: takes its part's first byte inside the blob, copies the part's
// bytes to their places, reads only within its part, keeps no pointer into the
// blob and cannot fail.
using RomdataPartHandler = void (*)(const u8* part);

// One row of the build's part table, in blob order.
struct RomdataBuildPart {
    const char* name;
    u64 offset;
    u64 size;
    RomdataPartHandler handler;
    const char* handler_name;
};

// One object of the last part, romdata, with the host storage it is copied to.
struct RomdataHostSym {
    const char* name;
    u64 offset;  // in part romdata
    u64 size;
    u8* home;
};

struct RomdataBuild {
    bool present = false;
    u64 blob_size = 0;
    const char* blob_digest = "";  // 64 lower-case hex digits
    const RomdataBuildPart* parts = nullptr;
    u32 part_count = 0;
    const RomdataHostSym* host_syms = nullptr;  // in manifest order
    u32 host_sym_count = 0;
    // The camera-mode table (section .cammod) and the object-message table
    // (section .objmsg), each exactly the concatenation of its symbols.
    u8* cammod = nullptr;
    u32 cammod_size = 0;
    u8* objmsg = nullptr;
    u32 objmsg_size = 0;
    // The manifest and recipe tables carried for the first run, byte for byte.
    const char* manifest_text = nullptr;
    std::size_t manifest_size = 0;
    const char* recipe_text = nullptr;
    std::size_t recipe_size = 0;
};

const RomdataBuild& romdata_build();

inline std::string_view romdata_embedded_manifest() {
    const RomdataBuild& b = romdata_build();
    return {b.manifest_text ? b.manifest_text : "", b.manifest_size};
}
inline std::string_view romdata_embedded_recipe() {
    const RomdataBuild& b = romdata_build();
    return {b.recipe_text ? b.recipe_text : "", b.recipe_size};
}

// Hands every part of a proved blob, in blob order and at this build's offsets,
// to its handler: fill_ov000 first with the blob's first byte, fill_romdata last.
void romdata_apply(const u8* blob);
// The handler of the last part: copies each of its objects to its host global or
// to its place in .cammod or .objmsg. Game code names those objects through the
// generated romdata_symbols.h (the program's own set's, or
// build-tables/<set>/romdata_symbols.h).
void fill_romdata(const u8* part);
