// The render step of the 2D scenes that show one sprite which waits, then
// bounces entry by entry along a sine and waits again.
#include <cstdio>
#include <cstring>

#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "src/game_services.h"
#include "hosting/seats/seat.h"
#include "src/fader/fader.h"
#include "src/framework/fx_math.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"

namespace {

constexpr s32 kCentre = 128;
constexpr u8 kWaitFrames = 120;
constexpr u32 kEntryPhaseStep = 8192;
constexpr u32 kPhasePerFrame = 1024;

bool is_last(const u8* entry) {
    u16 marker;
    std::memcpy(&marker, entry + 6, 2);
    return marker == 0xFFFF;
}

// Whether a definition's entries reach their end entry within the game's data.
bool ends_in_game_data(const u8* def) {
    const GameDataSpan span = game_data_span(def);
    for (const u8* e = def; span.begin && span.end - e >= 8; e += 8)
        if (is_last(e)) return true;
    return false;
}

// The scene table's sprite definition of the current variant: row 0 the
// default, rows 1-4 languages 2-5. Null when the row is missing, or (with one
// line per process) when its entries run out of the game's data before the
// end entry.
const u8* definition() {
    const DataTable<const P32<const u8>> table = data_table<const P32<const u8>>("twod.bounce_scene.sprites");
    const u8 language = GetLanguage();
    const u32 row = language >= 2 && language <= 5 ? language - 1u : 0u;
    if (row >= table.count || !table[row]) return nullptr;
    const u8* def = table[row].get();
    if (ends_in_game_data(def)) return def;
    static bool told = false;
    if (!told)
        std::fprintf(stderr, "[2d] the bouncing sprite of row %u has no end entry within the game's data; not drawn\n", row);
    told = true;
    return nullptr;
}

// The corner sprite: the scene table's corner definition, drawn on the main
// engine's list where its own entries place it (at the screen's origin, so
// their offsets put it in its corner). Game data without it draws none; one
// whose entries run out of the game's data before the end entry is not drawn,
// with one line per process.
void corner_sprite() {
    const u8* def = data_binding<const u8>("twod.bounce_scene.corner_sprite");
    if (!def) return;
    if (!ends_in_game_data(def)) {
        static bool told = false;
        if (!told) std::fputs("[2d] the bouncing-sprite scene's corner sprite has no end entry within the game's data; not drawn\n", stderr);
        told = true;
        return;
    }
    OAM::DrawSprite(0, def, 0, 0, -1, -1, 4096, 4096, 0, -1);
}

}  // namespace

namespace BounceSpriteScene {

u32 Render(BounceScene* scene) {
    if (FaderHolder* holder = scene->holder.get()) {
        Fader* f = holder->fader.get();
        if (f && !slot_call<fader_slot::IsAtStart>(f)) slot_call<fader_slot::AdvanceFade>(f);
    }
    OAM::HideAll();
    const u8* def = scene->visible ? definition() : nullptr;
    if (def) {
        const u32 step = game_frame_step_word();
        if (scene->countdown != 0) {
            OAM::DrawSprite(0, def, kCentre, kCentre, -1, -1, 4096, 4096, 0, -1);
            OAM::DrawSpriteAt(def, kCentre, kCentre);
            // The wait ends at 0 even when the frame step does not divide it.
            scene->countdown = static_cast<u8>(scene->countdown > step ? scene->countdown - step : 0);
            scene->phase = 0;
        } else {
            u32 n = scene->phase;
            bool any_moving = false;
            for (const u8* e = def;; e += 8) {
                s32 y = kCentre;
                if (n <= 0xFFFF) {
                    y = kCentre + (sin_of(static_cast<u16>(n)) >> 10);
                    any_moving = true;
                }
                // One entry as a definition of its own.
                u8 one[8];
                std::memcpy(one, e, 8);
                one[6] = one[7] = 0xFF;
                OAM::AddObjRotScale(0, one, kCentre, y, -1, -1, 4096, 0);
                OAM::AddObjRotScale(1, one, kCentre, y, -1, -1, 4096, 0);
                n -= kEntryPhaseStep;
                if (is_last(e)) break;
            }
            if (scene->running) scene->phase += step * kPhasePerFrame;
            if (!any_moving) scene->countdown = kWaitFrames;
        }
    }
    corner_sprite();
    OAM::Flush();
    return 1;
}

}  // namespace BounceSpriteScene
