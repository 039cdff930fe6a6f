// The HUD's sprite graphics: the characters and palettes of both engines'
// sprites, the versus set or the adventure set, localised by the language.
#include <cstdint>
#include <cstdio>

#include "src/hud/hud.h"
#include "src/hud/hud_internal.h"
#include "src/hud/hud_services.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game_services.h"

namespace {

constexpr u32 kMainObjChars = 0x06400000, kSubObjChars = 0x06600000, kSecondBank = 0x2000;
constexpr u32 kMainObjPalette = 0x05000200, kSubObjPalette = 0x05000600;
constexpr u32 kFirstPaletteBytes = 288, kSecondPaletteBytes = 224;

struct Set {
    u32 chars[5];        // to both engines' first bank
    s32 secondOffset;    // versus: the first file + 4; adventure: a table of its own
    u32 second[5];       // to the main engine's second bank
    u32 subSecond;       // to the sub engine's second bank
    u32 palette[5];      // the first 288 bytes of both engines' sprite palettes
    u32 mainPalette;     // 224 bytes from byte 288 of the main engine's
    u32 subPalette;      // the same range of the sub engine's
};
constexpr Set kVersus{{45059, 44035, 43011, 41987, 40963}, 4, {}, 32768, {32770, 32770, 32770, 32770, 32770},
                      32771, 32769};
constexpr Set kAdventure{{624, 622, 620, 618, 617},   0,   {45070, 44046, 43022, 41998, 40974},
                         553, {45066, 44042, 43018, 41994, 40970}, 38927, 554};

void* at(u32 address) { return reinterpret_cast<void*>(std::uintptr_t{address}); }
void load(u32 file, u32 address, u32 room) {
    LoadedFile bytes;
    if (Hud_LoadFileGuarded(file, bytes)) Hud_DecompressIfAny(file, bytes, at(address), room);
}
// Characters take the room of their engine's memory: a later file may lay its
// bank over the end of an earlier one.
void load_chars(u32 file, u32 address) { load(file, address, console_room(at(address))); }

}  // namespace

bool Hud_LoadFileGuarded(u32 file, LoadedFile& out) {
    if (load_file_if_present(file, out, true)) return true;
    static int told = 0;
    if (told < 8) {
        ++told;
        std::fprintf(stderr, "  [hud] file 0x%x is not in this extraction; skipped\n", file);
    }
    return false;
}

void Hud_DecompressIfAny(u32 file, const LoadedFile& source, void* destination, u32 room) {
    if (source.data) uncompress_into(file, source.data, source.size, destination, room);
}

s32 Hud_LoadGraphics(HudProcess* hud) {
    const bool versus = hud_versus();
    const Set& set = versus ? kVersus : kAdventure;
    const int c = static_cast<int>(hud_language_set());
    load_chars(set.chars[c], kMainObjChars);
    load_chars(set.chars[c], kSubObjChars);
    load_chars(versus ? set.chars[c] + set.secondOffset : set.second[c], kMainObjChars + kSecondBank);
    load_chars(set.subSecond, kSubObjChars + kSecondBank);
    load(set.palette[c], kMainObjPalette, kFirstPaletteBytes);
    load(set.palette[c], kSubObjPalette, kFirstPaletteBytes);
    load(set.mainPalette, kMainObjPalette + kFirstPaletteBytes, kSecondPaletteBytes);
    load(set.subPalette, kSubObjPalette + kFirstPaletteBytes, kSecondPaletteBytes);
    Hud::InitResources(hud);
    return 1;
}
