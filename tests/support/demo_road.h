// The demo cartridge as the program finds it after its first run: the build's
// dump (build_paths::demo_cartridge) extracted under a folder with the
// synthetic set's own tables, which the program built from those tables
// (build_paths::synthetic_program) starts on.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/run_vornax.h"

// Extracts the demo cartridge under `dir` (its extracted/ and build/ folders);
// a failed extraction stops the test program with the extraction's narration.
void place_demo_cartridge(const TempDir& dir);
// For a run of the program inside the test program (its main in a fresh
// process): its assets and its save under `dir`. The program's own folder is
// then the test program's, which every test running beside it shares, so its
// save there would be theirs too.
void use_demo_folder_in_process(const TempDir& dir);

// How a road test starts the program on a placed demo cartridge: the program
// built from the synthetic tables, in `dir`, its assets there, no play log,
// the dummy sound driver, two minutes to run; `env` on top. The child has no
// display unless `env` names one.
VornaxRunOptions demo_run_options(const TempDir& dir, const std::map<std::string, std::string>& env = {});

// How often `part` stands in `text`.
int occurrences(const std::string& text, const std::string& part);

// Runs that program on level 1 of a freshly extracted demo cartridge, in a
// folder of its own, for `frames` frames without a window, with `env` added.
VornaxRun run_demo_course(int frames, const std::map<std::string, std::string>& env = {}, int timeout_seconds = 120);

// Writes the demo cartridge's save (build_paths::demo_save) to save/vornax.sav
// under `dir`, where the program finds it.
void place_demo_save(const TempDir& dir);

// A demo install as a newcomer makes one (scripts/demo-folder: the program
// beside the extracted demo cartridge and its save) in `folder`, and how a
// road starts that program there on `display`: its own folder, its play log,
// the dummy sound driver, `timeout_seconds` to run; `env` on top. False when
// the folder could not be made.
bool make_demo_install(const std::string& folder);
VornaxRunOptions demo_install_options(const std::string& folder, const std::string& display, int timeout_seconds,
                                      const std::map<std::string, std::string>& env = {});

// The level path in the window the level plays in: the demo cartridge and its
// save placed in `dir`, level 1 booted on the display the test's own X server
// answers on (DISPLAY), its play log kept, `timeout_seconds` to run; `env` on
// top.
VornaxRunOptions demo_level_window_options(const TempDir& dir, int timeout_seconds,
                                           const std::map<std::string, std::string>& env = {});

// The coin counts the HUD's "[hud]" lines (VORNAX_HUD_WATCH) show, in order.
std::vector<int> hud_coin_counts(const std::string& err);
// The life counts they show, in order, hidden ones (-1) left out and each
// change once.
std::vector<int> hud_lives(const std::string& err);
