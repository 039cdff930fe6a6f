// The host's side of the game's fatal halt. The halt never returns but through
// its reset combination, and it calls its frame hook once per emulated frame
// (hal/boot/boot_os.h); this service is that hook: it dispatches the window's
// events (a closed window ends the process with code 0) and reads the keys into
// the console's key register KEYINPUT (0x04000130, a key held reads 0), so that
// the player can enter the reset combination.
//
// Start: halt_service_install, at start-up beside the frame pump. The frame
// loop attaches its pass for as long as it runs (the halt reads that pass's
// input); without one the register shows no key held. State: the attached pass
// only. No stop: the hook stays for the life of the process.
#pragma once

#include "hosting/types.h"

struct FramePass;

inline constexpr u32 kRegKeyInput = 0x04000130;

void halt_service_install();
// The pass whose input the halt reads, or null.
void halt_service_attach(FramePass* pass);
// One frame of the halt: events, then keys.
void halt_frame_turn();
