// The file references of the course modules whose once blocks still build
// them by hand, in runs of a fixed list of the module's own file numbers (in
// the order the initialisers make them, each with its release entered on the
// game's destructor chain); a number below 0x8000 is a handle of the file
// table. A class's module data declared in its row (hosting/units/
// unit_module.h) needs none of this.
//
// State: the block is the caller's band. Game thread only.
#pragma once

#include "hal/cartridge/load_file.h"
#include "hosting/types.h"
#include "src/files/shared_file.h"
#include "src/framework/module_files.h"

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
