// The file references a course module's static initialisers build: one
// shared file reference per file number (a handle of the file table), in the
// order the initialisers make them, each with its release entered on the
// game's destructor chain, so that every reference is given back at exit.
// The block lives in the console memory image (the module's image band), with
// the module's once flag beside it.
//
// State: the block is the caller's band. Game thread only.
#pragma once

#include "hal/cartridge/load_file.h"
#include "hosting/types.h"
#include "src/files/shared_file.h"

template <u32 N> struct ModuleFileRefs {
    static constexpr u32 count = N;
    SharedFilePtr refs[N];
    GlobalDestructorNode exits[N];
};

// One static initialiser: references first .. first + count - 1 of `files`,
// in order, each entered on the destructor chain.
template <u32 N> void module_file_refs_make(ModuleFileRefs<N>& block, const u16 (&files)[N], u32 first, u32 count) {
    for (u32 i = first; i < first + count && i < N; ++i)
        static_file_ref_build(&block.refs[i], files[i], &block.exits[i]);
}

// The reference of file number `file`, null when it is not one of `files`.
template <u32 N> SharedFilePtr* module_file_ref(ModuleFileRefs<N>& block, const u16 (&files)[N], u16 file) {
    for (u32 i = 0; i < N; ++i)
        if (files[i] == file) return &block.refs[i];
    return nullptr;
}
