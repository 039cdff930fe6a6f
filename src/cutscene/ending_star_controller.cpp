// The ending star screen's controller: its start (the graphics and a screen
// set-up of table J), the steps of the dance (table I), the per-frame step of
// the stars (tables E, D, H, B), the window (tables C, F, A), the texts
// (table G) and the logo, and the drawing.
#include <array>
#include <cstring>
#include <utility>

#include "hosting/message/message_box.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/cutscene/cutscene_seats.h"
#include "src/cutscene/ending_star_screen.h"
#include "src/cutscene/ending_star_services.h"
#include "src/framework/fx_math.h"
#include "src/framework/heap.h"
#include "src/framework/process_list.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "src/particle/particle_manager.h"
#include "src/save/save_data.h"
#include "src/twod/file_loads.h"
#include "src/twod/g2_blend.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"

namespace {

// Positions, speeds and scales here are fixed-point numbers with 12 fraction bits: px(128) is
// 524288, and a scale of 2048 is one half.
constexpr s32 kOne = 4096;
constexpr s32 px(s32 v) { return v * kOne; }
// Room for 64 blocks of 256 bytes, the unit in which colour() copies.
constexpr u32 kTileBufferBytes = 16 * 1024;
constexpr u32 kMainObj = 0x06400000, kSubObj = 0x06600000, kMainObjPltt = 0x05000200, kSubObjPltt = 0x05000600,
              kMainBgPltt = 0x05000000, kSubBgPltt = 0x05000400;
constexpr u32 kMainBg3Cnt = 0x0400000E, kSubBg0Cnt = 0x04001008, kSubBg1Cnt = 0x0400100A, kSubBg2Cnt = 0x0400100C,
              kSubBg3Cnt = 0x0400100E, kSubDispcnt = 0x04001000, kSubBg2Offset = 0x04001018, kSubWin0H = 0x04001040,
              kSubWin0V = 0x04001044, kSubWinIn = 0x04001048, kSubWinOut = 0x0400104A;
// The first pair is the centre of the captions and the window; the second, the middle of the 256
// by 192 screen, is the centre of the dance and the logo.
constexpr s32 kCentreX = px(224), kCentreY = px(102), kDanceX = px(128), kDanceY = px(96);

// The state tables by their index (A = 0 .. J = 9).
enum Table : u32 { A, B, C, D, E, F, G, H, I, J };

void* at(u32 address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); }
u16 r16(u32 a) { return static_cast<u16>(io_read(a, 2)); }
void w16(u32 a, u32 v) { io_write(a, static_cast<u16>(v), 2); }
// Keeps the register's bit 6, the mosaic switch, and replaces all the others.
void bg_control(u32 reg, u16 value) { w16(reg, (r16(reg) & 0x40) | value); }
// The product needs 64 bits before the shift: px(224) times 4096 is already beyond 32. As an
// example, px(56) times 2048 gives px(28).
fx32 mul(fx32 a, fx32 b) { return static_cast<fx32>((static_cast<s64>(a) * b) >> 12); }
s32 absv(s32 v) { return v < 0 ? -v : v; }

const EndingStarData* data() { return ending_star_data(); }

u32 unlocked_count() {
    u32 n = 0;
    for (int i = 0; i < 4; ++i) n += SaveData::IsUnlockBitSet(i) ? 1 : 0;
    return n;
}

void sub_layers(u8 on, u8 off) {
    // Bits in `on` are set before those in `off` are cleared, so `off` wins. With both 0 the call
    // only copies the shadow to the register.
    game_display_layer_mask_set(1, static_cast<u8>((game_display_layer_mask(1) | on) & ~off));
    const u32 d = static_cast<u32>(io_read(kSubDispcnt, 4));
    io_write(kSubDispcnt, (d & ~0x1F00u) | (u32(game_display_layer_mask(1) & 0x1F) << 8), 4);
}

void write_window_offset(const EndingWindow& w) {
    const s16 x = static_cast<s16>(w.offsetX >> 12), y = static_cast<s16>(w.offsetY >> 12);
    if (BgOffsetPair* pairs = bg_offset_cache()) pairs[2] = {x, y};
    // The register takes the negated offset in nine bits, the cached pair the offset itself: -96
    // is cached as -96 and written as 96.
    w16(kSubBg2Offset, static_cast<u16>(-x) & 0x1FF);
    w16(kSubBg2Offset + 2, static_cast<u16>(-y) & 0x1FF);
}

// ---- Table J: the screen set-ups ----

void set_window(EndingController* c, bool point) {
    EndingWindow& w = c->window;
    // As a point the window has no area yet and f_row opens it; the other form is the rectangle
    // f_row ends on.
    if (point) {
        w.left = w.right = kCentreX;
        w.top = w.bottom = kCentreY;
    } else {
        w.left = px(128);
        w.top = px(102);
        w.right = px(252);
        w.bottom = px(188);
    }
    // Of the three window switches in bits 13 to 15, only window 0 stays on.
    io_write(kSubDispcnt, (io_read(kSubDispcnt, 4) & ~0xE000u) | 0x2000u, 4);
    // Left edge in the high byte, right edge in the low one: 128 and 252 give 0x80FC. The vertical
    // register packs top and bottom the same way.
    w16(kSubWin0H, (u32(w.left >> 12) << 8) | u32(w.right >> 12));
    w16(kSubWin0V, (u32(w.top >> 12) << 8) | u32(w.bottom >> 12));
    w16(kSubWinIn, (r16(kSubWinIn) & ~0x800u) | 0x3700);
    // Outside the window BG0 and the blending stay on; the sprites do so only in the point form,
    // as the other clears bit 4.
    w16(kSubWinOut, (r16(kSubWinOut) & (point ? 0xFFF1 : 0xFFE1)) | (point ? 0x31 : 0x21));
    w.offsetX = px(-96);
    w.offsetY = px(-56);
    write_window_offset(w);
    sub_layers(0x6, 0);
}

void show_captions(EndingController* c, u32 count) {
    const EndingStarData* d = data();
    // The placement row follows the number of unlock bits set: 2, 3 and 4 give rows 0, 1 and 2,
    // and fewer than 2 also give row 0.
    const u32 row = unlocked_count() >= 2 ? unlocked_count() - 2 : 0;
    for (u32 i = 0; i < count && i < kEndingCaptions; ++i) {
        // Captions 0, 1 and 4 show without a condition, while 2 waits for unlock bit 2 and 3 for
        // unlock bit 1.
        const bool shown = i == 0 || i == 1 || i == 4 || (i == 2 && SaveData::IsUnlockBitSet(2)) ||
                           (i == 3 && SaveData::IsUnlockBitSet(1));
        if (!shown) continue;
        EndingCaption& k = c->captions[i];
        k.active = k.visible = 1;
        const EndingCaptionPlace place = d && row < 3 ? d->captions[row][i] : EndingCaptionPlace{0, 0, 0, 0};
        // Places in the table are relative to the point (224, 102) and are stored as fixed-point
        // screen positions.
        k.x = px(place.x + 224);
        k.y = px(place.y + 102);
        k.sprite = place.sprite;
        k.palette = place.palette;
    }
}

s32 j_row(EndingController* c, u32 s) {
    cutscene_state_census(kEndingTables[J], s);
    if (s == 0) {
        Message::LoadFont(0);
    } else if (s == 1) {
        // Controller state 1 leads c_row to f_row, which opens the window from a point. Row 21
        // picks state 2 instead, where a_row widens an open window to the full screen.
        c->window.active = 1;
        c->window.controllerState = 1;
        c->window.windowState = 0;
    } else if (s == 21) {
        set_window(c, false);
        c->window.active = 1;
        c->window.controllerState = 2;
        c->window.windowState = 0;
        show_captions(c, 5);
    } else {
        set_window(c, false);
        // The number of captions considered grows with the row: none for 2 and 3, one for 4, two
        // up to 8, three up to 12, four up to 16 and five from 17.
        const u32 captions = s <= 3 ? 0 : s == 4 ? 1 : s <= 8 ? 2 : s <= 12 ? 3 : s <= 16 ? 4 : 5;
        show_captions(c, captions);
    }
    return 1;
}

// ---- Table I: the dance's steps ----

void star_to_centre(EndingStar& s, s32 scale, s32 scale2) {
    s.x = kDanceX;
    s.y = kDanceY;
    s.scale = scale;
    s.scale2 = scale2;
}

// Steps 0 to 7 and 12 act; the others only pass through the census. Stars take their orders by
// state, which e_row reads on the next frame.
s32 i_row(EndingController* c, u32 step) {
    cutscene_state_census(kEndingTables[I], step);
    const u32 n = c->unlocked;
    switch (step) {
        case 0:
            for (u32 i = 0; i < n; ++i) {
                EndingStar& s = c->stars[i];
                // 409 is about a tenth of full size; pulse() makes star 0 grow from there.
                star_to_centre(s, 409, 409);
                s.delay = static_cast<u16>(64 * i);
                s.active = 1;
                s.visible = 0;
                s.phase = 0;
                s.state = 0;
            }
            c->logoScale = {};
            c->logoScale.scale = 409;
            c->logoScale.scale2 = 409;
            c->logoScale.active = 1;
            break;
        case 1: case 2: case 3: case 4: {
            const u32 i = step - 1;
            // Sets the other stars' colour cycles to the same point, and d_row lets a star go only
            // when its colour step is 0.
            if (step == 1)
                for (u32 k = 1; k < kEndingStars; ++k) c->stars[k].colourStep = c->stars[k].counter2 = 0;
            EndingStar& s = c->stars[i];
            // Stars beyond the unlocked count are never launched, although the steps for all four
            // still arrive.
            if (i < n && s.active) {
                star_to_centre(s, 3276, 341);
                // A star enters table D with its pulse's counters cleared.
                s.state = 1;
                s.counter = s.counter2 = 0;
            }
            break;
        }
        case 5:
            for (EndingStar& s : c->stars)
                if (s.active) s.colourHold = 1;
            break;
        case 6:
            for (EndingStar& s : c->stars)
                if (s.active) {
                    s.state = 2;
                    s.phase = 0;
                    // Releasing the hold here loses nothing: ending_controller_frame runs e_row
                    // before colour(), so h_row still sees step 16 on the next frame.
                    s.colourHold = 0;
                }
            break;
        // From now on h_row no longer lets a star leave its orbit; stars already away still fly
        // back in.
        case 7: c->finale = 1; break;
        case 12:
            game_display_layer_mask_set(1, static_cast<u8>((game_display_layer_mask(1) & ~0x6u) | 0x8u));
            // Changes no layer itself, but carries the mask set on the line above to the register.
            sub_layers(0, 0);
            for (EndingCaption& k : c->captions) ++k.counter;
            io_write(kSubDispcnt, io_read(kSubDispcnt, 4) & ~0xE000u, 4);
            // Stops c_row, which would go on writing the edges of a window that has just been
            // switched off.
            c->window.active = 0;
            c->logo = {kDanceX, kDanceY, 1, 1, {}};
            break;
        default: break;
    }
    return 1;
}

// ---- The stars: tables E, D, H, B ----

bool wait_delay(EndingStar& s) {
    // Answers true while waiting: a delay of 32 holds the caller back for 32 calls, and the 33rd
    // goes on.
    if (s.delay == 0) return false;
    --s.delay;
    return true;
}

void pulse(EndingController* c) {
    cutscene_state_census(kEndingTables[E], 0);
    EndingStar& s = c->stars[0];
    ++s.counter;
    // Ten steps of 409 take the scale from 409 to 4096, the last one cut short. With two steps per
    // cycle of 30 calls, that is five cycles.
    if ((s.counter == 14 || s.counter == 29) && s.scale < kOne) s.scale = s.scale + 409 > kOne ? kOne : s.scale + 409;
    // The second scale joins in after four full cycles and grows every fourth call until it
    // reaches 2048.
    if (s.counter2 >= 4 && (s.counter & 3) == 0 && s.scale2 < 2048) s.scale2 = s.scale2 + 409 > 2048 ? 2048 : s.scale2 + 409;
    if (s.counter >= 30) {
        s.counter = 0;
        // Stops at the top value, as a wrap to 0 would hold back the second scale's growth again.
        if (s.counter2 < 0xFFFF) ++s.counter2;
    }
}

void d_row(EndingController* c, u32 i) {
    EndingStar& s = c->stars[i];
    cutscene_state_census(kEndingTables[D], s.phase);
    const EndingStarData* d = data();
    switch (s.phase) {
        case 0:
            // Waits for the start of the colour cycle, so a launched star may stand still at the
            // centre for a while first.
            if (s.colourStep == 0 && s.counter2 == 0) {
                s.phase = 1;
                s.visible = 1;
                s.vx = d ? d->velocity[i][0] : 0;
                s.vy = d ? d->velocity[i][1] : 0;
                // Star 0 rests for 120 frames before it moves, the others for 32.
                s.delay = i == 0 ? 120 : 32;
            }
            break;
        case 1: {
            if (wait_delay(s)) break;
            s.scale = kOne;
            s.scale2 = 512;
            // Without the table the star's own place is the target and its velocity is 0, so it
            // counts as arrived where it is.
            const s32 tx = d ? d->target[i][0] : s.x, ty = d ? d->target[i][1] : s.y;
            // Moves one coordinate and stops exactly on the target instead of passing it. A zero
            // velocity counts as arrived, and one pointing away from the target lands on it at
            // once.
            auto axis = [](s32& v, s32 dv, s32 t) {
                if (dv > 0) v = v + dv >= t ? t : v + dv;
                else if (dv < 0) v = v + dv <= t ? t : v + dv;
                return v == t || dv == 0;
            };
            const bool xr = axis(s.x, s.vx, tx), yr = axis(s.y, s.vy, ty);
            // Both axes must have arrived; the one that gets there first waits on its target.
            if (xr && yr) s.phase = 2;
            break;
        }
        default:
            s.scale = 3276;
            s.scale2 = 341;
            break;
    }
}

void b_row(EndingController* c, u32 i) {
    EndingStar& s = c->stars[i];
    cutscene_state_census(kEndingTables[B], s.phase);
    switch (s.phase) {
        case 0:
            if (wait_delay(s)) break;
            // Starts just outside the top left corner, heading right.
            s.x = px(-16);
            s.y = px(-16);
            s.speed = px(2);
            s.angle = 0;
            s.phase = 1;
            s.visible = 1;
            break;
        case 1: {
            s.x += mul(cos_of(s.angle), s.speed);
            s.y += mul(sin_of(s.angle), s.speed);
            s.speed += 48;
            const s32 dx = px(224) - s.x, dy = px(70) - s.y;
            // The star need not hit the point exactly: within two pixels on both axes it is put
            // there.
            if (absv(dx) <= px(2) && absv(dy) <= px(2)) {
                s.x = px(224);
                s.y = px(70);
                // Angle 0xC000 points straight up and 0x20000 is 32 pixels, so the circle about
                // (224, 102) begins at (224, 70), where the star already is.
                s.angle = 0xC000;
                s.radius = 0x20000;
                s.phase = 2;
            } else {
                StepAngleToward(&s.angle, static_cast<u16>(cstd::atan2(dy, dx)), 128);
            }
            break;
        }
        default:
            s.x = kCentreX + mul(s.radius, cos_of(s.angle));
            s.y = kCentreY + mul(s.radius, sin_of(s.angle));
            // The circle tightens from 32 to 24 pixels by 16/4096 of a pixel a frame, which takes
            // 2048 frames. A full turn takes 128.
            if (s.radius > 0x18000) s.radius -= 16;
            s.angle = static_cast<u16>(s.angle + 512);
            break;
    }
}

// The dance's orbit direction: stars 1 and 3 turn one way, 0 and 2 the other,
// mirrored in the even variants.
bool clockwise(const EndingStar& s, u32 i) { return ((i & 1) != 0) != ((s.variant & 1) == 0); }

void h_row(EndingController* c, u32 i) {
    EndingStar& s = c->stars[i];
    cutscene_state_census(kEndingTables[H], s.phase);
    const EndingStarData* d = data();
    if (s.phase == 0) {
        // The dance begins for each star on its own, when its colour reaches step 16.
        if (s.colourStep != 16) return;
        s.radius = px(56);
        s.angle = d ? d->startAngle[i] : 0;
        s.total = 0;
        s.angularStep = 512;
        s.scale = kOne;
        s.scale2 = 512;
        // From here the phase equals the variant, 1 to 8, which is also the row the census counts.
        s.phase = 1;
        s.variant = 1;
        s.counter = 0;
        return;
    }
    if (wait_delay(s)) return;
    // Sub-states of a variant: 0 orbit, 1 fly-off, 2 fly-in.
    switch (s.counter2 >> 14) {
        case 0: {
            s.x = kDanceX + mul(s.radius, cos_of(s.angle));
            s.y = kDanceY + mul(s.radius, sin_of(s.angle));
            s.angle = static_cast<u16>(clockwise(s, i) ? s.angle - s.angularStep : s.angle + s.angularStep);
            // Adds up the turning whichever way the star goes, so 65536 means one full turn in
            // both directions.
            s.total += s.angularStep;
            // The counter of star 0 runs only while that star flies off. Then the orbiting stars
            // speed up by 8 a frame without a limit; otherwise the step climbs by 6 to 512 at
            // most.
            if (c->stars[0].counter == 0) {
                if (s.angularStep < 512) s.angularStep = static_cast<u16>(s.angularStep + 6 > 512 ? 512 : s.angularStep + 6);
            } else {
                s.angularStep = static_cast<u16>(s.angularStep + 8);
            }
            const s32 limit = d ? d->limit[i] : 0x7FFFFFFF;
            // The limit is tested one step ahead, and the finale flag switches it off, so the
            // stars circle on to the end.
            if (!c->finale && s.total + s.angularStep >= limit) {
                // In variant 1 stars 0 and 2 leave to the left and 1 and 3 to the right; even
                // variants swap the sides.
                const bool left = ((i & 1) == 0) != ((s.variant & 1) == 0);
                s.speed = left ? -0x2000 : 0x2000;
                // The sub-state lives in the top two bits of counter2, so writing it also clears
                // the bits below.
                s.counter2 = 1u << 14;
                s.counter = 0;
            }
            break;
        }
        case 1: {
            s.x += s.speed;
            // Grows away from zero, so the star speeds up whichever side it leaves by.
            s.speed += s.speed < 0 ? -768 : 768;
            // Variants 2, 3, 6 and 7 stay away 112 frames, the others 96.
            const u16 frames = (s.variant & 2) ? 112 : 96;
            if (++s.counter >= frames) {
                // A star that left on the right comes back from the left edge, and the other way
                // round.
                const bool from_left = s.speed > 0;
                s.x = from_left ? px(-16) : px(272);
                s.y = 0;
                s.angle = from_left ? 0 : 0x8000;
                // Counted down by wait_delay before the fly-in moves, in units of 64 frames.
                s.delay = static_cast<u16>((d ? d->delay[i] : 0) * 64);
                s.speed = 0x5800;
                s.radius = px(56);
                s.angularStep = 256;
                s.targetX = kDanceX;
                s.targetY = px(40);
                s.counter2 = 2u << 14;
                s.counter = 0;
            }
            break;
        }
        default: {
            s.x += mul(cos_of(s.angle), s.speed);
            s.y += mul(sin_of(s.angle), s.speed);
            // Slows from 5.5 pixels a frame to about 2, which takes 50 frames.
            if (absv(s.speed) > 0x2000) s.speed += s.speed > 0 ? -288 : 288;
            const s32 dx = s.targetX - s.x, dy = s.targetY - s.y;
            StepAngleToward(&s.angle, static_cast<u16>(cstd::atan2(dy, dx)), 256);
            if (absv(dx) <= px(2) && absv(dy) <= px(2)) {
                s.total = 0;
                s.angle = 0xC000;
                s.counter2 = 0;
            }
            break;
        }
    }
    // The last star's full turn moves every star to the next variant.
    const u32 last = c->unlocked ? c->unlocked - 1 : 0;
    if (i == last && s.total > 0xFFFF && s.variant < 8) {
        const u8 next = static_cast<u8>(s.variant + 1);
        for (u32 k = 0; k < c->unlocked; ++k) {
            EndingStar& o = c->stars[k];
            if (!o.active) continue;
            o.variant = next;
            // Phase and variant move together; e_row's next call then counts the new row.
            o.phase = next;
            o.total = 0;
            // Puts a star back into orbit even if it was flying off or in when the last star
            // finished its turn.
            o.counter2 = 0;
            // `next` starts at 2 here, so the table's first row is not used by this step.
            o.angle = d ? d->nextAngle[next - 1][k] : o.angle;
            // With three stars the third ignores its table angle and starts from 0 after a wait of
            // 64 frames.
            if (c->unlocked == 3 && k == 2) {
                o.angle = 0;
                o.delay = 64;
            }
        }
    }
}

// The state picks the table: 0 the pulse, 1 the way out from the centre, 2 the dance, anything
// above b_row's flight. In state 0 only star 0 does something.
void e_row(EndingController* c, u32 i) {
    EndingStar& s = c->stars[i];
    switch (s.state) {
        case 0:
            if (i == 0) pulse(c);
            break;
        case 1:
            cutscene_state_census(kEndingTables[E], 1);
            d_row(c, i);
            break;
        case 2:
            cutscene_state_census(kEndingTables[E], 2);
            h_row(c, i);
            break;
        default:
            cutscene_state_census(kEndingTables[E], 3);
            b_row(c, i);
            break;
    }
}

void colour(EndingController* c, u32 i, u32 frame) {
    EndingStar& s = c->stars[i];
    if ((frame & 3) != 0) return;
    // The cycle has 32 steps of four frames each. A held star stops only at step 16, so one held
    // at step 20 first runs through 0.
    if (!(s.colourHold && s.colourStep == 16)) s.colourStep = static_cast<u16>((s.colourStep + 1) & 31);
    const EndingStarData* d = data();
    const u8* tiles = c->tiles.get();
    if (!d || !tiles) return;
    u8* sub_obj = static_cast<u8*>(at(kSubObj));
    for (u32 b = 0; b < 4; ++b) {
        const u32 block = d->colourBlocks[s.colourStep & 31][b];
        // Blocks 0 to 63 fit the buffer; a higher number is skipped and leaves the star's old
        // tiles in place.
        if ((block + 1) * 256 > kTileBufferBytes) continue;
        // Each star owns 256 bytes in each of four rows 1024 bytes apart, so the four stars lie
        // side by side without overlap. Block 2 of star 1 goes to 0x2900.
        std::memcpy(sub_obj + 0x2000 + 256 * i + 1024 * b, tiles + 256 * block, 256);
    }
}

// ---- Tables C, F, A: the window ----

void a_row(EndingController* c) {
    EndingWindow& w = c->window;
    cutscene_state_census(kEndingTables[A], w.windowState);
    if (w.windowState == 0) {
        // 0x1800 is one and a half pixels a frame; the growth starts after a wait of 16 frames.
        w.growX = w.growY = 0x1800;
        w.delay = 16;
        w.windowState = 1;
        return;
    }
    if (w.delay) {
        --w.delay;
        return;
    }
    // Kept so that the captions can follow the part of the movement that was really made after the
    // limits are applied.
    const s32 ox = w.offsetX, oy = w.offsetY;
    w.top = w.top - w.growY < 0 ? 0 : w.top - w.growY;
    w.left = w.left - w.growX < 0 ? 0 : w.left - w.growX;
    // The right edge stops at 255, not 256, because its register field is a single byte.
    w.right = w.right + w.growX > px(255) ? px(255) : w.right + w.growX;
    w.bottom = w.bottom + w.growY > px(192) ? px(192) : w.bottom + w.growY;
    w.offsetX = w.offsetX + w.growX > 0 ? 0 : w.offsetX + w.growX;
    w.offsetY = w.offsetY + w.growY > 0 ? 0 : w.offsetY + w.growY;
    for (EndingCaption& k : c->captions)
        if (k.active) {
            // The captions move against the offset, thus together with the background. Once the
            // offset reaches 0 the difference is 0 and they stand still, after 64 frames in x.
            k.x -= w.offsetX - ox;
            k.y -= w.offsetY - oy;
        }
    w16(kSubWin0H, (u32(w.left >> 12) << 8) | u32(w.right >> 12));
    w16(kSubWin0V, (u32(w.top >> 12) << 8) | u32(w.bottom >> 12));
    write_window_offset(w);
}

void f_row(EndingController* c) {
    EndingWindow& w = c->window;
    cutscene_state_census(kEndingTables[F], w.windowState);
    switch (w.windowState) {
        case 0:
            set_window(c, true);
            w.windowState = 1;
            break;
        case 1: {
            // Each edge is held at its limit so that the equality test below can succeed; steps of
            // 1.5 pixels from 102 would pass 86 without meeting it. The left edge has the longest
            // way, 64 frames.
            w.left = w.left - 0x1800 < px(128) ? px(128) : w.left - 0x1800;
            w.top = w.top - 0x1800 < px(86) ? px(86) : w.top - 0x1800;
            w.right = w.right + 0x1800 > px(252) ? px(252) : w.right + 0x1800;
            w.bottom = w.bottom + 0x1800 > px(188) ? px(188) : w.bottom + 0x1800;
            if (w.left == px(128) && w.top == px(86) && w.right == px(252) && w.bottom == px(188)) w.windowState = 2;
            break;
        }
        default:
            // The top edge opened to 86 and now falls back to 102 in 11 frames, which leaves the
            // same rectangle as set_window's open form.
            w.top = w.top + 0x1800 > px(102) ? px(102) : w.top + 0x1800;
            if (w.top == px(102)) {
                // Ends the calls from ending_controller_frame; the registers keep the final
                // rectangle.
                w.active = 0;
                w.windowState = 0;
            }
            break;
    }
    w16(kSubWin0H, (u32(w.left >> 12) << 8) | u32(w.right >> 12));
    w16(kSubWin0V, (u32(w.top >> 12) << 8) | u32(w.bottom >> 12));
}

void c_row(EndingController* c) {
    EndingWindow& w = c->window;
    cutscene_state_census(kEndingTables[C], w.controllerState);
    switch (w.controllerState) {
        case 0: w.windowState = 0; break;
        case 1: f_row(c); break;
        default: a_row(c); break;
    }
}

// ---- Table G: the texts ----

void print_text(EndingController* c, u32 n) {
    // g_row relies on this reset when it goes from state 2 to 3, as it does not clear the counter
    // there itself.
    c->text.counter = 0;
    c->text.subCounter = 0;
    ending_text_print(n);
}

void g_row(EndingController* c, u32 frame) {
    EndingText& t = c->text;
    cutscene_state_census(kEndingTables[G], t.state);
    ++t.counter;
    switch (t.state) {
        case 0:
            // A text pair runs as 30 and 57 frames of the first message, 30 of fading out, 30 of
            // fading in the second and 57 of showing it.
            if (t.counter >= 30) t.state = 1, t.counter = 0;
            break;
        case 1:
        case 4:
            // States 1 and 4 share the wait: the first leads to the change of message, the second
            // to the end.
            if (t.counter >= 57) t.state = static_cast<u8>(t.state == 1 ? 2 : 5), t.counter = 0;
            break;
        case 2:
            // Moves on even frames only, so the 30 frames of a fade make 15 steps of the 16.
            if ((frame & 1) == 0 && t.blendStep < 16) ++t.blendStep;
            G2::SetBlendAlpha(kSubBlend, 1, 0x36, 16 - t.blendStep, t.blendStep);
            if (t.counter >= 30) {
                ++t.message;
                // BG0 goes off before the new message is drawn into its tiles, so the drawing is
                // not seen; state 3 turns it on again.
                sub_layers(0, 0x1);
                print_text(c, t.message);
                t.state = 3;
                t.blendStep = 0;
            }
            break;
        case 3:
            sub_layers(0x1, 0);
            if ((frame & 1) == 0 && t.blendStep < 16) ++t.blendStep;
            G2::SetBlendAlpha(kSubBlend, 1, 0x36, t.blendStep, 16 - t.blendStep);
            if (t.counter >= 30) {
                // With the blend register cleared, the text shows at full strength although its
                // fade ended one step short.
                io_write(kSubBlend, 0, 4);
                t.state = 4;
                t.counter = 0;
            }
            break;
        default: t.active = 0; break;
    }
}

void logo_scale(EndingController* c) {
    EndingLogoScale& l = c->logoScale;
    if (!l.active) return;
    const EndingStarData* d = data();
    ++l.frames;
    // The table names the frames of the 30-frame cycle on which the logo grows; zero entries are
    // skipped.
    if (d)
        for (u8 f : d->logoFrames)
            if (f && f == l.frames && l.scale < kOne) l.scale = l.scale + 409 > kOne ? kOne : l.scale + 409;
    if (l.counter >= 1 && (l.frames & 3) == 0 && l.scale2 < 2048) l.scale2 = static_cast<s16>(l.scale2 + 409 > 2048 ? 2048 : l.scale2 + 409);
    c->emitter = dPa_c::SpawnOrMove(c->emitter, 62, kDanceX, kDanceY, 0, nullptr, &c->sparkles);
    if (l.frames >= 30) {
        l.frames = 0;
        // Ten cycles of 30 frames, then the growth and its sparkles stop together.
        if (++l.counter >= 10) l.active = 0;
    }
}

u32 frame_now() { return game_frame_counter(); }

// One row of a table run on the controller, as the image's cell of that row
// runs it: the element's state byte takes the row, then the table runs.
void run_row(EndingController* c, u32 t, u32 r, u32 i) {
    // The index comes from the caller of a cell, so it is cut to the four stars.
    EndingStar& s = c->stars[i & 3];
    switch (t) {
        case A: c->window.windowState = static_cast<u8>(r); a_row(c); break;
        case B: s.phase = static_cast<u8>(r); b_row(c, i & 3); break;
        case C: c->window.controllerState = static_cast<u8>(r); c_row(c); break;
        case D: s.phase = static_cast<u8>(r); d_row(c, i & 3); break;
        case E: s.state = static_cast<u8>(r); e_row(c, i & 3); break;
        case F: c->window.windowState = static_cast<u8>(r); f_row(c); break;
        case G: c->text.state = static_cast<u8>(r); g_row(c, frame_now()); break;
        case H: s.phase = static_cast<u8>(r); h_row(c, i & 3); break;
        case I: i_row(c, r); break;
        default: j_row(c, r); break;
    }
}
// Table and row are template arguments, which gives each cell a plain function address that can be
// seated in a 32-bit word.
template <u32 T, u32 R> s32 cell(void* self, u32 i) {
    run_row(static_cast<EndingController*>(self), T, R, i);
    return 1;
}
// The array always has 22 places, the length of the longest table; those past a shorter table's
// rows stay null.
template <u32 T, u32... R> constexpr std::array<StateEntryArg<u32>*, 22> cells_of(std::integer_sequence<u32, R...>) {
    return {&cell<T, R>...};
}
constexpr std::array<std::array<StateEntryArg<u32>*, 22>, 10> kCells = {
    cells_of<A>(std::make_integer_sequence<u32, 2>{}),  cells_of<B>(std::make_integer_sequence<u32, 3>{}),
    cells_of<C>(std::make_integer_sequence<u32, 3>{}),  cells_of<D>(std::make_integer_sequence<u32, 3>{}),
    cells_of<E>(std::make_integer_sequence<u32, 4>{}),  cells_of<F>(std::make_integer_sequence<u32, 4>{}),
    cells_of<G>(std::make_integer_sequence<u32, 6>{}),  cells_of<H>(std::make_integer_sequence<u32, 9>{}),
    cells_of<I>(std::make_integer_sequence<u32, 13>{}), cells_of<J>(std::make_integer_sequence<u32, 22>{}),
};
// Does no range check of its own; ending_state_function tests the row before it calls.
StateEntryArg<u32>* ending_state_entry(u32 t, u32 r) { return kCells[t][r]; }

}  // namespace

void ending_controller_start(EndingController* c, u8 screen) {
    dPa_c::edStarKiraCallback_Construct(&c->sparkles);
    LoadFileAndUncompress(615, at(kMainObj));
    LoadFileAndUncompress(616, at(kMainObjPltt));
    bg_control(kMainBg3Cnt, 0x1100);
    bg_control(kSubBg0Cnt, 0x0E08);
    w16(kSubBg1Cnt, 0x0800);
    LoadFileAndUncompress(591, at(G2S::GetBG1CharPtr()));
    // File 592 is the sub screen's palette; its first colour is the main
    // screen's backdrop too.
    if (LoadFileAndUncompress(592, at(kSubBgPltt)) >= 2) std::memcpy(at(kMainBgPltt), at(kSubBgPltt), 2);
    LoadFileAndUncompress(596, at(G2S::GetBG1ScrPtr()));
    w16(kSubBg3Cnt, 0x0C90);
    const u8 language = GetLanguage();
    // Languages 2 to 5 have their own letter graphics, and any other value takes file 593.
    const u32 letters = language == 2 ? 619 : language == 3 ? 621 : language == 4 ? 623 : language == 5 ? 625 : 593;
    LoadFileAndUncompress(letters, at(G2S::GetBG3CharPtr()));
    {
        // The letters' palette into extended-palette slots 2 and 3 of the sub
        // screen's backgrounds (8 KiB each).
        LoadedFile letters_palette;
        if (load_file_if_present(594, letters_palette, true)) {
            const u32 bytes = letters_palette.size < 0x2000 ? letters_palette.size : 0x2000;
            // The extended palettes can be written only between the begin and end calls, so both
            // copies stay inside them.
            GXS::BeginLoadBGExtPltt();
            GXS::LoadBGExtPltt(letters_palette.data, 0x4000, bytes);
            GXS::LoadBGExtPltt(letters_palette.data, 0x6000, bytes);
            GXS::EndLoadBGExtPltt();
        }
    }
    LoadFileAndUncompress(595, at(G2S::GetBG3ScrPtr()));
    w16(kSubBg2Cnt, 0x0A90);
    LoadFileAndUncompress(597, at(G2S::GetBG2ScrPtr()));
    LoadFileAndUncompress(598, at(kSubObj));
    LoadFileAndUncompress(599, at(kSubObjPltt));
    // The controller owns this buffer until ending_controller_release. If the heap has no room the
    // screen goes on, and colour() copies nothing while the pointer is null.
    if (void* block = Memory::operator_new(kTileBufferBytes)) {
        c->tiles = static_cast<u8*>(block);
        LoadFileAndUncompress(556, block, kTileBufferBytes);
    }
    io_write(kSubDispcnt, io_read(kSubDispcnt, 4) & ~0x7u, 4);
    if (BgOffsetPair* pairs = bg_offset_cache()) pairs[2] = {0, 0};
    // Has to be set before the first step arrives, because i_row and h_row take the number of
    // stars from it.
    c->unlocked = static_cast<u8>(unlocked_count());
    if (screen < kEndingTableRows[J]) j_row(c, screen);
    // Rows 0 and 21 of table J have no text.
    if (screen != 0 && screen != 21 && screen < kEndingTableRows[J]) {
        c->text = {};
        c->text.active = 1;
        // Each screen has two messages in a row: screen 1 starts with 0 and screen 2 with 2, and
        // g_row adds one for the second.
        c->text.message = static_cast<u8>(2 * screen - 2);
        print_text(c, c->text.message);
        sub_layers(0x1, 0);
    }
}

void ending_controller_step(EndingController* c, u8 step) {
    if (step < kEndingTableRows[I]) i_row(c, step);
}

void ending_controller_frame(EndingController* c) {
    // The stars share one emitter, so it serves a single star each frame, and each star's turn
    // comes every fourth frame.
    c->sparkleStar = static_cast<u8>((c->sparkleStar + 1) & 3);
    for (u32 i = 0; i < kEndingStars; ++i) {
        EndingStar& s = c->stars[i];
        if (!s.active) continue;
        // The state runs before the colour: h_row must see step 16 before colour() can move past
        // it.
        e_row(c, i);
        colour(c, i, frame_now());
        if (s.sparkle && c->sparkleStar == i) {
            c->sparkleScale[0] = static_cast<s16>(s.scale);
            c->sparkleScale[1] = static_cast<s16>(s.scale2);
            c->sparkles.rate = s.scale;
            c->sparkles.speed = s.scale2;
            c->emitter = dPa_c::SpawnOrMove(c->emitter, 62, s.x, s.y, 0, nullptr, &c->sparkles);
        }
    }
    if (c->window.active) c_row(c);
    if (c->text.active) g_row(c, frame_now());
    logo_scale(c);
}

void ending_controller_draw(EndingController* c) {
    for (const dPa_c::edStarKiraSlot& k : c->sparkles.slots) {
        const u32 life = static_cast<u16>(k.fade) / 512;
        if (life == 0) continue;
        // Lives above 6 use 4096; below that the value rises as the life runs out, from 5120 at 6
        // to 10240 at 1.
        const s32 scale = life > 6 ? kOne : static_cast<s32>((11 - life) << 10);
        if (const void* def = ending_star_sprite(EndingSprite::Sparkle, (k.flags & 1) ? 1 : 0))
            OAM::AddObjRotScale(1, def, k.x, k.y, -1, -1, scale, 0);
    }
    for (u32 i = 0; i < kEndingStars; ++i) {
        const EndingStar& s = c->stars[i];
        if (!s.visible) continue;
        if (const void* def = ending_star_sprite(EndingSprite::Star, i)) OAM::AddObj(1, def, s.x >> 12, s.y >> 12, -1, -1, nullptr);
    }
    for (const EndingCaption& k : c->captions)
        if (k.visible)
            if (const void* def = ending_star_sprite(EndingSprite::Caption, k.sprite))
                OAM::AddObj(1, def, k.x >> 12, k.y >> 12, k.palette, -1, nullptr);
    if (c->logo.visible) {
        const u8 language = GetLanguage();
        const u32 logo = language == 3 ? 1 : language == 2 || language == 5 ? 2 : language == 4 ? 3 : 0;
        if (const void* def = ending_star_sprite(EndingSprite::Logo, logo)) OAM::AddObj(1, def, c->logo.x >> 12, c->logo.y >> 12, -1, -1, nullptr);
    }
}

void ending_controller_release(EndingController* c) {
    if (u8* tiles = c->tiles.get()) Memory::operator_delete(tiles);
    // Lets a second release do nothing and stops colour() from reading freed memory.
    c->tiles = nullptr;
}

StateEntryArg<u32>* ending_state_function(u32 table, u32 row) {
    // The screen runs its rows through its own tables; the image's cells are
    // seated with the entry that runs the same row.
    for (u32 t = 0; t < 10; ++t)
        if (kEndingTables[t] == table) return row < kEndingTableRows[t] ? ending_state_entry(t, row) : nullptr;
    return nullptr;
}

// The sub screen's BG0 shows its 1024 tiles in order (32 to a row): each line
// of the message goes in centred, two tile rows to a line, the lines centred
// about tile row 12.
void ending_text_print(u32 n) {
    constexpr int kSubText = 3;
    constexpr u32 kFirstText = 590, kCharBytes = 0x8000, kRowTiles = 32, kMiddleRow = 12;
    Text::ResetState();
    text_state().subScreen = 1;
    const TextMemory chars = text_layer_chars(kSubText);
    // The old message is wiped first, as a shorter one would leave parts of it standing.
    if (chars.data) std::memset(chars.data, 0, chars.size < kCharBytes ? chars.size : kCharBytes);
    const u32 id = kFirstText + n;
    if (id > 0xFFFF || !Text::SelectMessage(static_cast<u16>(id))) return;
    u32 lines = text_state().linesPerBox;
    // At most 12 lines: at two tile rows each they fill the screen's 24 rows.
    lines = lines < 1 ? 1 : lines > kMiddleRow ? kMiddleRow : lines;
    for (u32 k = 0; k < lines; ++k) {
        Text::MeasureLine(1);
        message_box_state().line_offset = static_cast<u8>((256 - text_state().width) >> 1);
        Text::DrawLine();
        // Two lines start at tile rows 10 and 12 and so fill rows 10 to 13. Row 10 is byte 10240,
        // with 32 tiles of 32 bytes to a row.
        Text::BlitLineAt(kSubText, (kMiddleRow - lines + 2 * k) * kRowTiles * 32, kRowTiles);
        if (message_box_state().state == 8) break;
    }
    message_box_state().state = 0;
}
