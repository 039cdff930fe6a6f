// A module's static file references, built from their file numbers on first
// use as the module's static initialiser builds them: each constructed for
// its number (a handle of the file table below 0x8000, a file id from it on)
// with its exit-time release entered on the destructor chain. A trivial
// record, so that it can live in a band of the console image and a savestate
// carries the references with their counts. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/files/shared_file.h"

template <int N> struct StaticFileRefs {
    SharedFilePtr refs[N];
    GlobalDestructorNode exits[N];
    u32 made;

    // The references of `numbers`, built the first time.
    SharedFilePtr* get(const u16 (&numbers)[N]) {
        if (!made) {
            for (int i = 0; i < N; ++i) static_file_ref_build(&refs[i], numbers[i], &exits[i]);
            made = 1;
        }
        return refs;
    }
};
