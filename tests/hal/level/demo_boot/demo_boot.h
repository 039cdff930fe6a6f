// The level boot on the demo cartridge, as the program boots it: a case plays
// demo level 1 (or the title) in a child of its own, start-up and all, and
// looks at each level boot from just before and just after it (the start-up's
// boot is the first, a level change's the next). The boot's steps are noted on their way
// to their own bodies as "<note> ..." lines on standard error
// (tests/CMakeLists.txt lists them).
#pragma once

#include <functional>

#include "hosting/types.h"
#include "tests/support/boot_fixture.h"

// What runs around the n-th level boot of the run (n from 1); either may be empty.
struct BootHooks {
    std::function<void(int boot, Record& rec)> before;
    std::function<void(int boot, Record& rec)> after;
};

// Plays demo level 1 for `frames` frames in a fresh child with the switches of
// `env` set and the hooks around its level boots; the record's value 63 is
// the program's exit code and `ok` says the run got that far.
ChildRun play_demo_boots(const ChildEnv& env, Record& record, int frames, const BootHooks& hooks);

// What runs after each run of the title's behaviour, with the count so far;
// may be empty.
using TitleHook = std::function<void(int run, Record& rec)>;

// Plays the demo cartridge's default boot, its title headless for `frames`
// frames, in a fresh child with the switches of `env` set, the hook after
// each run of the title's behaviour and the hooks around the level boots
// that follow a hand-over; the record's value 63 is the program's exit code.
ChildRun play_demo_title(const ChildEnv& env, Record& record, int frames, const TitleHook& title,
                         const BootHooks& hooks);

// The entrance the last LoadClsnAndObjects was given (-1: none yet).
int demo_loaded_entrance();
// The installed fader: one at this fade value, made the current fader (-1:
// no fader is current).
void demo_fader_set(int value);
// In the child: the file id of a file of the cartridge the run plays, by its
// path (0: not on it).
u16 demo_file_id(const char* path);
