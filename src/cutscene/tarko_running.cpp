// The running script and follow-up script words, and the running script as
// the scene base and the frame loop ask for it (a unit of its own: those
// callers, and the level boot that clears and reads the words, need nothing
// else of the runner).

#include "hosting/image_band.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"

namespace {
// Both words hold a script's 32-bit address (0 = none). The world's: a restore
// brings back the script that ran when it was taken.
struct CutsceneWords {
    u32 running;
    u32 pending;
};
VX_IMAGE_BAND_OBJECT(CutsceneWords, vx_cutscene_words, 16);
}  // namespace

u32& cutscene_running_word() { return vx_cutscene_words.running; }
u32& cutscene_pending_word() { return vx_cutscene_words.pending; }

void* cutscene_script_running() { return reinterpret_cast<void*>(static_cast<uintptr_t>(cutscene_running_word())); }
bool cutscene_running() { return cutscene_running_word() != 0; }
