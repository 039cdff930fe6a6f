// The font's characters on engine A's BG3 and the main screen's alternative
// loader, with the font file checks the font loads share.
#include <cstdint>
#include <cstdio>

#include "hal/display/display_helpers.h"
#include "platform/low_arena.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"

namespace {

u8* console(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }

}  // namespace

bool font_file_at_least(u32 file_id, u32 need, LoadedFile& out) {
    if (!load_file_if_present(file_id, out, true)) {
        std::fprintf(stderr, "[text] font file 0x%x is not in this extraction; the font is not loaded\n", file_id);
        return false;
    }
    if (out.size < need) {
        std::fprintf(stderr, "[text] font file 0x%x holds %u bytes, short of the %u the font copy takes; not copied\n",
                     file_id, out.size, need);
        return false;
    }
    return true;
}

bool font_fits_at(u32 destination) {
    const u32 room = console_room(console(destination));
    if (room >= kFontCopyBytes) return true;
    std::fprintf(stderr, "[text] the font's %u bytes at 0x%08x would pass the end of its memory (%u bytes of room); not copied\n",
                 kFontCopyBytes, destination, room);
    return false;
}

void load_main_font_characters() {
    const u32 base = G2::GetBG3CharPtr();
    if (!base) return;
    LoadedFile chars;
    if (font_fits_at(base) && font_file_at_least(kFontCharsFile, kFontCopyBytes, chars))
        GX::LoadBG3Char(chars.data, 0, kFontCopyBytes);
    LoadFileAndUncompress(kFontSecondCharsFile, console(base + 0x8000));
}

// The font's characters without the screen-mode word, then no message shown.
void LevelScreens::AltLoad() {
    load_main_font_characters();
    text_font_state().messageShown = 0;
    text_font_state().currentMessage = -1;
}
