// The file references a course module's static initialisers build: one
// shared file reference per file, in the order the initialisers make them,
// each with its release entered on the game's destructor chain, so that every
// reference is given back at exit. The file numbers are either the module's own (a
// fixed list) or, for a module whose files its cartridge data names, the ids
// the build's tables give it; a number below 0x8000 is a handle of the file
// table. The references and their chain nodes live in the console memory image (the
// module's image band), with the module's once flag beside them.
//
// State: the block is the caller's band. Game thread only.
#pragma once

#include "hal/cartridge/load_file.h"
#include "hosting/types.h"
#include "src/files/shared_file.h"

struct ModuleFileRef {
    SharedFilePtr ref;
    GlobalDestructorNode exit;
};

template <u32 N> struct ModuleFileRefs {
    static constexpr u32 count = N;
    ModuleFileRef refs[N];
};

// One static initialiser over a fixed list: references first .. first +
// count - 1 of `files`, in order, each entered on the destructor chain.
template <u32 N> void module_file_refs_make(ModuleFileRefs<N>& block, const u16 (&files)[N], u32 first, u32 count) {
    for (u32 i = first; i < first + count && i < N; ++i)
        static_file_ref_build(&block.refs[i].ref, files[i], &block.refs[i].exit);
}

// The reference of file number `file`, null when it is not one of `files`.
template <u32 N> SharedFilePtr* module_file_ref(ModuleFileRefs<N>& block, const u16 (&files)[N], u16 file) {
    for (u32 i = 0; i < N; ++i)
        if (files[i] == file) return &block.refs[i].ref;
    return nullptr;
}

// Builds refs[0..count) from the u16 file ids under the key `ids` (a key
// index): for a module whose file ids are cartridge data. A build whose tables
// give fewer than `count` ids builds none and says so in one line naming
// `unit`. Returns how many were built.
u32 module_file_refs_build(const char* unit, u32 ids, ModuleFileRef* refs, u32 count);
