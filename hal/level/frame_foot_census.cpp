// The frame-foot census: a line whenever the game's current graphics block
// changed since the last call.
#include <cstdio>

#include "hal/boot/boot_os.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hosting/p32.h"

namespace {
const void* g_last_block = nullptr;
// Tells "never called" from "the last block was null", so the first call prints even without a
// block.
bool g_seen = false;
}  // namespace

void frame_foot_census(const char* label, int frame) {
    void* block = game_graphics_block();
    if (g_seen && block == g_last_block) return;
    g_seen = true;
    g_last_block = block;
    // The block's first word is the 32-bit address of its table, so it is widened before it can be
    // followed.
    const u32* table = block ? p32_widen<const u32>(*static_cast<const u32*>(block)) : nullptr;
    u32 slots[4] = {};
    // Without a table the loop does not run and the four slots print as zeros.
    for (int i = 0; table && i < 4; ++i) slots[i] = table[i];
    std::fprintf(stderr,
                 "[r3g] census at %s, frame %d: data_0209d4a8=%p vptr=%p vt[0..3]=%08x %08x %08x %08x  data_0209d514=%d data_0208ee44=%d  seated-by-this-port=%s\n",
                 label, frame, block, static_cast<const void*>(table), slots[0], slots[1], slots[2], slots[3],
                 int(data_0209d514()), int(game_frame_step_word()), block && beat_table_holds(block) ? "yes" : "no");
}
