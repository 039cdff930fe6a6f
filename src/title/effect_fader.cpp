// The effect fader and the title transition.
#include "src/title/effect_fader.h"

#include "hosting/image_band.h"
#include "qvo/io/io.h"
#include "src/models/model.h"
#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/model_instance.h"
#include "src/title/resources.h"
#include "src/title/sound_bank.h"
#include "src/twod/g2_blend.h"
#include "src/twod/vram_banks.h"

namespace title {
namespace {

// Fades the two screens through their blend and mosaic registers, and runs the title's transition
// on one such fader, with an optional wipe model. A fader turns its time t into a curve value once
// a step and writes the matching register value to the screens in its mask. Transition::Request
// just stores what is wanted; the next Transition::Step starts it and steps the fader in the same
// call. For a wipe, Step leaves the progress in the model's scale and StepModel turns it into the
// drawn size, so StepModel has to follow Step in every frame. The transition is found through one
// pointer in the image band.
constexpr u32 kEngineBase[2] = {0x04000000, 0x04001000};
constexpr u32 kBgControl = 0x08, kMosaicReg = 0x4C, kBlendControl = 0x50, kBlendAlpha = 0x52;
constexpr u32 kAllPlanes = 0x3F;

struct TransitionWords {
    P32<Transition> transition;
};
VX_IMAGE_BAND_OBJECT(TransitionWords, vornax_band_title_transition, 16);

// Bit 0 of the mask is the main screen's register base and bit 1 the sub screen's; 3 reaches both.
template <class F> void each_screen(const EffectFader* f, F&& body) {
    for (u32 s = 0; s < 2; ++s)
        if (f->screens & (1u << s)) body(kEngineBase[s]);
}

u8 byte_of(u32 word, u32 i) { return static_cast<u8>(word >> (8 * i)); }
// v is 0..4096. The division rounds toward zero, where a shift would round down: from 0 to -16, v
// = 2048 gives -8 and v = 100 still gives 0.
s32 lerp(s32 a, s32 b, s32 v) { return a + (b - a) * v / 4096; }

void set_mosaic_bits(const EffectFader* f, u32 mask) {
    each_screen(f, [&](u32 base) {
        for (u32 bg = 0; bg < 4; ++bg) {
            const u32 reg = base + kBgControl + 2 * bg;
            // Read and written back so that the background's other control bits survive.
            // Backgrounds outside the mask have their mosaic bit cleared, so a mask of 0 turns it
            // off for all four.
            const u32 v = static_cast<u32>(io_read(reg, 2));
            io_write(reg, (mask & (1u << bg)) ? (v | 0x40) : (v & ~0x40u), 2);
        }
    });
}

// Fader kinds 2 and 3: the weights at the curve value v.
void alpha_weights(const EffectFader* f, s32 v, u32* first, u32* second) {
    // value_b packs the weights as bytes: first and second at the start, then first and second at
    // the end. A cross fade takes the second as 16 minus the first, so value_b = 16 runs from 16
    // and 0 to 0 and 16.
    const s32 a = lerp(byte_of(f->value_b, 0), byte_of(f->value_b, 2), v);
    *first = static_cast<u32>(a);
    *second = f->kind == EffectFader::kCrossFade ? static_cast<u32>(16 - a)
                                                 : static_cast<u32>(lerp(byte_of(f->value_b, 1), byte_of(f->value_b, 3), v));
}

void write_value(EffectFader* f, s32 v) {
    switch (f->kind) {
    case EffectFader::kMosaic: {
        const u32 from = byte_of(f->value_a, 0), to = byte_of(f->value_a, 1);
        u32 size = from;
        if (v >= 4096) {
            size = to;
        } else if (v > 0) {
            // The two 4-bit sizes are blended apart so that neither carries into the other: from
            // 0x00 to 0xF8 at v = 2048 gives 4 and 7, packed as 0x74.
            const s32 h = lerp(static_cast<s32>(from & 15), static_cast<s32>(to & 15), v);
            const s32 w = lerp(static_cast<s32>(from >> 4), static_cast<s32>(to >> 4), v);
            size = (static_cast<u32>(h) & 15) | (static_cast<u32>(w) & 15) << 4;
        }
        // The low byte of the register sizes the backgrounds, the high byte the sprites, so they
        // are written separately and a plane group outside the mask keeps its size.
        each_screen(f, [&](u32 base) {
            if (f->planes & 0xF) io_write(base + kMosaicReg, size, 1);
            if (f->planes & 0x10) io_write(base + kMosaicReg + 1, size, 1);
        });
        break;
    }
    case EffectFader::kAlpha:
    case EffectFader::kCrossFade: {
        u32 first, second;
        alpha_weights(f, v, &first, &second);
        each_screen(f, [&](u32 base) { io_write(base + kBlendAlpha, (first & 0x1F) | (second & 0x1F) << 8, 2); });
        break;
    }
    case EffectFader::kBrightness: {
        // The levels are stored unsigned; the casts bring a stored -16 back as a negative level.
        const s32 level = lerp(static_cast<s32>(f->value_a), static_cast<s32>(f->value_b), v);
        each_screen(f, [&](u32 base) { G2::AdjustBlendBrightness(base + kBlendControl, level); });
        break;
    }
    default:
        break;
    }
}

void start(EffectFader* f, u32 reverse, u32 screens) {
    f->reverse = reverse;
    f->screens = screens;
    f->t = 0;
    f->Apply();
}

}  // namespace

// ---- Fader ----

EffectFader* EffectFader::New() { return static_cast<EffectFader*>(Engine::AllocZeroed(sizeof(EffectFader))); }

// Reverse plays the same fade from value_b back to value_a; the settings themselves are not
// swapped.
void EffectFader::StartReverse(u32 screens) { start(this, 1, screens); }
void EffectFader::StartForward(u32 screens) { start(this, 0, screens); }

void EffectFader::Apply() {
    state = kRunning;
    t = 0;
    // Clears the request that Step may be acting on; left set, it would restart the fade at every
    // step.
    pending = 0;
    switch (kind) {
    case kMosaic:
        // Turns on the background bits alone; the mosaic size is written by write_value in Step.
        set_mosaic_bits(this, planes);
        break;
    case kAlpha:
    case kCrossFade: {
        const u32 a = byte_of(value_b, reverse ? 2 : 0), b = byte_of(value_b, reverse ? 3 : 1);
        each_screen(this, [&](u32 base) { G2::SetBlendAlpha(base + kBlendControl, planes, value_a, a, b); });
        break;
    }
    case kBrightness: {
        const s32 value = static_cast<s32>(reverse ? value_b : value_a);
        each_screen(this, [&](u32 base) { G2::SetBlendBrightness(base + kBlendControl, planes, value); });
        break;
    }
    default:
        break;
    }
}

void EffectFader::Off() {
    state = kIdle;
    // The idle state keeps Step from writing the registers again after they are switched off here.
    t = 4096;
    pending = 0;
    if (kind == kMosaic) {
        set_mosaic_bits(this, 0);
        return;
    }
    each_screen(this, [&](u32 base) { io_write(base + kBlendControl, 0, 2); });
}

// Maps t in 0..4096 to a blend amount. The triangle goes out and back: 1024 and 3072 both give
// 2048. Squared starts slowly: 2048 gives 1024. An unknown curve stays at 0.
s32 EffectFader::Curve(u32 curve, s32 t) {
    switch (curve) {
    case kLinear:
        return t;
    case kTriangle: {
        const s32 e = 2 * t;
        return e <= 4096 ? e : 8192 - e;
    }
    case kSquared:
        return static_cast<s32>(static_cast<s64>(t) * t / 4096);
    default:
        return 0;
    }
}

void EffectFader::Step() {
    // Pending requests are handled before time moves, so a fade applied here also takes its first
    // step in this call.
    if (pending == 1) Apply();
    else if (pending == 2) Off();
    if (state == kRunning) {
        t += step;
        // The end is reached by passing 4096, not by meeting it: a step of 60 finishes on the 69th
        // call, and a step of 4096 finishes on the second.
        if (t > 4096) {
            t = 4096;
            switch (end_action) {
            case kOff: Off(); break;
            case kHold: state = kHolding; break;
            case kAgain: start(this, reverse, screens); break;
            case kBack: start(this, reverse ? 0 : 1, screens); break;
            default: break;
            }
            // The callback runs after the end action, so it sees the new state and can start the
            // fader again. The copy remembers which callback was called.
            const Fn32<Callback> called = callback;
            if (called) called(this);
            // A callback that installed a different one keeps the new one. Repeating fades keep
            // theirs, so it runs at the end of each pass.
            if (callback.raw == called.raw && (end_action == kOff || end_action == kHold)) callback = nullptr;
        }
    }
    // A held fade goes on writing its end value each step; one that was just turned off writes
    // nothing.
    if (state == kRunning || state == kHolding) {
        s32 v = Curve(curve, t);
        // Mirrors the curve: for a linear fade from 16 to 0, reverse at t = 1024 gives v = 3072
        // and level 4.
        if (reverse) v = 4096 - v;
        write_value(this, v);
    }
}

// ---- Transition ----

const TransitionPreset& transition_preset(u32 preset) {
    // Presets count from 1, so preset 1 is the first row: brightness from 16 (white) to 0 in steps
    // of 60, then held. Rows with equal ends hold one level throughout.
    static constexpr TransitionPreset kTable[Transition::kPresets] = {
        {EffectFader::kBrightness, 63, 60, 16, 0, EffectFader::kHold},
        {EffectFader::kBrightness, 63, 60, static_cast<u32>(-16), 0, EffectFader::kHold},
        {EffectFader::kBrightness, 47, 60, static_cast<u32>(-16), 0, EffectFader::kOff},
        {EffectFader::kBrightness, 63, 256, static_cast<u32>(-16), 0, EffectFader::kOff},
        {EffectFader::kBrightness, 63, 60, 0, 0, EffectFader::kHold},
        {EffectFader::kBrightness, 63, 4096, static_cast<u32>(-16), static_cast<u32>(-16), EffectFader::kHold},
        {EffectFader::kBrightness, 47, 4096, static_cast<u32>(-16), static_cast<u32>(-16), EffectFader::kHold},
        {EffectFader::kBrightness, 61, 256, 0, static_cast<u32>(-9), EffectFader::kHold},
        {EffectFader::kCrossFade, 1, 400, 20, 16, EffectFader::kHold},
    };
    // A number out of range falls back to the first row here, but start_preset turns such numbers
    // away before asking.
    return kTable[preset >= 1 && preset <= Transition::kPresets ? preset - 1 : 0];
}

Transition* Transition::Get() { return vornax_band_title_transition.transition.get(); }

// The transition is published even if its fader or wipe could not be made; Step returns without a
// fader, and the wipe is tested before use. An existing transition is not looked for, so Delete
// must come before a second New.
Transition* Transition::New() {
    auto* tr = static_cast<Transition*>(Engine::AllocZeroed(sizeof(Transition)));
    if (!tr) return nullptr;
    tr->fader = EffectFader::New();
    InitTexVramAllocators();
    if (void* file = TitleFiles::Get(kWipeSlot)) tr->wipe = ModelInstance::New(file, 0);
    if (tr->wipe) tr->wipe->visible = 0;
    vornax_band_title_transition.transition = tr;
    return tr;
}

void Transition::Delete() {
    Transition* tr = Get();
    if (!tr) return;
    TitleFiles::Release(kWipeSlot);
    if (tr->fader) Engine::Free(tr->fader.get());
    ModelInstance::Delete(tr->wipe.get());
    Engine::Free(tr);
    // With the pointer cleared, later requests and steps find no transition and do nothing.
    vornax_band_title_transition.transition = nullptr;
}

// A second request before the next Step replaces the first. The flags take effect at once, even
// during a running fade, because Step reads them every frame.
void Transition::Request(u32 preset, u32 flags, EffectFader::Callback* callback) {
    Transition* tr = Get();
    if (!tr) return;
    tr->preset = preset;
    tr->flags = flags;
    tr->callback = callback;
}

namespace {
void start_preset(Transition* tr) {
    EffectFader* f = tr->fader.get();
    const u32 preset = tr->preset;
    if (preset < 1 || preset > Transition::kPresets) return;
    const TransitionPreset& p = transition_preset(preset);
    f->kind = p.kind;
    f->planes = p.planes;
    f->step = p.step;
    f->value_a = p.value_a;
    f->value_b = p.value_b;
    f->end_action = p.end_action;
    f->curve = EffectFader::kLinear;
    ModelInstance* wipe = tr->wipe.get();
    u32 screens;
    if (tr->flags & Transition::kWipe) {
        if (wipe) {
            MaterialRecord& first = wipe->render->materials[0];
            // Preset 1 starts from full white, so its wipe is white; the others use black. Each
            // word holds two 15-bit colours, hence the doubled 0x7FFF.
            const u32 colour = preset == 1 ? 0x7FFF7FFFu : 0u;
            first.dif_amb = colour;
            first.spe_emi = colour;
            wipe->visible = 1;
        }
        SoundBank::Play(tr->flags & Transition::kForward ? 48 : 49);
        // With a wipe the fader drives the sub screen alone; the main screen's brightness is set
        // directly in Step.
        screens = 2;
    } else {
        if (wipe) wipe->visible = 0;
        screens = tr->flags & Transition::kMainOnly ? 1 : (tr->flags & Transition::kSubOnly ? 2 : 3);
    }
    if (tr->flags & Transition::kClearMain) G2::SetBlendBrightness(kMainBlend, kAllPlanes, 0);
    if (tr->flags & Transition::kForward) f->StartForward(screens);
    else f->StartReverse(screens);
    // Replaces whatever callback the fader had, including with null, so a fade cut short by this
    // request does not report its end.
    f->callback = tr->callback;
}
}  // namespace

void Transition::Step() {
    Transition* tr = Get();
    if (!tr || !tr->fader) return;
    bool starting = false;
    if (tr->preset) {
        start_preset(tr);
        // Cleared before the fader steps, so a request made from the fader's callback is kept for
        // the next frame.
        tr->preset = 0;
        starting = true;
    }
    EffectFader* f = tr->fader.get();
    f->Step();
    if (!(tr->flags & kWipe)) return;
    // Skipped on the starting frame: a main screen left black by an earlier reverse wipe is lit
    // one frame after the forward wipe begins.
    if (!starting && (tr->flags & kForward)) G2::SetBlendBrightness(kMainBlend, kAllPlanes, 0);
    if (ModelInstance* wipe = tr->wipe.get()) {
        // Progress, not yet a size: it runs 0 to 4096 forward and 4096 to 0 in reverse.
        const fx32 s = f->reverse ? 4096 - f->t : f->t;
        wipe->scale.x = s;
        wipe->scale.z = s;
    }
    if (f->state == EffectFader::kHolding) {
        if (tr->wipe) tr->wipe->visible = 0;
        tr->flags &= ~kWipe;
        // A reverse wipe leaves the main screen black, so that hiding the model does not uncover
        // the picture. Clearing kWipe above makes this happen once.
        if (f->reverse) G2::SetBlendBrightness(kMainBlend, kAllPlanes, -16);
    }
}

void Transition::PlaceModel(const TitleCamera* camera) {
    Transition* tr = Get();
    ModelInstance* wipe = tr ? tr->wipe.get() : nullptr;
    if (!wipe || !camera) return;
    wipe->Reset();
    wipe->rotation[0] = 16384;
    wipe->visible = 0;
    Matrix4x3 inverse;
    // The inverse view carries a point in front of the camera into the world. If the view has no
    // inverse, the identity is used and the point is taken as world coordinates.
    if (::Mtx43::Inverse(&camera->view, &inverse) != 0) inverse = Matrix4x3{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 0, 0}}};
    // StepModel sizes the wipe for this same distance of 4196, so the two must change together.
    const Vec3 ahead{0, 0, -4196};
    Vec3::MulMtx43(&ahead, &inverse, &wipe->position);
}

void Transition::StepModel(const TitleCamera* camera) {
    Transition* tr = Get();
    ModelInstance* wipe = tr ? tr->wipe.get() : nullptr;
    if (!wipe || !camera || !wipe->visible) return;
    // This is the progress that Step wrote, and it is overwritten below with the drawn scale. A
    // second call without a Step between would take that scale for progress.
    const fx32 a = wipe->scale.x;
    const fx32 s = sin_of(camera->half_fov), c = cos_of(camera->half_fov);
    // Distance times sine here, divided by the cosine further down, gives half the view's height
    // at the wipe, so the size follows the field of view.
    const fx32 d = static_cast<fx32>((static_cast<s64>(s) * 4196 + 2048) >> 12);
    // The added 1228800 keeps the size above zero at progress 0; at 4096 the factor is 227721216,
    // about 185 times larger. With a sine of 2048 the product is near 4.8e11, hence the 64-bit
    // arithmetic before the shift.
    const fx32 inner = static_cast<fx32>((static_cast<s64>(d) * (static_cast<s64>(a) * 55296 + 1228800) + 2048) >> 12);
    const fx32 scale = FxDiv(FxDiv(inner, c * 96), 20480);
    wipe->scale.x = scale;
    wipe->scale.z = scale;
    ModelInstance::Update(wipe, &camera->view);
    ModelInstance::Draw(wipe);
}

}  // namespace title
