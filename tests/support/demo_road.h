// The demo cartridge as the program finds it after its first run: the build's
// dump (build_paths::demo_cartridge) extracted under a folder with the
// synthetic set's own tables, which the program built from those tables
// (build_paths::synthetic_program) starts on.
#pragma once

#include <string>

#include "tests/support/run_vornax.h"

// Extracts the demo cartridge under `dir` (its extracted/ and build/ folders);
// a failed extraction stops the test program with the extraction's narration.
void place_demo_cartridge(const TempDir& dir);

// Writes the demo cartridge's save (build_paths::demo_save) to save/vornax.sav
// under `dir`, where the program finds it.
void place_demo_save(const TempDir& dir);
