// FrameEndStep: the closing step of a game frame (the framework's frame phase
// 2): the sprite buffers reset, the 3D engine's frame state reset, and the
// faders advanced; while the game's reset block holds the frame, only the two
// current faders move.
#include "hosting/p32.h"
#include "hosting/seats/seat.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/g3d/g3.h"
#include "src/stage/stage_frame_steps.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"
#include "src/twod/twod_game.h"
#include "src/twod/vram_banks.h"
#include <cstdio>

namespace {

// Whether the reset block's first table entry answers 0 (the frame resets).
bool reset_block_holds(const u32* block) {
    const u32* table = p32_widen<const u32>(block[0]);
    if (!table || !seat_word_is_host_entry(table[0])) return false;
    auto* entry = reinterpret_cast<u32 (*)(const void*)>(static_cast<uintptr_t>(table[0]));
    return entry(block) == 0;
}

void advance(u32 word) {
    if (word) slot_call<fader_slot::AdvanceFade>(p32_widen<Fader>(word));
}

}  // namespace

void G3_ResetFrameState() {
    G3::ResetState();
    io_write(g3reg::MTX_MODE, 3, 4);
    io_write(g3reg::MTX_IDENTITY, 0, 4);
    io_write(g3reg::MTX_MODE, 2, 4);
}

void FrameEndStep() {
    if (const u32* block = stage_words().resetBlock.get(); block && reset_block_holds(block)) {
        const FaderWords& w = fader_words();
        advance(w.resetFade);
        advance(w.currentSecond);
        return;
    }
    OAM::HideAll();
    if (GX::Is3DEnabled()) G3_ResetFrameState();
    FaderPhaseTwo();
}

// The frame loop's phase 2, the graphics-reset arm of the game's frame: the frame's closing step,
// as the game's own frame runs it.
void gx_reset_arm() {
    static bool first = true;
    if (first) {
        first = false;
        std::fprintf(stderr, "[reset2] phase 2 first call: data_0208ee00=%u (the GX reset arm)\n", unsigned(GX::Is3DEnabled()));
    }
    FrameEndStep();
}
