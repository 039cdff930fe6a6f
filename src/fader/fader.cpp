// The fader classes, the process-wide fader state, the frame's fader pass and
// the stage wipes with their meshes.
#include "src/fader/fader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "host/settings/env_switch.h"
#include "hosting/init/init_services.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"
#include "src/fader/fader_row.h"
#include "src/fader/fader_services.h"
#include "src/fader/wipe.h"
#include "src/framework/actor.h"
#include "src/framework/fx_math.h"
#include "src/framework/heap.h"
#include "src/models/model.h"
#include "src/twod/g2_blend.h"

namespace {

// Nintendo DS hardware addresses, with the sub screen's brightness register 0x1000 above the main
// one. The registers go through io_write, but the two palette addresses are written as plain
// pointers, so that memory must be mapped at these addresses in the host process.
inline constexpr u32 kMasterBrightMain = 0x0400006C;
inline constexpr u32 kMasterBrightSub = 0x0400106C;
inline constexpr u32 kBgPaletteMain = 0x05000000;
inline constexpr u32 kBgPaletteSub = 0x05000400;

// One block for the fader words and the faders they point at. The words hold narrowed 32-bit
// pointers, and wipe_index identifies a wipe by its address in this array, so a copy of a wipe
// elsewhere is not recognised as one.
struct FaderImage {
    FaderWords words;
    FaderColor defaultFader;
    FaderBrightness resetFader;
    HalFaderWipe wipes[kStageWipes];
};
VX_IMAGE_BAND_OBJECT(FaderImage, vornax_band_faders, 768);

FaderImage& image() { return vornax_band_faders; }

void reg16_set(u32 address, u32 value) { io_write(address, value & 0xFFFF, 2); }
void palette_colour0_set(u16 colour) {
    std::memcpy(reinterpret_cast<void*>(std::uintptr_t{kBgPaletteMain}), &colour, 2);
    std::memcpy(reinterpret_cast<void*>(std::uintptr_t{kBgPaletteSub}), &colour, 2);
}
void clear_both_bldcnt() {
    reg16_set(kMainBlend, 0);
    reg16_set(kSubBlend, 0);
}
// Signed blend level from the fade value: positive brightens toward white, negative darkens toward
// black. The shift rounds down, so the two kinds differ near the start: value 100 gives 1600 >> 12
// = 0 for white but -1600 >> 12 = -1 for black. At 4096 they give 16 and -16.
s32 kind_level(const Fader* f) { return ((f->fadeKind != 0 ? 16 : -16) * f->value) >> 12; }

void destroy(Fader*) {}
void destroy_and_free(Fader* f) { Memory::FreeDefault(f); }

// ---- The stage wipes' host state ----

// Kept in the image so that a savestate carries it; level and pending start
// at -1.
struct WipeHost {
    // Set while the wipe's Model holds a loaded file. It decides between mesh and whole-screen
    // fade, and guards Destroy, so it must change together with the model.
    bool loaded[kStageWipes];
    // Limits the "has no mesh" message to one per wipe until LoadStageWipeMeshes clears it for the
    // next level.
    bool no_mesh_told[kStageWipes];
    int level;
    // True only while FaderPhaseTwo runs its advances; hal_advance uses it to tell a frame step
    // from a stray call.
    bool in_pass;
    int pending;     // the wipe whose mesh this frame's pass recorded
    // Remaining distance to the fade's end times 32, which is the mesh scale in 20.12 fixed point.
    // DrawPendingWipeMesh turns it back into a fade value.
    s32 pending_scale;
    int outside_calls;
    int wrong_receivers;
    // The VORNAX_WIPE_TRACE figures.
    u32 hash[kStageWipes];
    // The level at which hash was taken. A later load moves both into prev_level and prev_hash, so
    // a draw can be compared with the level before.
    int hash_level[kStageWipes];
    bool drawn_traced[kStageWipes];
    u32 prev_hash[kStageWipes];
    int prev_level[kStageWipes];
    bool has_prev[kStageWipes];
};
VX_IMAGE_BAND_OBJECT(WipeHost, vornax_band_wipe_host, 256);
// Zero is a valid level and a valid wipe index, so "none" needs -1; with 0, DrawPendingWipeMesh
// would take wipe 0 as pending.
VX_IMAGE_BAND_START(wipe_host_band_start) {
    vornax_band_wipe_host.level = -1;
    vornax_band_wipe_host.pending = -1;
}

// Diagnostics of the fader pass, held in an ordinary host static and not in an image band. The set
// collects the distinct currentSecond values seen, as 32-bit addresses.
struct PassCounts {
    unsigned calls = 0, dropped = 0;
    std::set<u32> blocks;
    bool registered = false;
};
PassCounts g_pass;

// Registered with atexit from the first fader pass. That is after g_pass was constructed, so at
// exit this runs before the set inside it is destroyed.
void pass_report() {
    std::fprintf(stderr, "[fade] fader pass: %u call(s), %u override(s) dropped, %zu state block(s)\n", g_pass.calls,
                 g_pass.dropped, g_pass.blocks.size());
}

bool meshes_enabled() { return !switch_nonzero_on("VORNAX_WIPE_MESH_OFF"); }
bool wipe_trace() { return switch_nonzero_on("VORNAX_WIPE_TRACE"); }

// Returns -1 for a fader that is not one of the image's stage wipes; callers use that both as a
// receiver check and to avoid indexing the host arrays.
int wipe_index(const Fader* f) {
    for (int i = 0; i < kStageWipes; ++i)
        if (f == &image().wipes[i]) return i;
    return -1;
}

// The model is raw storage inside the wipe. HalFaderWipe_Construct just zeroes it, and
// LoadStageWipeMeshes constructs a Model there, so its methods must wait for that.
Model* wipe_model(HalFaderWipe* w) { return reinterpret_cast<Model*>(w->model); }

// FNV-1a over the mesh's texture and palette spans in video memory.
u32 vram_hash(HalFaderWipe* w, int* spans, u32* first, u32* first_size) {
    u32 addresses[8], sizes[8];
    const int n = model_vram_spans(wipe_model(w), addresses, sizes, 8);
    u32 h = 0x811C9DC5u;
    for (int i = 0; i < n; ++i) {
        // A span without backing memory is left out of the hash, since reading it through the raw
        // pointer could fault. It still counts in the reported number of spans.
        if (!io_span_is_backed(addresses[i], sizes[i])) continue;
        const u8* p = reinterpret_cast<const u8*>(std::uintptr_t{addresses[i]});
        for (u32 k = 0; k < sizes[i]; ++k) h = (h ^ p[k]) * 0x01000193u;
    }
    *spans = n;
    *first = n > 0 ? addresses[0] : 0;
    *first_size = n > 0 ? sizes[0] : 0;
    return h;
}

// The scale shrinks to zero as the value nears kFadeEnd, closing the mesh over the picture. A
// remaining distance of 3072 gives 3072 * 32 = 98304, which is 24.0 in 20.12 fixed point; a
// distance of 0 gives scale 0. The translation of -4096 is -1.0 on the z axis.
void draw_mesh(Model* model, s32 value) {
    const s32 s = static_cast<s32>(((static_cast<s64>(kFadeEnd - value) * 0x20000) + 0x800) >> 12);
    Matrix4x3 m;
    Mtx43::LoadTranslation(&m, 0, 0, -4096);
    Mtx43::Scale(&m, s, s, s);
    Mtx43::RotateX(&m, 0x4000);
    const fx32 unit[3] = {4096, 4096, 4096};
    ModelBase::DrawShapes(&model->data, &m, unit);
}

// ---- HalFaderWipe's slots ----

u32 hal_advance(Fader* f) {
    auto* w = static_cast<HalFaderWipe*>(f);
    const int index = wipe_index(f);
    // Outside the pass nothing would draw a recorded mesh in step with the frame, so the wipe
    // jumps straight to its target and reports itself finished. No blend register is written. The
    // first eight such calls are logged, the ninth announces silence, and the counter goes on.
    if (!vornax_band_wipe_host.in_pass) {
        if (vornax_band_wipe_host.outside_calls < 8)
            std::fprintf(stderr, "  [wipe] wipe %d advanced outside the fader pass: value %d snapped to %d\n", index,
                         f->value, fader_target(f));
        else if (vornax_band_wipe_host.outside_calls == 8)
            std::fprintf(stderr, "  [wipe] (further wipe calls stay quiet)\n");
        ++vornax_band_wipe_host.outside_calls;
        f->value = fader_target(f);
        return 1;
    }
    // The mesh path needs a known wipe, the switch left off and a loaded mesh. It mirrors
    // FaderWipe_AdvanceFade, except that it records the mesh for DrawPendingWipeMesh instead of
    // drawing it here.
    if (index >= 0 && meshes_enabled() && vornax_band_wipe_host.loaded[index]) {
        const s32 old = f->value;
        if (fader_move(f)) {
            // At the end the mesh has scale zero, so full blend darkness takes over on the main
            // screen.
            if (f->value == kFadeEnd) {
                G2::SetBlendBrightness(kMainBlend, 0x3F, -16);
            } else {
                // The mesh does the covering between the two ends, so the main screen's blend is
                // switched off. On the step that leaves the end it is skipped, and the register
                // keeps its content for that step.
                if (f->speed != 0 && old != kFadeEnd) reg16_set(kMainBlend, 0);
                if (f->value != 0) {
                    vornax_band_wipe_host.pending = index;
                    vornax_band_wipe_host.pending_scale = (kFadeEnd - f->value) * 32;
                }
            }
            // The sub screen has no mesh and follows the plain brightness level. Level 0 clears
            // both screens' blend registers, not just the sub screen's.
            const s32 e = kind_level(f);
            if (e != 0)
                G2::SetBlendBrightness(kSubBlend, 0x3F, e);
            else
                clear_both_bldcnt();
        }
        (void)w;
        return f->value == fader_target(f);
    }
    if (index >= 0 && !vornax_band_wipe_host.no_mesh_told[index]) {
        vornax_band_wipe_host.no_mesh_told[index] = true;
        std::fprintf(stderr, "  [wipe] wipe %d has no mesh on level %d (the level boot did not load it): the whole-screen fade stays\n", index, vornax_band_wipe_host.level);
    }
    // Without a mesh the wipe still has to progress and cover the screens, so it behaves like a
    // colour fader on both.
    FaderColor_AdvanceFade(f);
    return f->value == fader_target(f);
}

// Guards the two time setters: for a fader that is not a stage wipe they leave the speed alone and
// return 0. The first four cases are logged, the rest just counted.
bool hal_receiver_ok(Fader* f) {
    if (wipe_index(f) >= 0) return true;
    if (vornax_band_wipe_host.wrong_receivers < 4)
        std::fprintf(stderr, "  [wipe] HalFaderWipe slot reached with a wrong receiver %p\n", static_cast<void*>(f));
    ++vornax_band_wipe_host.wrong_receivers;
    return false;
}
u32 hal_set_backward(Fader* f, u32 frames) {
    return hal_receiver_ok(f) ? FaderBrightnessSlots::SetBackwardTime(f, frames) : 0;
}
u32 hal_set_forward(Fader* f, u32 frames) {
    return hal_receiver_ok(f) ? FaderBrightnessSlots::SetForwardTime(f, frames) : 0;
}
// Changes the value alone. The speed and the blend registers stay as they are until a later
// advance moves the fader.
void hal_set_to_end(Fader* f) {
    std::fprintf(stderr, "  [wipe] wipe %d set to its end\n", wipe_index(f));
    f->value = kFadeEnd;
}
void hal_set_to_start(Fader* f) {
    std::fprintf(stderr, "  [wipe] wipe %d set to its start\n", wipe_index(f));
    f->value = 0;
}
u32 hal_trailing10(Fader* f) {
    std::fprintf(stderr, "  [wipe] HalFaderWipe table word 10 reached (wipe %d)\n", wipe_index(f));
    return 0;
}
u32 hal_trailing11(Fader* f) {
    std::fprintf(stderr, "  [wipe] HalFaderWipe table word 11 reached (wipe %d)\n", wipe_index(f));
    return 0;
}

// Ignores the frame count and sets the speed to the whole range, so the next advance can finish in
// one step. The result tells whether the fader is already at the start, before that step.
u32 dummy_backward(Fader* f, u32) {
    f->speed = -kFadeEnd;
    return FaderBrightnessSlots::IsAtStart(f);
}
u32 dummy_forward(Fader* f, u32) {
    f->speed = kFadeEnd;
    return FaderBrightnessSlots::IsAtEnd(f);
}
// Moves the value as other faders do but writes no register, so code waiting on the fade sees it
// finish while the picture stays untouched.
u32 dummy_advance(Fader* f) {
    fader_move(f);
    return f->value == fader_target(f);
}

using namespace fader_slot;

// The ten slots every fader class's table starts from, with the class's own
// advance and time setters.
template <auto Advance, auto Backward = &FaderBrightnessSlots::SetBackwardTime,
          auto Forward = &FaderBrightnessSlots::SetForwardTime>
using FaderSlots = OwnSlots<Own<Destroy, &destroy>, Own<DestroyAndFree, &destroy_and_free>, Own<AdvanceFade, Advance>,
                            Own<SetBackwardTime, Backward>, Own<SetForwardTime, Forward>,
                            Own<IsAtStart, &FaderBrightnessSlots::IsAtStart>, Own<IsAtEnd, &FaderBrightnessSlots::IsAtEnd>,
                            Own<IsBetweenStartAndEnd, &FaderBrightnessSlots::IsBetweenStartAndEnd>,
                            Own<SetToEnd, &FaderBrightnessSlots::SetToEnd>,
                            Own<SetToStart, &FaderBrightnessSlots::SetToStart>>;

// Fades through the master brightness registers, whereas the colour fader and the wipes use the
// blend registers.
struct FaderBrightness_row : FaderRow<FaderBrightness_row> {
    using cls = FaderBrightness;
    using own = FaderSlots<&FaderBrightnessSlots::AdvanceFade>;
};
struct FaderColor_row : FaderRow<FaderColor_row> {
    using cls = FaderColor;
    using own = FaderSlots<&FaderColor_AdvanceFade>;
};
struct dFdDummy_row : FaderRow<dFdDummy_row> {
    using cls = dFdDummy_c;
    using own = FaderSlots<&dummy_advance, &dummy_backward, &dummy_forward>;
};
struct FaderWipe_row : FaderRow<FaderWipe_row> {
    using cls = FaderWipe;
    using own = FaderSlots<&FaderWipe_AdvanceFade>;
};
// The stage wipes: their own time setters, setters and the two words past
// the ten slots.
struct HalFaderWipe_row : FaderRow<HalFaderWipe_row> {
    using cls = HalFaderWipe;
    using own = OwnSlots<FaderSlots<&hal_advance, &hal_set_backward, &hal_set_forward>, Own<SetToEnd, &hal_set_to_end>,
                         Own<SetToStart, &hal_set_to_start>, Own<Trailing10, &hal_trailing10>,
                         Own<Trailing11, &hal_trailing11>>;
};

}  // namespace

// ---- Seats ----

const FaderSeat& fader_brightness_seat() { return fader_class_seat<FaderBrightness_row>(); }
const FaderSeat& fader_color_seat() { return fader_class_seat<FaderColor_row>(); }
const FaderSeat& fader_dummy_seat() { return fader_class_seat<dFdDummy_row>(); }
const FaderSeat& fader_wipe_seat() { return fader_class_seat<FaderWipe_row>(); }
const FaderSeat& hal_fader_wipe_seat() { return fader_class_seat<HalFaderWipe_row>(); }

// ---- Constructors ----

namespace {
// The seat gives the fader its slot table and must be bound before a slot_call can reach it.
// Starting at value 0 means an open picture, at kFadeEnd a covered one; fadeKind 0 selects black.
void construct(Fader* f, const FaderSeat& seat, bool at_start) {
    seat_bind(f, seat);
    f->value = at_start ? 0 : kFadeEnd;
    f->speed = 0;
    f->fadeKind = 0;
    f->pad = 0;
}
}  // namespace

void FaderBrightness_Construct(FaderBrightness* f, bool at_start) { construct(f, fader_brightness_seat(), at_start); }
void FaderColor_Construct(FaderColor* f, bool at_start) { construct(f, fader_color_seat(), at_start); }
void dFdDummy_Construct(dFdDummy_c* f) { construct(f, fader_dummy_seat(), false); }
void FaderWipe_Construct(FaderWipe* f) {
    construct(f, fader_wipe_seat(), false);
    // The qualified call names Model's own Construct, so it does not depend on what the raw
    // storage held before.
    reinterpret_cast<Model*>(f->model)->Model::Construct();
}

// ---- FaderBrightness ----

bool fader_move(Fader* f) {
    const s32 old = f->value;
    // The speed's sign carries the direction and its size the step, so the approach gets the size
    // alone and takes the direction from the target.
    const s32 step = f->speed < 0 ? -f->speed : f->speed;
    ApproachLinear(&f->value, fader_target(f), step);
    // False when the value stood still. The advance methods that drive the screen then skip their
    // register writes, which leaves the registers to other code while a fader rests.
    return f->value != old;
}

namespace FaderBrightnessSlots {

u32 AdvanceFade(Fader* f) {
    if (!fader_move(f)) return f->value == fader_target(f);
    // This fader goes only to black, and the shift rounds down. Value 2048 gives -8 and the word
    // 0x8008; values above 3840 already give -16 and the word 0x8010.
    const s32 b = (-16 * f->value) >> 12;
    u32 word = 0;
    if (b > 0) word = static_cast<u32>(b) | 0x4000;
    if (b < 0) word = static_cast<u32>(-b) | 0x8000;
    reg16_set(kMasterBrightMain, word);
    reg16_set(kMasterBrightSub, word);
    // At full darkness colour 0 of both background palettes is set to the game's backdrop colour,
    // which the darkened screen hides at that moment.
    if (b <= -16) palette_colour0_set(game_fader_backdrop_colour());
    return f->value == fader_target(f);
}

u32 SetBackwardTime(Fader* f, u32 frames) {
    // The speed is negative for a fade toward the start. Zero frames would divide by zero, so it
    // takes the whole range in one step. A range of 4096 over 16 frames gives -256 per advance.
    // The shifted count must fit a signed 32-bit value, so frames has to stay below 524288.
    f->speed = frames == 0 ? -kFadeEnd : FxDiv(-kFadeEnd, static_cast<s32>(frames << 12));
    return IsAtStart(f);
}
u32 SetForwardTime(Fader* f, u32 frames) {
    f->speed = frames == 0 ? kFadeEnd : FxDiv(kFadeEnd, static_cast<s32>(frames << 12));
    // Reports the position at the time of the call; setting the speed does not move the value.
    return IsAtEnd(f);
}
u32 IsAtStart(Fader* f) { return f->value == 0; }
u32 IsAtEnd(Fader* f) { return f->value == kFadeEnd; }
u32 IsBetweenStartAndEnd(Fader* f) { return !IsAtStart(f) && !IsAtEnd(f); }
void SetToEnd(Fader* f) { f->value = kFadeEnd; }
void SetToStart(Fader* f) { f->value = 0; }

}  // namespace FaderBrightnessSlots

// Fades both screens through their blend registers, to white or black by fadeKind. At level 0 the
// registers are cleared rather than given a zero level, so blending is off once the picture is
// open. A white fade reaches that below value 256, before the value itself is 0.
u32 FaderColor_AdvanceFade(Fader* f) {
    if (!fader_move(f)) return f->value == fader_target(f);
    const s32 e = kind_level(f);
    if (e != 0) {
        G2::SetBlendBrightness(kMainBlend, 0x3F, e);
        G2::SetBlendBrightness(kSubBlend, 0x3F, e);
    } else {
        clear_both_bldcnt();
    }
    return f->value == fader_target(f);
}

// Draws its mesh at once, so it has to be called where drawing is allowed. A mesh appears only on
// calls where the value moved; a wipe that stands still draws nothing.
u32 FaderWipe_AdvanceFade(Fader* f) {
    auto* w = static_cast<FaderWipe*>(f);
    const s32 old = f->value;
    if (!fader_move(f)) return f->value == fader_target(f);
    if (f->value == kFadeEnd) {
        G2::SetBlendBrightness(kMainBlend, 0x3F, -16);
    } else {
        // The blend is cleared so the mesh alone covers the main screen, but not on the step that
        // leaves the end, where the register keeps what it held.
        if (f->speed != 0 && old != kFadeEnd) reg16_set(kMainBlend, 0);
        if (f->value != 0) draw_mesh(reinterpret_cast<Model*>(w->model), f->value);
    }
    const s32 e = kind_level(f);
    if (e != 0)
        G2::SetBlendBrightness(kSubBlend, 0x3F, e);
    else
        clear_both_bldcnt();
    return f->value == fader_target(f);
}

// ---- Process-wide state ----

FaderWords& fader_words() { return image().words; }
FaderColor* default_fader() { return &image().defaultFader; }
FaderBrightness* reset_fader() { return &image().resetFader; }
Fader* reset_fade() { return p32_widen<Fader>(fader_words().resetFade); }
// Null is stored as 0, which FaderPhaseTwo reads as no reset fade to advance.
void reset_fade_set(Fader* f) { fader_words().resetFade = f ? p32_narrow(f) : 0; }
// Returns null outside 0 to kStageWipes - 1; the two install functions rely on this to ignore a
// bad index.
HalFaderWipe* stage_wipe(int index) { return index >= 0 && index < kStageWipes ? &image().wipes[index] : nullptr; }

// The two fader globals: the colour fader and the brightness fader of the soft
// reset, both at their end.
void __sinit_02074edc() {
    FaderColor_Construct(default_fader());
    FaderBrightness_Construct(reset_fader());
}

namespace Scene {

// Hands the old fader's resting position to the new one, so that changing faders does not open a
// covered screen or cover an open one. If the old fader is midway, the new one keeps its own
// value. The override word is left alone.
void SetFaders(Fader* fader) {
    FaderWords& w = fader_words();
    if (w.current != 0) {
        Fader* current = p32_widen<Fader>(w.current);
        if (slot_call<IsAtStart>(current))
            slot_call<fader_slot::SetToStart>(fader);
        else if (slot_call<IsAtEnd>(current))
            slot_call<fader_slot::SetToEnd>(fader);
    }
    w.current = p32_narrow(fader);
    w.currentSecond = w.current;
}

void SetDefaultFader() {
    SetFaders(default_fader());
    // Drops a speed left over from an earlier fade, which SetFaders does not touch.
    default_fader()->speed = 0;
}

}  // namespace Scene

void InstallStageWipeAtStart(int n) {
    HalFaderWipe* w = stage_wipe(n);
    if (!w) return;
    // Must come before the slot call: SetFaders may copy the previous fader's position into the
    // wipe, and the explicit set then overrules it.
    Scene::SetFaders(w);
    slot_call<fader_slot::SetToStart>(w);
}
void InstallStageWipeAtEnd(int n) {
    HalFaderWipe* w = stage_wipe(n);
    if (!w) return;
    Scene::SetFaders(w);
    slot_call<fader_slot::SetToEnd>(w);
}

void StartColorFade(int frames, bool fading_out, int fade_kind) {
    // Sets value and speed outright and installs the fader without SetFaders, so the position of
    // the previous fader is not carried over.
    FaderColor* f = default_fader();
    f->fadeKind = static_cast<u16>(fade_kind);
    f->value = fading_out ? 0 : kFadeEnd;
    f->speed = fading_out ? kFadeEnd : -kFadeEnd;
    // Divides the full-range speed into a step per advance: 4096 over 8 frames gives 512. With
    // frames at 0 or below the full range stays, so one advance completes the fade.
    if (frames > 0) f->speed = FxDiv(f->speed, frames << 12);
    FaderWords& w = fader_words();
    w.current = p32_narrow(f);
    w.currentSecond = w.current;
    // As the override the fader is watched by FaderPhaseTwo, which drops it at its target and
    // clears the blend registers if it ended at 0.
    w.override_ = w.current;
    std::fprintf(stderr, "[fade] color start: frames=%d dir=%s color=%s interp=%d speed=%d\n", frames,
                 fading_out ? "out" : "in", fade_kind != 0 ? "white" : "black", f->value, f->speed);
}

// Advances the reset fade, then the current fader, then the override. They can write the same
// registers, so the later one wins and the override has the last word. Wipes record their mesh
// during this pass, so DrawPendingWipeMesh has to run after it.
void FaderPhaseTwo() {
    if (!g_pass.registered) {
        g_pass.registered = true;
        std::atexit(pass_report);
        std::fprintf(stderr, "[fade] fader pass: first call (state block %p)\n", static_cast<void*>(&fader_words()));
    }
    ++g_pass.calls;
    // Logs a fader the first time it turns up as currentSecond; the first call is excluded because
    // it has its own message.
    if (g_pass.blocks.insert(fader_words().currentSecond).second && g_pass.calls > 1)
        std::fprintf(stderr, "[fade] fader pass: new fader %08x\n", fader_words().currentSecond);
    vornax_band_wipe_host.in_pass = true;
    FaderWords& w = fader_words();
    if (w.resetFade != 0) slot_call<AdvanceFade>(p32_widen<Fader>(w.resetFade));
    if (w.currentSecond != 0) slot_call<AdvanceFade>(p32_widen<Fader>(w.currentSecond));
    if (w.override_ != 0) slot_call<AdvanceFade>(p32_widen<Fader>(w.override_));
    vornax_band_wipe_host.in_pass = false;
    if (w.override_ != 0) {
        Fader* o = p32_widen<Fader>(w.override_);
        // A finished override is released so the current fader decides the picture again. Blending
        // is cleared only when it ended at 0; one that ended covered leaves the registers as they
        // are, and the screen stays covered.
        if (o->value == fader_target(o)) {
            w.override_ = 0;
            ++g_pass.dropped;
            if (o->value == 0) clear_both_bldcnt();
        }
    }
}

// Returns null when wipe 6 was the override and has been released, otherwise a pointer to wipe 6
// with the override untouched. The actor wide range is reset either way.
void* ReleaseStageWipeOverride() {
    FaderWords& w = fader_words();
    if (w.override_ == p32_narrow(stage_wipe(6))) {
        w.override_ = 0;
        reg16_set(kMainBlend, 0);
        actor_wide_range() = 0;
        return nullptr;
    }
    actor_wide_range() = 0;
    return stage_wipe(6);
}

// ---- The stage wipes' meshes ----

int stage_wipe_meshes_loaded() {
    int n = 0;
    for (bool b : vornax_band_wipe_host.loaded) n += b;
    return n;
}

namespace {
// Destroys only models marked as loaded and clears the mark, so a second call finds nothing to
// free. Returns how many were freed.
int free_meshes() {
    int freed = 0;
    for (int i = 0; i < kStageWipes; ++i) {
        if (!vornax_band_wipe_host.loaded[i]) continue;
        wipe_model(stage_wipe(i))->Destroy();
        vornax_band_wipe_host.loaded[i] = false;
        ++freed;
    }
    return freed;
}
}  // namespace

void LoadStageWipeMeshes(int level) {
    vornax_band_wipe_host.level = level;
    // A draw recorded for the previous level's mesh must not survive into this one, where the same
    // slot holds another model.
    vornax_band_wipe_host.pending = -1;
    for (bool& b : vornax_band_wipe_host.no_mesh_told) b = false;
    if (!meshes_enabled()) return;
    // Must precede the loop: Construct reuses the same storage, and a model still holding its file
    // would lose track of it.
    const int freed = free_meshes();
    // Level 5 takes the second list of file ids and other levels the first. A null list loads
    // nothing, and every wipe then falls back to the whole-screen fade.
    const u16* ids = game_wipe_mesh_file_ids(level == 5 ? 1 : 0);
    int loaded = 0;
    for (int i = 0; i < kStageWipes; ++i) {
        HalFaderWipe* w = stage_wipe(i);
        wipe_model(w)->Model::Construct();
        const u16 id = ids ? ids[i] : 0;
        // A failed load leaves loaded false. The wipe remains usable, since hal_advance then fades
        // the whole screen.
        if (ids && Model::LoadAndSetFile(wipe_model(w), id, 0, 0) != 0) {
            vornax_band_wipe_host.loaded[i] = true;
            ++loaded;
            if (wipe_trace()) {
                int spans;
                u32 first, first_size;
                const u32 h = vram_hash(w, &spans, &first, &first_size);
                // Both fields at zero are read as no earlier load. The old figures have to move to
                // the prev fields before the lines below overwrite them.
                if (vornax_band_wipe_host.hash_level[i] != 0 || vornax_band_wipe_host.hash[i] != 0) {
                    vornax_band_wipe_host.prev_hash[i] = vornax_band_wipe_host.hash[i];
                    vornax_band_wipe_host.prev_level[i] = vornax_band_wipe_host.hash_level[i];
                    vornax_band_wipe_host.has_prev[i] = true;
                }
                vornax_band_wipe_host.hash[i] = h;
                vornax_band_wipe_host.hash_level[i] = level;
                // Lets the first draw after this load be traced once more.
                vornax_band_wipe_host.drawn_traced[i] = false;
                std::fprintf(stderr, "  [wipe-trace] load wipe %d level %d: %d span(s), first 0x%08x+0x%x, vram fnv %08x\n",
                             i, level, spans, first, first_size, h);
            }
        } else {
            std::fprintf(stderr, "  [wipe] mesh for wipe %d (ov0 file 0x%04x, level %d) NOT loaded: that wipe keeps the whole-screen fade\n", i, id, level);
        }
    }
    char suffix[96] = "";
    if (freed > 0) std::snprintf(suffix, sizeof suffix, " (%d mesh(es) still held were freed first)", freed);
    std::fprintf(stderr, "  [wipe] level %d boot: %d/7 wipe meshes loaded (Stage::InitResources' FaderWipe::LoadAndSetFile loop)%s\n",
                 level, loaded, suffix);
}

void FreeStageWipeMeshes() {
    vornax_band_wipe_host.pending = -1;
    const int freed = free_meshes();
    if (freed > 0)
        std::fprintf(stderr,
                     "  [wipe] level %d's %d wipe mesh(es) freed with the level (Stage::CleanupResources' FaderWipe "
                     "destructors)\n",
                     vornax_band_wipe_host.level, freed);
    // Resets all stage wipes, with or without a mesh, to covered, idle and black, so the next
    // level does not inherit a half-finished wipe.
    for (int i = 0; i < kStageWipes; ++i) {
        HalFaderWipe* w = stage_wipe(i);
        w->value = kFadeEnd;
        w->speed = 0;
        w->fadeKind = 0;
    }
}

// Draws the mesh that hal_advance recorded in the fader pass. The request is cleared before it is
// checked, so one record leads to at most one draw.
void DrawPendingWipeMesh() {
    const int i = vornax_band_wipe_host.pending;
    vornax_band_wipe_host.pending = -1;
    if (i < 0 || !vornax_band_wipe_host.loaded[i]) return;
    HalFaderWipe* w = stage_wipe(i);
    // Hashes the mesh's video memory again at its first draw. "CHANGED" means the textures or
    // palettes differ from what was there right after loading.
    if (wipe_trace() && !vornax_band_wipe_host.drawn_traced[i]) {
        vornax_band_wipe_host.drawn_traced[i] = true;
        int spans;
        u32 first, first_size;
        const u32 h = vram_hash(w, &spans, &first, &first_size);
        if (vornax_band_wipe_host.has_prev[i])
            std::fprintf(stderr, "  [wipe-trace] draw wipe %d level %d: vram fnv %08x %s (loaded %08x; level %d had %08x)\n", i,
                         vornax_band_wipe_host.level, h, h == vornax_band_wipe_host.hash[i] ? "same" : "CHANGED", vornax_band_wipe_host.hash[i], vornax_band_wipe_host.prev_level[i],
                         vornax_band_wipe_host.prev_hash[i]);
        else
            std::fprintf(stderr, "  [wipe-trace] draw wipe %d level %d: vram fnv %08x %s (loaded %08x)\n", i, vornax_band_wipe_host.level, h,
                         h == vornax_band_wipe_host.hash[i] ? "same" : "CHANGED", vornax_band_wipe_host.hash[i]);
    }
    // Undoes the factor of 32: a recorded 98304 is a distance of 3072, and subtracting it from
    // kFadeEnd restores the fade value that draw_mesh expects.
    draw_mesh(wipe_model(w), kFadeEnd - vornax_band_wipe_host.pending_scale / 32);
}

// Starts open, at value 0, unlike FaderWipe_Construct, which starts covered. The model is just
// zeroed here; LoadStageWipeMeshes constructs it.
void HalFaderWipe_Construct(HalFaderWipe* w) {
    construct(w, hal_fader_wipe_seat(), true);
    std::memset(w->model, 0, sizeof w->model);
}

void HalFaderWipe_Destroy(HalFaderWipe* w) {
    const int index = wipe_index(w);
    if (index >= 0 && vornax_band_wipe_host.loaded[index]) {
        wipe_model(w)->Destroy();
        // Clearing the mark keeps free_meshes from destroying the same model again.
        vornax_band_wipe_host.loaded[index] = false;
    }
    // Unbinds the slot table, so the wipe must be constructed again before a slot_call on it.
    w->seat = 0;
}
