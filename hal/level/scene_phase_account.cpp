// The scene loop's account of the game's phase routines: the phase-0x17
// soft-reset checks of full scene steps, the phase-7 sleeps of the headless
// loop, and the phase-6 account, which is the frame state's step count that
// every scene frame advances.
#include "hal/boot/cartridge_main.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"

namespace {
u32 g_phase17_calls = 0;
u32 g_phase7_calls = 0;
}  // namespace

void scene_loop_count_check() { ++g_phase17_calls; }
void scene_loop_count_sleep() { ++g_phase7_calls; }

void scene_loop_phase_counts(u32* phase17, u32* phase7, int* phase6) {
    if (phase17) *phase17 = g_phase17_calls;
    if (phase7) *phase7 = g_phase7_calls;
    if (phase6) *phase6 = static_cast<int>(host_frame_count());
}
