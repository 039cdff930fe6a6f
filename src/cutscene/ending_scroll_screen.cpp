// The ending's scroll screen (cast 47): on the sub screen the two halves of a
// frame slide into place, the picture scrolls while a fade runs over it, three
// small sprites cross at random heights, and the scroll carries the picture
// away. Command 22 makes the record, command 23's modes 3 and 4 release its
// waits, and the cast's Behavior runs one step a frame.
#include "src/cutscene/ending_scroll_screen.h"

#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/cutscene/cutscene_object.h"
#include "src/fader/fader.h"
#include "src/framework/fx_math.h"
#include "src/framework/heap.h"
#include "src/framework/process_list.h"
#include "src/framework/scene_services.h"
#include "src/message/text_services.h"
#include "src/twod/g2_blend.h"
#include "src/twod/twod_game.h"

namespace {

constexpr u32 kSubDispcnt = 0x04001000, kSubBg0Offset = 0x04001010;
constexpr s16 kFrameX = 128;
constexpr u16 kFadeFrames = 24;

void write_sub_bg0(const EndingScroll& s) {
    // The offset registers hold nine bits, so a negative scroll wraps: -1 is written as 0x1FF.
    io_write(kSubBg0Offset, static_cast<u16>(s.bg0X) & 0x1FF, 2);
    io_write(kSubBg0Offset + 2, static_cast<u16>(s.bg0Y) & 0x1FF, 2);
}
void write_offset_pair(s16 x, s16 y) {
    if (BgOffsetPair* pairs = bg_offset_cache()) pairs[2] = {x, y};
}
// The sub display's BG bits from the shadow.
void write_sub_layers() {
    const u32 d = static_cast<u32>(io_read(kSubDispcnt, 4));
    // Bits 8 to 12 switch the four backgrounds and the sprites; the rest of the register is kept.
    io_write(kSubDispcnt, (d & ~0x1F00u) | (u32(game_display_layer_mask(1) & 0x1F) << 8), 4);
}
void sub_layers_off(u8 bits) {
    // The shadow changes first, because write_sub_layers copies the register's bits from it.
    game_display_layer_mask_set(1, static_cast<u8>(game_display_layer_mask(1) & ~bits));
    write_sub_layers();
}

bool even_frame() { return (game_frame_counter() & 1) == 0; }
u32 draw_random() { return RandomStep(&game_random_word()); }

void set_timers(EndingScroll& s, s16 a, s16 b, s16 c) {
    s.spawnTimer[0] = a;
    s.spawnTimer[1] = b;
    s.spawnTimer[2] = c;
}

void scroll(EndingScroll& s) {
    --s.offsetX;
    ++s.bg0X;
    write_sub_bg0(s);
    write_offset_pair(s.offsetX, s.scrollCount);
}

// The level falls by one every 24 calls, so the fade from 16 to 0 takes 384. The start of phase 2
// is also the start of the fade; phase 3 runs what is left of it.
void fade(EndingScroll& s) {
    // Keeps the end of the fade, and its step to the next phase, from happening twice.
    if (s.fadeLevel == 0) return;
    if (++s.fadeCounter >= kFadeFrames) {
        s.fadeCounter = 0;
        --s.fadeLevel;
    }
    if (s.fadeLevel != 0) {
        // The two weights add up to 16, so the picture gives way evenly to what lies behind it.
        G2::SetBlendAlpha(kSubBlend, 4, 40, s.fadeLevel, 16 - s.fadeLevel);
        return;
    }
    sub_layers_off(0x4);
    G2::SetBlendAlpha(kSubBlend, 0, 40, 12, 4);
    ++s.phase;
    set_timers(s, 16, 32, 48);
}

// Counts every second frame. It is called before scroll(), which writes the new bg0Y to the
// register in the same frame.
void count_scroll(EndingScroll& s) {
    if (!even_frame()) return;
    ++s.scrollCount;
    --s.bg0Y;
}

void sprites(EndingScroll& s) {
    // From phase 6 on nothing new is launched, but sprites already flying finish their crossing
    // below.
    if (s.phase <= 5) {
        for (int i = 0; i < 3; ++i) {
            // Zero means an idle timer; it starts again only through set_timers or when its sprite
            // leaves.
            if (s.spawnTimer[i] == 0) continue;
            if (--s.spawnTimer[i] != 0 || s.active[i]) continue;
            const bool odd = draw_random() & 1;
            s.x[i] = odd ? -64 : 320;
            s.dx[i] = odd ? 1 : -1;
            // Each sprite has its own band of 48 lines: 0 to 47, 48 to 95 and 96 to 143.
            s.y[i] = static_cast<s16>(48 * i + (draw_random() >> 16) % 48);
            s.active[i] = 1;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (!s.active[i]) continue;
        if (even_frame()) {
            // The result is dropped, but the draw still advances the game's shared random word,
            // and later draws depend on that.
            draw_random();
            s.x[i] = static_cast<s16>(s.x[i] + s.dx[i]);
        }
        // A crossing covers 384 pixels, from 320 to -64 or back, at one pixel every second frame,
        // so about 768 frames.
        if ((s.dx[i] < 0 && s.x[i] < -63) || (s.dx[i] > 0 && s.x[i] > 319)) {
            s.active[i] = 0;
            s.spawnTimer[i] = static_cast<s16>(32 * (i + 1));
            continue;
        }
        if (const void* def = ending_scroll_sprite(1 + i)) OAM::DrawSpriteAtWithPalette(def, s.x[i], s.y[i], -1, 2);
    }
}

}  // namespace

bool ending_scroll_create(CutsceneObject* o) {
    // A record that exists is reused and cleared, so running the command twice allocates once.
    if (!o->scroll.get()) {
        void* block = Memory::operator_new(kEndingScrollBytes);
        if (!block) return false;
        o->scroll = static_cast<EndingScroll*>(block);
    }
    EndingScroll& s = *o->scroll.get();
    s = EndingScroll{};
    s.bg0X = 48;
    s.bg0Y = 32;
    s.frameTop = -8;
    s.frameBottom = 200;
    s.fadeLevel = 16;
    write_sub_bg0(s);
    write_offset_pair(0, 0);
    return true;
}

void ending_scroll_step(CutsceneObject* o) {
    EndingScroll* rec = o->scroll.get();
    // Without its record (command 22 not run, or the heap had no room) the
    // screen is skipped.
    if (!rec) return;
    EndingScroll& s = *rec;
    switch (s.phase) {
        case 0: {
            Fader* f = static_cast<Fader*>(game_current_fader());
            if (!f || FaderOps::IsAtStart(f)) {
                ++s.frameTop;
                --s.frameBottom;
                // The halves start at -8 and 200 and move a pixel a frame, so after 16 frames they
                // rest at 8 and 184.
                if (s.frameTop >= 8) s.phase = 1;
            }
            break;
        }
        case 1:
            if (o->mode == 3) {
                ending_scroll_byte() = 1;
                s.phase = 2;
            }
            break;
        case 2:
            count_scroll(s);
            scroll(s);
            fade(s);
            // The phase is tested again because fade() may already have moved it on in this same
            // frame.
            if (s.phase == 2 && s.scrollCount >= 128) {
                s.phase = 3;
                set_timers(s, 1, 65, 129);
            }
            break;
        case 3:
            fade(s);
            scroll(s);
            break;
        case 4:
            scroll(s);
            if (o->mode == 4) s.phase = 5;
            break;
        case 5:
            count_scroll(s);
            scroll(s);
            // The count stood at 128 through phases 3 and 4, so 96 more counts, about 192 frames,
            // carry the picture off.
            if (s.scrollCount >= 224) {
                s.phase = 6;
                sub_layers_off(0x3);
            }
            break;
        default: break;
    }
}

void ending_scroll_draw(CutsceneObject* o) {
    EndingScroll* rec = o->scroll.get();
    if (!rec) return;
    if (const void* frame = ending_scroll_sprite(0)) {
        OAM::DrawSpriteAt(frame, kFrameX, rec->frameTop);
        OAM::DrawSpriteAt(frame, kFrameX, rec->frameBottom);
    }
    sprites(*rec);
}

void ending_scroll_frame(CutsceneObject* o) {
    ending_scroll_step(o);
    ending_scroll_draw(o);
}

void ending_scroll_free(CutsceneObject* o) {
    if (EndingScroll* s = o->scroll.get()) Memory::operator_delete(s);
    // The null makes later steps and draws do nothing and lets ending_scroll_create allocate
    // again.
    o->scroll = nullptr;
}
