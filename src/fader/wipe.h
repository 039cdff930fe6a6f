// The window wipe: dWipe_c, the fader that opens and closes the picture as a
// growing or shrinking circle (kind 2) or five-pointed star (other kinds but 1,
// which behaves as the colour fader), cut out by the two display windows of
// both 2D engines and updated line by line from the H-blank interrupt.
//
// Start and stop: the global wipe is made by a static initialiser
// (wipe_record_init, hosting/init/init_services.h; global_wipe makes it when a
// test runs without them) and its
// window effect runs from the start of an opening or closing
// (dWipe_c::StartWindowEffect, which installs the H-blank handler for
// interrupt bit 1) until it arrives (dWipe_c::StopWindowEffect, which removes
// it). State: the global wipe and the two window-table buffers with their
// indices live in an image band. Registers: WIN0H/WIN1H/WIN0V/WIN1V, WININ,
// WINOUT, DISPCNT and BLDCNT of both engines, DISPSTAT's H-blank request, IME
// and IE, colour 0 of both background palettes; VCOUNT and DISPSTAT are read
// by the handler. The handler runs at interrupt time; it reads only the
// displayed buffer while the game thread writes the other.
#pragma once

#include <cstddef>

#include "src/fader/fader.h"

struct dWipe_c : FaderColor {
    u8 started;
    u8 running;  // the window effect is installed
    u16 pad;
    s32 state;   // 0 idle, 1 opening, 2 open, 3 closing, 4 closed
    s32 kind;    // 1 colour fader, 2 circle, other star
    s32 savedKind;
    s32 radius;  // 12 fraction bits, 0..0x200000
    s32 radiusSpeed;
    s32 radiusAccel;
    u8 restore;  // 1: stopping the effect puts the saved kind back
    u8 pad2[3];

    void Reset();
    void StartWindowEffect();
    void StopWindowEffect();
    void BuildWindowTable();
    static void OnHBlank();
};
static_assert(sizeof(dWipe_c) == 48);
static_assert(offsetof(dWipe_c, state) == 20 && offsetof(dWipe_c, radius) == 32 && offsetof(dWipe_c, restore) == 44);

inline constexpr s32 kWipeRadiusFull = 0x200000;
inline constexpr int kWipeLines = 192;
inline constexpr u32 kWipeEmptyLine = 0x80807F7F;

const FaderSeat& wipe_seat();
void dWipe_Construct(dWipe_c* wipe);
// The program's one window wipe (constructed on first use).
dWipe_c* global_wipe();

// The window-table buffers: line y of buffer b as {WIN0H, WIN1H}, and the
// displayed and ready indices.
const u32* wipe_table(int buffer);
int wipe_displayed_buffer();
int wipe_ready_buffer();
// The soft reset's part: stops a running effect, then resets the wipe.
void wipe_soft_reset();
