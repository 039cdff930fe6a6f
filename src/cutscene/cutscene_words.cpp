// The cutscene's game words: the phase word and the ending-scroll byte, kept
// in the console image so that a savestate carries them.
#include "hosting/image_band.h"
#include "src/cutscene/cutscene_object_services.h"
#include "src/cutscene/ending_scroll_screen.h"

namespace {

struct CutsceneWords {
    u32 phase;
    u8 endingScroll;
    u8 pad[3];
};
VX_IMAGE_BAND_OBJECT(CutsceneWords, vornax_band_cutscene_words, 16);

}  // namespace

u32& cutscene_phase_word() { return vornax_band_cutscene_words.phase; }
u8& ending_scroll_byte() { return vornax_band_cutscene_words.endingScroll; }
