// The scene harness's probes of the title and of the game's frame foot: the
// title trace and gate report (VORNAX_TITLE_TRACE), the title allocation probe
// (VORNAX_SCENE_TITLE_ALLOC), the sprite-tail hold (VORNAX_SCENE_OAM_TAIL_ZERO),
// the frame-foot census, the save probe (VORNAX_SAVE_PROBE) and the attract
// probe (VORNAX_TITLE_ATTRACT_PROBE). Each reads its
// switch once and prints to standard error; only the sprite-tail hold (which
// clears sprite entries) and the save probe (which writes save slot 0) change
// anything.
//
// Start: the scene frames call them (the scene run's report the allocation
// probe, the scene gates the gate report). Stop: nothing. No register is
// hooked. State: the last printed values and once-flags, host statics of each
// probe's file.
#pragma once

#include "hosting/types.h"

// Once per scene frame: the first scene request, and a line whenever the
// title's state words changed or its behaviour stopped or resumed being entered.
void title_trace(int frame);
// The frame the title trace last saw, for the gate report.
int title_trace_frame();
bool title_trace_on();
// The title's objects and whether any lies inside a sprite shadow buffer.
void title_alloc_probe();
// Holds sprite entries n..127 of both engines' title shadows at zero.
void sprite_tail_hold();
// Once, at VORNAX_SAVE_PROBE_FRAME (60) or later: writes or reads save slot 0.
void save_probe(int frame);

// What the attract probe (VORNAX_TITLE_ATTRACT_PROBE) prints of the title: its
// state words, its animation, model and pointer words, the save-record test,
// the touch tracker and the keys. Read by the title scene's own code.
struct AttractProbeView {
    int s4, st, next, st4, mode, r4;  // the title's state words; mode < 0 skips the timer check
    bool anim;                        // the title has an animation object
    int anim_f0, anim_f4, anim_f8, anim_fc;
    u32 anim_f10, anim_f12;
    int anim_f14, anim_f18;
    int e94, e98, e9c;
    int fp;
    u32 b0, b1;
    int p104fp;
    int mdl_fc, mdl_f0;
    u32 mdl_f10, mdl_f12;
    bool save_reachable;              // the title's save-record test can be asked
    int aebac;
    u32 save[3];
    int q4;
    int a130, c1da0;
    void* p130;                       // the inner object of the title's word at 0x130 ...
    void* o;                          // ... and the object it points to
    u32 w[6];                         // the first six words of that object
    int same_f4, same_100, same_104, same_134, same_40;  // which title words hold the same pointer
    u32 trk_now, trk_prev;
    int trk_rel;
    u32 keys[2];
};
// False without the title scene object.
bool attract_probe_view(AttractProbeView* out);
// The probe at a scene frame, labelled (level 2 and above adds the pointer
// words); nothing when the switch is unset.
void attract_probe(int frame, const char* label);
