// The demo cartridge as the program finds it after its first run: the build's
// dump (build_paths::demo_cartridge) extracted under a folder with the
// synthetic set's own tables, which the program built from those tables
// (build_paths::synthetic_program) starts on.
#pragma once

#include <map>
#include <string>

#include "tests/support/run_vornax.h"

// Extracts the demo cartridge under `dir` (its extracted/ and build/ folders);
// a failed extraction stops the test program with the extraction's narration.
void place_demo_cartridge(const TempDir& dir);

// Runs the program built from the synthetic tables (build_paths::
// synthetic_program) on level 1 of a freshly extracted demo cartridge, in a
// folder of its own, for `frames` frames without a window, with `env` added.
VornaxRun run_demo_course(int frames, const std::map<std::string, std::string>& env = {}, int timeout_seconds = 120);

// How many times `part` occurs in `text`.
int times_in_text(const std::string& text, const std::string& part);
