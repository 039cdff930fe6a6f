// The drawing toy's motions: the held keys' squash, stretch, turn and shake,
// the pose resets, the idle motions and the grab point's wobble, and the five
// intro animations. Each acts through the drawing set's operations and picks
// the stiffness of the set's springs through the controller's spring row.
#include <cstdlib>
#include <initializer_list>

#include "src/title/camera.h"
#include "src/title/drawing_toy.h"
#include "src/title/sound_bank.h"
#include "src/title/springs.h"
#include "src/title/toy_internal.h"

namespace title {

namespace {

// Key counters (the key record's order).
enum : int { kUp = 0, kDown = 1, kRight = 2, kLeft = 3, kA = 4, kB = 5, kX = 6, kY = 7, kL = 8, kR = 9 };

// 1.0 in 20.12; the scales, ramps and ratios below are measured against it.
constexpr fx32 kOne = 4096;

// Quotient as 20.12, with 0 for a zero denominator. The numerator is signed 64-bit, so callers
// cast an unsigned count before subtracting from it; count 50 minus 80 then stays negative and
// clamps to 0 instead of wrapping.
fx32 fx_ratio(s64 num, s64 den) { return den ? static_cast<fx32>((num << 12) / den) : 0; }
fx32 mul(fx32 a, fx32 b) { return title_mul(a, b); }
// sin and cos of 2 pi u (u in 20.12 turns).
fx32 sin_turn(fx32 u) { return sin_of(static_cast<u16>(u << 4)); }
fx32 cos_turn(fx32 u) { return cos_of(static_cast<u16>(u << 4)); }
// Triangle over one turn: 0 at u = 0, 4096 at u = 2048, back to 0 at 4096.
fx32 tri(fx32 u) { return u < 2048 ? 2 * u : 2 * kOne - 2 * u; }
s32 r_of(s32 n) { return Engine::RandomBelow(2 * n) - n; }

u32 longest(const KeyHistory* k, std::initializer_list<int> keys) {
    u32 n = 0;
    for (int i : keys)
        if (k->held[i] > n) n = k->held[i];
    return n;
}
bool is_down(const KeyHistory* k, u16 mask) { return (k->buttons & mask) != 0; }
// True on the frame a masked key goes up. Squash asks only once no key of the group is down, so
// letting go of one of two held keys does not end the pose.
bool released_now(const KeyHistory* k, u16 mask) { return (k->previous & ~k->buttons & mask) != 0; }

ToyTables tables() {
    ToyTables t{};
    title_toy_tables(&t);
    return t;
}

// 0 without the table or for a state outside 0..4; Motion must test for it before taking a
// remainder.
u32 cycle_length(s32 motion) {
    const ToyTables t = tables();
    return t.cycle_lengths && motion >= 0 && motion <= 4 ? t.cycle_lengths[motion] : 0;
}

// Strokes at or past stroke_count are hidden by undo but keep their slots, so they are skipped
// here.
void rest_stroke(DrawingSet* set, u32 s) {
    if (s < set->stroke_count && set->chains[s]) set->chains[s]->RestFrom(set->rest[s]);
}

// The box edge sweep of intro kinds 0 and 3 on one axis.
fx32& axis_of(Vec3& v, bool y) { return y ? v.y : v.x; }

}  // namespace

const DrawingConstants* toy_spring_row(u32 n) {
    const ToyTables t = tables();
    if (!t.spring_rows || t.spring_row_count == 0) return nullptr;
    return &t.spring_rows[n < t.spring_row_count ? n : 0];
}

// Kinds 0 and 1 restore the pose, and kind 1 also runs Centre on the grab point first. Only kinds
// 2 and 3 read percent and strength.
void DrawingToy::Reset(u32 kind, s32 percent, fx32 strength) {
    DrawingToyRecord* t = Get();
    if (!t) return;
    DrawingSet* set = t->set;
    switch (kind) {
        case 1: set->Centre(&set->grab_point); [[fallthrough]];
        case 0:
            set->RestAll(0);
            set->RestChains(true);
            set->Scale(kOne, kOne);
            set->shake.x = set->shake.y = 0;
            break;
        case 2: set->Jitter(1, percent, strength / 2, strength / 2, 8 * kOne); break;
        case 3: set->Jitter(2, percent, strength, strength, 6 * kOne); break;
        default: break;
    }
}

// The three key groups are handled independently and in this order, so the last one to write
// spring_row wins: with L and Right both held, row 2 replaces row 0. The set is not stepped here.
void DrawingToy::Squash() {
    DrawingToyRecord* t = Get();
    const KeyHistory* k = toy_keys();
    if (!t || !k) return;
    DrawingSet* set = t->set;

    // L or R: the grab springs jitter every five frames of the hold.
    const u16 shoulders = Keys::kL | Keys::kR;
    if (is_down(k, shoulders)) {
        // Fires at counts 1, 6, 11 and so on, using the longer held of the two keys.
        if (longest(k, {kL, kR}) % 5 == 1) {
            Reset(2, 10, kOne);
            t->spring_row = 0;
        }
    } else if (released_now(k, shoulders)) {
        Reset(1, 0, 0);
        t->spring_row = 3;
        SoundBank::Play(36);
    }

    // Up or X against Down or B: stretch one axis, flatten the other.
    const u16 vertical = Keys::kUp | Keys::kX | Keys::kDown | Keys::kB;
    if (!is_down(k, vertical)) {
        if (released_now(k, vertical)) {
            Reset(0, 0, 0);
            t->spring_row = 3;
            SoundBank::Play(36);
        }
    } else {
        const u32 n = longest(k, {kUp, kX, kDown, kB});
        t->spring_row = 0;
        // The stretch builds over 100 counts, and a second ramp from 80 to 200 adds to it. With a
        // and late both at 4096, b is 4096 + 6144 = 10240, or 2.5 times, while the other axis is
        // down to 0.
        const fx32 a = toy_ease(fx_ratio(n < 100 ? n : 100, 100));
        const fx32 late = toy_ease(toy_clamp01(fx_ratio(static_cast<s64>(n) - 80, 120)));
        fx32 b = kOne + mul(a, kOne + late / 2);
        if (n >= 160) {
            const fx32 c = toy_clamp01(fx_ratio(static_cast<s64>(n) - 160, 40));
            // A tremor with a period of five counts that fades in from 160 to 200. Sine and c
            // squared each carry 12 fraction bits, so the shift by 24 leaves at most 10 raw units,
            // 10/4096 of scale.
            b += static_cast<fx32>((10 * static_cast<s64>(sin_turn(fx_ratio(n % 5, 5))) * mul(c, c)) >> 24);
        }
        // On equal counts the else branch wins, so the drawing widens and flattens.
        if (longest(k, {kUp, kX}) > longest(k, {kDown, kB}))
            set->Scale(kOne - a, b);
        else
            set->Scale(b, kOne - a);
        SoundBank::Keep(56);
    }

    // Right or A against Left or Y: turn about the grab point.
    const u16 sideways = Keys::kRight | Keys::kA | Keys::kLeft | Keys::kY;
    if (!is_down(k, sideways)) {
        if (released_now(k, sideways)) {
            Reset(0, 0, 0);
            t->spring_row = 0;
        }
    } else {
        const u32 n = longest(k, {kRight, kA, kLeft, kY});
        // The turn reaches 2048 at count 100 and climbs quadratically towards 4096 by 300. After
        // that it swings between 3072 and 4096, twice every 100 counts.
        fx32 turn;
        if (n < 100) {
            turn = fx_ratio(n, 200);
        } else if (n < 300) {
            const fx32 u = fx_ratio(n - 100, 200);
            turn = 2048 + mul(u, u) / 2;
        } else {
            turn = 3072 + std::abs(sin_turn(fx_ratio(n % 100, 100))) / 4;
        }
        if (n % 5 == 0) {
            // A turn of 4096 gives index 853 and angle 13648 out of 65536, about 75 degrees. A
            // negative index wraps in the u16 to the same angle the other way.
            const s32 index = static_cast<s32>((static_cast<s64>(turn) * 218448) >> 20);
            const bool right = longest(k, {kRight, kA}) > longest(k, {kLeft, kY});
            const u16 angle = static_cast<u16>((right ? index : -index) << 4);
            const fx32 s = sin_of(angle), c = cos_of(angle);
            const fx32 m[4] = {c, -s, s, c};
            set->Transform(m);
        } else {
            // The four frames between transforms share out the visible strokes. Ten strokes give q
            // = 3 and the runs 0-2, 3-5, 6-8 and 9; fewer than four all go in the first frame.
            // Rounding q up is what keeps the last strokes from being missed.
            const u32 count = set->stroke_count, quarter = count / 4;
            const u32 q = quarter == 0 ? count : quarter + 1;
            const u32 part = n % 5;
            for (u32 s = (part - 1) * q; s < part * q && s < count; ++s) rest_stroke(set, s);
        }
        SoundBank::Pull(turn);
        t->spring_row = 2;
    }
}

// Steps the cursor before reading it, so a state asked for earlier acts in this call. It only
// poses the set and picks a spring row; IdleAnimate applies the row and steps the springs.
void DrawingToy::Motion() {
    DrawingToyRecord* t = Get();
    if (!t) return;
    t->motion->Step();
    DrawingSet* set = t->set;
    const s32 state = t->motion->current;
    const u32 frames = t->motion->frames;
    const u32 length = cycle_length(state);
    const fx32 p = length ? fx_ratio(frames % length, length) : 0;
    const fx32 e = toy_ease(tri(p));
    switch (state) {
        case 0:
            if (frames == 0) Reset(1, 0, 0);
            break;
        case 1:
            t->spring_row = 0;
            if (frames % 6 == 0) Reset(3, 10, e);
            break;
        case 2:
            set->Scale(kOne + e, kOne + e);
            t->spring_row = p <= 2048 ? 4 : 0;
            // The request is taken at the next call's step. A length of 0 ends this state at once.
            if (frames >= length) StateCursor_Ask(t->motion, 0);
            break;
        case 3: {
            const u32 period = tables().motion3_period;
            // Still for 20 frames, then three cycle lengths of opposed scaling: v = 600 gives 4696
            // by 3496. The period test guards the remainder against a zero divisor.
            if (frames >= 20 && frames < 20 + 3 * length && period) {
                const fx32 v = mul(600, sin_turn(fx_ratio((frames - 20) % period, period)));
                set->Scale(kOne + v, kOne - v);
            }
            t->spring_row = 2;
            break;
        }
        case 4:
            t->spring_row = 2;
            if (frames % 60 == 0) Reset(1, 0, 0);
            // Halfway between the pose resets, a jitter whose strength grows from 200 to just
            // under 2200 over the cycle.
            if (frames % 60 == 30) Reset(3, 30, 200 + mul(2000, p));
            break;
        default: break;
    }
}

void DrawingToy::Wobble() {
    DrawingToyRecord* t = Get();
    if (!t) return;
    t->wobble->Step();
    DrawingSet* set = t->set;
    const u32 frames = t->wobble->frames;
    // Sizes come from the box as it stands, so during intro kinds 0 and 3 the swept axis reads
    // twice its usual extent.
    const s32 w = std::abs(set->box_max.x - set->box_min.x), h = std::abs(set->box_max.y - set->box_min.y);
    const fx32 phase = fx_ratio(frames % 60, 60);
    switch (t->wobble->current) {
        case 0:
            if (frames == 0) set->shake.x = set->shake.y = 0;
            break;
        case 1:
            set->shake.x = mul(sin_turn(phase), w / 3);
            set->shake.y = r_of(h / 32);
            break;
        case 2:
            set->shake.x = r_of(w / 48);
            set->shake.y = mul(sin_turn(phase), 3 * h / 8);
            break;
        case 3:
        case 4: {
            // State 4 runs the phase backwards, tracing state 3's ellipse in the opposite
            // direction.
            const fx32 u = t->wobble->current == 3 ? phase : kOne - phase;
            set->shake.x = mul(cos_turn(u), w / 4);
            set->shake.y = mul(sin_turn(u), h / 4);
            break;
        }
        case 5:
            if (frames == 0) {
                set->grab_point = set->saved_grab_point;
                set->shake.x = set->shake.y = 0;
            }
            break;
        case 6:
            if (frames == 0) {
                set->grab_point.x = mul(r_of(w / 2), 1500);
                set->grab_point.y = mul(r_of(h / 2), 1500);
                set->shake.x = set->shake.y = 0;
            }
            break;
        default: break;
    }
}

// Motion and Wobble must come first, since they set the pose, shake and spring row that this step
// uses. With no spring row available the set keeps its previous constants.
void DrawingToy::IdleAnimate() {
    DrawingToyRecord* t = Get();
    if (!t) return;
    Motion();
    Wobble();
    if (const DrawingConstants* row = toy_spring_row(t->spring_row)) t->set->constants = row;
    t->set->Step(0);
}

// Call with n counting up from 0 until the result is nonzero. Frame 0 moves on to the next kind,
// wrapping from 4 to 0, and sets up state that later frames rely on.
u32 DrawingToy::Intro(u32 n) {
    DrawingToyRecord* t = Get();
    if (!t) return 1;
    if (n == 0) t->intro_kind = (t->intro_kind + 1) % 5;
    DrawingSet* set = t->set;
    ToyBillboards& b = Billboards();
    Billboard* overlay = b.overlay;
    auto set_overlay = [&](fx32 alpha) {
        if (overlay) overlay->alpha = alpha;
    };

    // With nothing to animate, the overlay just fades in over 30 frames; n = 15 gives half of full
    // alpha.
    if (set->stroke_count == 0 || set->TotalPoints() == 0) {
        set_overlay(static_cast<fx32>((static_cast<s64>(31 << 12) * (n < 30 ? n : 30)) / 30));
        return n >= 30;
    }
    switch (t->intro_kind) {
        case 0:
        case 3: {
            const bool y = t->intro_kind == 3;
            t->spring_row = 1;
            if (n == 0) {
                set_overlay(31 << 12);
                SoundBank::Play(27);
            }
            const fx32 e = toy_ease(fx_ratio(n < 40 ? n : 40, 40));
            // The box is replaced only while IdleAnimate runs. Without the restore, the next frame
            // would measure a doubled d. For d = 100 the upper edge goes from 50 to -50, with the
            // lower edge 200 below it.
            const fx32 kept_min = axis_of(set->box_min, y), kept_max = axis_of(set->box_max, y);
            const fx32 d = kept_max - kept_min;
            const fx32 f = d / 2 - mul(e, d);
            axis_of(set->box_max, y) = f;
            axis_of(set->box_min, y) = f - 2 * d;
            IdleAnimate();
            axis_of(set->box_min, y) = kept_min;
            axis_of(set->box_max, y) = kept_max;
            b.open = e;
            return n >= 40;
        }
        case 1:
        case 4: {
            Vec3 point{};
            if (const TitleCamera* camera = title_engine_camera(0).get())
                camera->ScreenToWorld(232 << 12, 168 << 12, camera->distance, &point);
            if (n == 0) {
                b.open = kOne;
                // -1 means points are still being gathered; from 0 up it counts frames since all
                // of them snapped.
                AttractTracker() = -1;
            }
            // Reaches 4096 at frame 120, then gains up to 30 times that between 200 and 600: frame
            // 400 gives 65536, or 16.0.
            fx32 v = fx_ratio(n < 120 ? n : 120, 120) + 30 * toy_clamp01(fx_ratio(static_cast<s64>(n) - 200, 400));
            fx32 blend = kOne;
            if (t->intro_kind == 4) {
                if (n <= 100) v = mul(v, 600), blend = -10;
                else if (n <= 200) v = mul(v, 800), blend = -50;
                else if (n <= 300) v = mul(v, 10);
            }
            t->spring_row = n >= 150 ? 6 : 0;
            IdleAnimate();
            const u32 snapped = set->Attract(&point, mul(v, 200), 2 * kOne, 300 * v, blend);
            const u32 total = set->TotalPoints();
            set_overlay(static_cast<fx32>((static_cast<s64>(31 << 12) * snapped) / (total ? total : 1)));
            // A reference, so the count carries over between calls. Once it leaves -1, a later
            // drop in snapped no longer matters, and the intro ends when it reaches 30.
            s16& tracker = AttractTracker();
            if (snapped < total && tracker < 0) {
                SoundBank::Stretch(static_cast<s32>(n), false);
            } else if (tracker < 0) {
                SoundBank::Play(30);
                tracker = 0;
            } else {
                ++tracker;
                SoundBank::Stretch(tracker, true);
            }
            return tracker >= 30;
        }
        case 2:
        default: {
            t->spring_row = 2;
            if (n == 0) b.open = kOne;
            if (n <= 77) {
                const fx32 grow = mul(1200, toy_ease(fx_ratio(n < 40 ? n : 40, 40)));
                const fx32 wave = mul(mul(1000, toy_ease(toy_clamp01(fx_ratio(static_cast<s64>(n) - 20, 40)))),
                                      sin_turn(fx_ratio(n % 6, 6)));
                set->Scale(kOne + grow + wave, kOne + grow + wave);
            } else if (n <= 80) {
                set->Scale(2 * kOne, 2 * kOne);
            } else if (n <= 99) {
                t->spring_row = 5;
                // Runs from 1/20 at frame 81 to 19/20 at 99, shrinking the drawing as the overlay
                // fades in; frame 100 sets both end values exactly.
                const fx32 part = fx_ratio(n - 80, 20);
                set->Scale(kOne - part, kOne - part);
                set_overlay(31 * part);
                if (n == 81) SoundBank::Play(31);
            } else {
                set->Scale(0, 0);
                set_overlay(31 << 12);
                // Steps the springs once more so they receive the zero scale before the intro
                // reports its end.
                IdleAnimate();
                return 1;
            }
            IdleAnimate();
            return 0;
        }
    }
}

}  // namespace title
