// The window wipe and its H-blank handler.
#include "src/fader/wipe.h"

#include <cstdio>
#include <cstring>

#include "hal/boot/boot_os.h"
#include "hal/threads/irq.h"
#include "hosting/image_band.h"
#include "hosting/init/init_services.h"
#include "qvo/io/io.h"
#include "src/fader/fader_row.h"
#include "src/fader/fader_services.h"
#include "src/framework/fx_math.h"
#include "src/system/irq_mask.h"
#include "src/twod/g2_blend.h"

namespace {

// Draws a wipe by giving the two display windows new left and right edges on each screen line. The
// set_forward and set_backward slots choose speed, start radius and state, then StartWindowEffect
// fills both line tables and installs the H-blank handler. Each advance moves the radius and
// rebuilds the table that is not displayed; OnHBlank copies the coming line's edges to both
// engines and changes tables after the last visible line. On arrival advance calls
// StopWindowEffect. Radius, kind and state must be set before the effect starts, because the first
// tables are built from them. Kind 1 bypasses the windows and uses the base fader's functions.
inline constexpr u32 kDispcnt[2] = {0x04000000, 0x04001000};
inline constexpr u32 kDispstat = 0x04000004;
inline constexpr u32 kVcount = 0x04000006;
inline constexpr u32 kWin0H = 0x40, kWin1H = 0x42, kWin0V = 0x44, kWin1V = 0x46, kWinIn = 0x48, kWinOut = 0x4A;
inline constexpr u32 kIme = 0x04000208;

struct WipeImage {
    dWipe_c wipe;
    u32 buffers[2][kWipeLines];
    // Index of the buffer the handler copies from. BuildWindowTable writes the other one and puts
    // its index in ready; only the handler moves ready into displayed while the effect runs.
    s32 displayed;
    s32 ready;
    // Set once the handler has changed tables for this frame, so the remaining H-blanks below the
    // picture do nothing; cleared again when a visible line is copied.
    u8 swapped;
    u8 pad[3];
};
VX_IMAGE_BAND_OBJECT(WipeImage, vornax_band_wipe, 1616);

WipeImage& image() { return vornax_band_wipe; }

u16 reg16(u32 address) { return static_cast<u16>(io_read(address, 2)); }
void reg16_set(u32 address, u32 value) { io_write(address, value & 0xFFFF, 2); }
u32 reg32(u32 address) { return static_cast<u32>(io_read(address, 4)); }
void reg32_set(u32 address, u32 value) { io_write(address, value, 4); }

void both_engines(u32 offset, u32 value) {
    reg16_set(kDispcnt[0] + offset, value);
    reg16_set(kDispcnt[1] + offset, value);
}

// Colour 0 is the backdrop. StartWindowEffect turns off every layer outside the windows, so this
// is the colour seen around the shape.
void palette_colour0_set(u16 colour) {
    std::memcpy(reinterpret_cast<void*>(std::uintptr_t{0x05000000}), &colour, 2);
    std::memcpy(reinterpret_cast<void*>(std::uintptr_t{0x05000400}), &colour, 2);
}

dWipe_c* as_wipe(Fader* f) { return static_cast<dWipe_c*>(f); }

// The wrong-receiver check of the wipe's slots.
int g_wrong_receivers = 0;
void fired(const char* slot, const char* body) {
    std::fprintf(stderr, "  [fdr] dWipe_c vtable %s FIRED -- the ROM body is %s and this tranche did not seat it. See port/fader_boot_map.txt.\n", slot, body);
}
// Slots call this before using the object as a dWipe_c. A foreign seat is counted and reported,
// and the slot then returns 0 or does nothing instead of touching fields that may not be there.
bool receiver_ok(Fader* f, const char* slot) {
    if (f->seat == wipe_seat().address()) return true;
    ++g_wrong_receivers;
    fired(slot, "not this object's");
    return false;
}

// Packs one line in register order: the low half is WIN0H and the high half WIN1H, each with its
// right edge in the low byte. An edge of 256 wraps to 0 in the cast, which is how the right border
// is stored.
void line_set(u32* line, int win1_left, int win1_right, int win0_left, int win0_right) {
    u8 b[4] = {static_cast<u8>(win0_right), static_cast<u8>(win0_left), static_cast<u8>(win1_right),
               static_cast<u8>(win1_left)};
    std::memcpy(line, b, 4);
}

void build_circle(u32* table, s32 radius) {
    const s64 r = radius >> 12;
    for (int y = 0; y < 96; ++y) {
        if (y < 96 - r) continue;
        const s64 product = (r - 96 + y) * (r + 96 - y);
        const s64 w = product > 0 ? Sqrt64(static_cast<u64>(product)) : 0;
        const s64 left = 128 - w < 0 ? 0 : 128 - w;
        const s64 right = 128 + w >= 256 ? 0 : 128 + w;
        u8 b[4];
        std::memcpy(b, &table[y], 4);
        b[3] = static_cast<u8>(left);
        b[0] = static_cast<u8>(right);
        std::memcpy(&table[y], b, 4);
    }
    for (int k = 0; k < 96; ++k) {
        u8 src[4], dst[4];
        std::memcpy(src, &table[95 - k], 4);
        std::memcpy(dst, &table[96 + k], 4);
        dst[0] = src[0];
        dst[3] = src[3];
        std::memcpy(&table[96 + k], dst, 4);
    }
}

// Turns an edge in 1/256 pixel into a column of the left half. The limit of 127 keeps it left of
// the middle, and the right half is derived from it as 256 - c.
int column_of(s64 e) {
    s64 c = e / 256;
    if (c < 0) c = 0;
    if (c > 127) c = 127;
    return static_cast<int>(c);
}

// Walks down the star's outline, keeping the left edge in e and mirroring it to the right. A
// radius of 0 or less returns before the divisions by R and leaves the lines empty, as do lines
// above the tip and below the feet.
void build_star(u32* table, s32 radius) {
    if (radius <= 0) return;
    const s64 R = radius;
    const s64 dt = (s64{1} << 32) / R;
    s64 t = 0x100000 - ((s64{96} << 32) / R);
    int step = 0;
    s64 e = 0x8000, inner = 0;
    for (int y = 0; y < kWipeLines; ++y, t += dt) {
        if (t < 0) continue;
        int now;
        if (t < 0xB0E00)
            now = 1;
        else if (t < 0x11E200)
            now = 2;
        else if (t < 0x161D00)
            now = 3;
        else if (t < 0x1CF200)
            now = 4;
        else
            break;
        if (now != step) {
            if (now == 1) e = 0x8000 - (t * R * 21293) / (s64{1} << 40);
            // The outline jumps outwards here to the tips of the side arms, so the edge is set
            // anew instead of carried on. Step 3 has no such jump and continues from step 2's last
            // value.
            if (now == 2) e = 0x8000 - (R * 0xF37292C) / (s64{1} << 32);
            if (now == 4) inner = 0;
            step = now;
        }
        switch (step) {
            case 1: e -= 83; break;
            case 2: e += 352; break;
            case 3: e -= 83; break;
            case 4: e -= 83; inner += 352; break;
        }
        const int c = column_of(e);
        if (step < 4) {
            line_set(&table[y], c, 0x80, 0x7F, 256 - c);
        } else {
            // Below the crotch a gap opens between the legs, 352/256 pixel per line on each side.
            // Window 1 covers the left leg and window 0 the right one. Once the gap reaches the
            // outer edge, right1 is held at c, so a leg gets zero width and not crossed edges.
            const int ci = column_of(0x8000 - inner);
            const int right1 = ci > c ? ci : c;
            line_set(&table[y], c, right1, 256 - right1, 256 - c);
        }
    }
}

void copy_line(const u32* table, int line) {
    const u32 words = table[line];
    for (u32 base : kDispcnt) {
        reg16_set(base + kWin0H, words & 0xFFFF);
        reg16_set(base + kWin1H, words >> 16);
    }
}

// Moves the radius by the speed, then the speed by the acceleration. At kind 0 with non-zero
// frames, opening gains 2071 more per call and arrives on call 46, while closing starts at -93206,
// slows by 2071 per call and arrives on call 39.
u32 advance(Fader* f) {
    if (!receiver_ok(f, "AdvanceFade")) return 0;
    dWipe_c* w = as_wipe(f);
    if (w->kind == 1) return FaderColor_AdvanceFade(f);
    const s32 state = w->state;
    if (state == 1) {
        w->radius += w->radiusSpeed;
        w->radiusSpeed += w->radiusAccel;
        if (w->radius > 0x1FFFFF) {
            w->radius = kWipeRadiusFull;
            w->running = 0;
            w->StopWindowEffect();
            w->state = 2;
        }
    } else if (state == 3) {
        w->radius += w->radiusSpeed;
        w->radiusSpeed += w->radiusAccel;
        if (w->radius <= 0) {
            w->radius = 0;
            w->running = 0;
            const s32 full = w->kind != 0 ? -16 : 16;
            // Full brightness must be in place before the windows are removed, or the whole
            // picture would show again for a moment. Kind 0 ends white (16), the others black
            // (-16).
            G2::SetBlendBrightness(kMainBlend, 0x3F, full);
            G2::SetBlendBrightness(kSubBlend, 0x3F, full);
            w->StopWindowEffect();
            w->state = 4;
        }
    }
    // Tests the state read on entry, so the table is also rebuilt on the call that arrives.
    if (state == 1 || state == 3) w->BuildWindowTable();
    return 0;
}

s32 frames_n(const dWipe_c* w) { return w->kind == 0 ? 45 : 60; }

// Starts closing from idle or open, and returns 1 if already closed. Outside kind 1, frames is
// only compared with 0: zero gives a speed that closes in one advance, and any other value uses
// the fixed length from frames_n.
u32 set_forward(Fader* f, u32 frames) {
    if (!receiver_ok(f, "SetForwardTime")) return 0;
    dWipe_c* w = as_wipe(f);
    if (w->state == 0 || w->state == 2) {
        if (w->kind == 1) return FaderBrightnessSlots::SetForwardTime(f, frames);
        const s32 n = frames_n(w);
        if (frames == 0) {
            w->radiusSpeed = -kWipeRadiusFull;
            w->radiusAccel = 0;
        } else {
            const s32 c = -kWipeRadiusFull / n;
            w->radiusSpeed = 2 * c;
            w->radiusAccel = (-2 * c) / n;
        }
        const WipeColours colours = game_wipe_colours();
        palette_colour0_set(w->kind == 2 ? colours.circleClose : colours.starClose);
        w->radius = kWipeRadiusFull;
        both_engines(kWin0H, 0x007F);
        both_engines(kWin0V, 0x00C0);
        both_engines(kWin1H, 0x80FF);
        both_engines(kWin1V, 0x00C0);
        w->state = 3;
        w->StartWindowEffect();
        w->running = 1;
        return 0;
    }
    if (w->state == 4) return 1;
    w->state = 3;
    return 0;
}

// The opposite of set_forward: opens from idle or closed and returns 1 if already open. The speed
// starts at 0 and grows, unless frames is 0, when one advance covers the full radius.
u32 set_backward(Fader* f, u32 frames) {
    if (!receiver_ok(f, "SetBackwardTime")) return 0;
    dWipe_c* w = as_wipe(f);
    if (w->kind == 1) return FaderBrightnessSlots::SetBackwardTime(f, frames);
    const s32 n = frames_n(w);
    w->radiusAccel = frames != 0 ? (kWipeRadiusFull / n) * 2 / n : 0;
    if (w->state == 0 || w->state == 4) {
        w->radiusSpeed = frames == 0 ? kWipeRadiusFull : 0;
        const WipeColours colours = game_wipe_colours();
        palette_colour0_set(w->kind == 2 ? colours.circleOpen : colours.starOpen);
        w->radius = 0;
        // Zero-width windows, the same halves as kWipeEmptyLine, so nothing shows before the first
        // table line is copied.
        both_engines(kWin0H, 0x7F7F);
        both_engines(kWin1H, 0x8080);
        both_engines(kWin0V, 0x00C0);
        both_engines(kWin1V, 0x00C0);
        w->state = 1;
        w->StartWindowEffect();
        w->running = 1;
        return 0;
    }
    if (w->state == 2) return 1;
    w->state = 1;
    return 0;
}

// The start is the fully open picture and the end the fully closed one. An idle wipe (state 0)
// answers yes to both, and so is never between them.
u32 is_at_start(Fader* f) {
    if (!receiver_ok(f, "IsAtStart")) return 0;
    const dWipe_c* w = as_wipe(f);
    if (w->kind == 1) return f->value == 0;
    return w->state == 0 || w->radius > 0x1FFFFF;
}
u32 is_at_end(Fader* f) {
    if (!receiver_ok(f, "IsAtEnd")) return 0;
    const dWipe_c* w = as_wipe(f);
    if (w->kind == 1) return f->value == kFadeEnd;
    return w->state == 0 || w->radius <= 0;
}
u32 is_between(Fader* f) {
    if (!receiver_ok(f, "IsBetweenStartAndEnd")) return 0;
    const dWipe_c* w = as_wipe(f);
    if (w->kind == 1) return f->value != 0 && f->value != kFadeEnd;
    return !is_at_start(f) && !is_at_end(f);
}
// Writes only the base fader's value; a window wipe's radius and state stay as they are.
void set_to_end(Fader* f) {
    if (receiver_ok(f, "SetToEnd")) f->value = kFadeEnd;
}
void set_to_start(Fader* f) {
    if (receiver_ok(f, "SetToStart")) f->value = 0;
}
u32 trailing10(Fader*) {
    fired("word 10", "a trailing table word");
    return 0;
}
u32 trailing11(Fader*) {
    fired("word 11", "a trailing table word");
    return 0;
}

void destroy(Fader* f) {
    dWipe_c* w = as_wipe(f);
    if (w->running == 1) w->StopWindowEffect();
}

void hblank_entry() { dWipe_c::OnHBlank(); }

}  // namespace


namespace {
using namespace fader_slot;
// dWipe_c's table.
struct dWipe_row : FaderRow<dWipe_row> {
    using cls = dWipe_c;
    using own = OwnSlots<Own<Destroy, &destroy>, Own<DestroyAndFree, &destroy>, Own<AdvanceFade, &advance>,
                         Own<SetBackwardTime, &set_backward>, Own<SetForwardTime, &set_forward>,
                         Own<IsAtStart, &is_at_start>, Own<IsAtEnd, &is_at_end>,
                         Own<IsBetweenStartAndEnd, &is_between>, Own<SetToEnd, &set_to_end>,
                         Own<SetToStart, &set_to_start>, Own<Trailing10, &trailing10>, Own<Trailing11, &trailing11>>;
};
}  // namespace

const FaderSeat& wipe_seat() { return fader_class_seat<dWipe_row>(); }

// The wipe's seat is bound after the base constructor has run, so it is the one that stays. Reset
// then clears the wipe's own fields.
void dWipe_Construct(dWipe_c* wipe) {
    FaderColor_Construct(wipe, true);
    seat_bind(wipe, wipe_seat());
    wipe->Reset();
}

// The static initialisers' two steps: the global wipe made in its place (its
// table, then the rest cleared by the reset), and the class's table seated.
void wipe_record_init() { dWipe_Construct(&image().wipe); }
void seat_wipe_class_table() { (void)wipe_seat(); }

// A seat of 0 marks a wipe that has not been constructed, so the first call constructs it and
// later calls leave its state alone.
dWipe_c* global_wipe() {
    dWipe_c* w = &image().wipe;
    if (w->seat == 0) dWipe_Construct(w);
    return w;
}

void dWipe_c::Reset() {
    started = 1;
    running = 0;
    state = 0;
    kind = 0;
    savedKind = 0;
    radius = 0;
    radiusSpeed = 0;
    radiusAccel = 0;
    restore = 0;
}

// Fills the buffer that is not displayed with empty lines first, because both shape builders skip
// lines the shape does not reach. The index goes into ready only after the table is complete.
void dWipe_c::BuildWindowTable() {
    WipeImage& im = image();
    const int target = im.displayed == 0 ? 1 : 0;
    u32* table = im.buffers[target];
    for (int y = 0; y < kWipeLines; ++y) table[y] = kWipeEmptyLine;
    if (kind == 2)
        build_circle(table, radius);
    else
        build_star(table, radius);
    im.ready = target;
}

// Lets all layers through inside the windows and none outside, and enables windows 0 and 1. The
// sub engine's DISPCNT is left alone under the special layout.
void dWipe_c::StartWindowEffect() {
    started = 1;
    for (u32 base : kDispcnt) {
        reg16_set(base + kWinIn, reg16(base + kWinIn) | 0x3F3F);
        reg16_set(base + kWinOut, reg16(base + kWinOut) & 0xFFC0);
    }
    reg32_set(kDispcnt[0], (reg32(kDispcnt[0]) & ~(1u << 15)) | (3u << 13));
    if (!sub_screen_special_layout()) reg32_set(kDispcnt[1], (reg32(kDispcnt[1]) & ~(7u << 13)) | (3u << 13));
    WipeImage& im = image();
    // Building twice with the index flipped fills both buffers from the current radius, so
    // whichever one the handler reads first matches the start of the wipe.
    im.displayed = 0;
    BuildWindowTable();
    im.displayed = 1;
    BuildWindowTable();
    im.swapped = 0;
    // Bit 0x80 is set in both brightness modes of the blend control. Clearing them removes the
    // full white or black left by a finished closing, which would otherwise hide the opening.
    for (u32 blend : {kMainBlend, kSubBlend})
        if (reg16(blend) & 0x80) reg16_set(blend, 0);
    // Interrupts are held off while handler, mask and H-blank request change together. The old IME
    // value is put back, so a caller that had interrupts off keeps them off.
    const u32 ime = reg16(kIme);
    reg16_set(kIme, 0);
    IRQ::SetIRQHandler(kIrqHBlank, &hblank_entry);
    IRQ::EnableMask(kIrqHBlank);
    reg16_set(kDispstat, reg16(kDispstat) | 0x10);
    reg16_set(kIme, ime);
}

// Undoes the installation, closing the interrupt source before the handler is removed. It does not
// clear running; advance does that itself, and wipe_soft_reset through Reset.
void dWipe_c::StopWindowEffect() {
    const u32 ime = reg16(kIme);
    reg16_set(kIme, 0);
    IRQ::DisableMask(kIrqHBlank);
    reg16_set(kDispstat, reg16(kDispstat) & ~0x10u);
    IRQ::SetIRQHandler(kIrqHBlank, nullptr);
    reg16_set(kIme, ime);
    for (u32 base : kDispcnt) reg32_set(base, reg32(base) & ~(7u << 13));
    if (restore == 1) {
        kind = savedKind;
        restore = 0;
    }
}

void dWipe_c::OnHBlank() {
    irq_check_word() |= kIrqHBlank;
    WipeImage& im = image();
    const int n = reg16(kVcount) + 1;
    if (n >= kWipeLines) {
        if (!im.swapped) {
            im.displayed = im.ready;
            copy_line(im.buffers[im.displayed & 1], 0);
            im.swapped = 1;
        }
    } else if (reg16(kDispstat) & 0x2) {
        copy_line(im.buffers[im.displayed & 1], n);
        im.swapped = 0;
    }
}

const u32* wipe_table(int buffer) { return image().buffers[buffer & 1]; }
int wipe_displayed_buffer() { return image().displayed; }
int wipe_ready_buffer() { return image().ready; }

// The effect is stopped before the reset, because Reset clears running without touching the
// interrupt or the window registers.
void wipe_soft_reset() {
    dWipe_c* w = global_wipe();
    if (w->running == 1) w->StopWindowEffect();
    w->Reset();
}
