// Extraction of the player's cartridge dump: every file of the cartridge's file
// system copied out byte for byte under extracted/qvd/files/, the catalogue and
// cartridge tables and romdata.bin (assembled from the recipe and checked
// against its digest) under build/assets/.
//
// The dump is untrusted: every table read is bounds-checked, and a file path
// that is empty, absolute, holds "." or ".." or a separator inside one name is
// refused. Everything is written into a staging folder inside the destination
// and moved into place only after the last check passed, so a failed or
// cancelled run leaves the destination as it was; a rename that fails during
// that move undoes the ones before it, so the destination never holds part of
// an old set beside part of a new one.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

struct ExtractRequest {
    std::string rom;          // the dump; empty: look for it in the destination
    std::string destination;  // the folder that receives extracted/ and build/
    std::FILE* out = stdout;  // narration, "##PROGRESS" and "##REASON" lines
    // Set by another thread to stop the run at its next step; nothing is kept.
    const std::atomic<bool>* cancel = nullptr;
};

// 0 when every output is in place, 1 on every failure (told on `out`).
int extract_run(const ExtractRequest& request);

// Test hook: the rename with this number (counted from 1 in each run) of the
// final move fails as if the system had refused it; 0 turns it off.
void extract_fail_move_step(int step);
