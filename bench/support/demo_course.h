// The demo course inside a benchmark program, as the program's entry plays
// it: the program's own start-up, tables and level data, so that a benchmark
// times a part of the program on the game's real state. The benchmark program
// is linked as vornax_synthetic is (the synthetic set's tables and the entry's
// static objects); the folder is a demo folder (scripts/demo-folder) made by
// the same build.
#pragma once

#include <string>

// Plays `frames` frames of level 1 headless from the demo folder named by
// VORNAX_BENCH_DEMO, once per process (later calls answer the first call's
// outcome); false with *why when there is no folder or the level road did not
// end on its frame budget. The game's state stays behind for the caller.
bool bench_demo_course(int frames, std::string* why);
