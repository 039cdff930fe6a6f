// The game's words the frame loop writes and reports, in the console image so
// that a savestate carries them: each player's second copy of its newly
// pressed keys, the local key history ring with its latest entry, and the two
// words the loop's report lines print (the word at watchdog + 0x40 and the
// word at data_0209ee90 + 0x108), which no host code writes.
#include "host/frame/frame_loop_services.h"
#include "hosting/image_band.h"

namespace {
struct FrameGameWords {
    u16 pressed_copy[16];
    u16 history[32];
    u32 history_index;
    u16 history_latest;
    u32 watchdog_word_40;
    u32 word_0209ee90_108;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(FrameGameWords, vx_frame_game_words, 112);

namespace {
FrameGameWords& w = vx_frame_game_words;
}  // namespace

u16& game_keys_pressed_copy(int slot) { return w.pressed_copy[slot & 15]; }
u16* game_key_history() { return w.history; }
u32& game_key_history_index() { return w.history_index; }
u16& game_key_history_latest() { return w.history_latest; }
u32 watchdog_word_40() { return w.watchdog_word_40; }
u32 data_0209ee90_word_108() { return w.word_0209ee90_108; }
