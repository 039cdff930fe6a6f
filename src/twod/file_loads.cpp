/*
 * Puts cartridge files into console memory, either decoded, copied whole or cut to their first
 * bytes, and loads the message font for the chosen screen mode. The raw copies go through a
 * LoadedFile, a host buffer that is freed when it leaves scope, and are checked against the room
 * console_room reports before a byte is written. The font load records its mode first and resets
 * the message words last, whatever the loads in between gave.
 */
#include "src/twod/file_loads.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "hal/display/display_helpers.h"
#include "hosting/p32.h"
#include "platform/low_arena.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"

namespace {

u8* console(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }

}  // namespace

// A destination outside the console ranges has a room of 0, so a stream that claims any bytes is
// refused there.
u32 LoadFileAndUncompress(u32 file_id, void* destination) {
    return LoadFileAndUncompress(file_id, destination, console_room(destination));
}

void LoadFileTo(u32 file_id, void* destination) {
    LoadedFile file;
    if (!load_file_if_present(file_id, file, false)) return;
    const u32 room = console_room(destination);
    if (file.size > room) {
        std::fprintf(stderr, "[2d] file 0x%x holds %u bytes, more than the %u bytes of room at its destination; not loaded\n",
                     file_id, file.size, room);
        return;
    }
    std::memcpy(destination, file.data, file.size);
}

bool LoadFileHead(u32 file_id, void* destination, u32 bytes) {
    LoadedFile file;
    if (!load_file_if_present(file_id, file, false)) return false;
    const u32 room = console_room(destination);
    // Both ends are checked: the file must hold the bytes and the destination must take them. The
    // message names the file first when both fail.
    if (file.size < bytes || bytes > room) {
        std::fprintf(stderr, "[2d] file 0x%x holds %u bytes; %u of them do not fit %s; not loaded\n", file_id, file.size,
                     bytes, file.size < bytes ? "the file" : "the destination's room");
        return false;
    }
    std::memcpy(destination, file.data, bytes);
    return true;
}

void Message::LoadFont(int screen_mode) {
    text_font_state().screenMode = static_cast<u8>(screen_mode);
    LoadedFile chars;
    if (screen_mode == 2) {
        u8* buffer = static_cast<u8*>(MgGetWorkBuffer());
        if (buffer && load_file_if_present(kFontCharsFile, chars, true)) {
            if (chars.size > kFontCopyBytes) {
                std::fprintf(stderr, "[text] font file 0x%x holds %u bytes, more than the %u of the work buffer; not copied\n",
                             kFontCharsFile, chars.size, kFontCopyBytes);
            } else {
                std::memcpy(buffer, chars.data, chars.size);
                // Set only once the characters are in the buffer; after a failed load the earlier
                // pointer stays.
                text_font_state().texture = buffer;
            }
        }
        LoadedFile palette;
        // The first colour (2 bytes) is skipped and 32 bytes are copied, hence the 34 required.
        if (font_file_at_least(kFontPaletteFile, 34, palette)) GX::CopyBgPalette(palette.data + 2, 2, 32);
    } else if (screen_mode == 1) {
        const u32 base = G2S::GetBG1CharPtr();
        // The room is tested first, so the file is not even read when the copy would not fit.
        if (font_fits_at(base) && font_file_at_least(kFontCharsFile, kFontCopyBytes, chars))
            std::memcpy(console(base), chars.data, kFontCopyBytes);
        LoadedFile palette;
        if (font_file_at_least(kFontPaletteFile, 32, palette)) GXS::LoadBGPltt(palette.data, 64, 32);
    } else {
        load_main_font_characters();
    }
    text_font_state().messageShown = 0;
    text_font_state().currentMessage = -1;
}
