// The engine's hooks, flags and random range, and its tweens and cursors.
#include "src/title/engine.h"

#include <cstdlib>

#include "hal/memory/memory_helpers.h"
#include "hosting/image_band.h"

namespace title {

namespace {

void* default_alloc(u32 size) { return Memory::Alloc(size); }
void default_free(void* block) { Memory::Free(block); }

Engine::AllocHook* g_alloc = default_alloc;
Engine::FreeHook* g_free = default_free;
Engine::HeapCheckHook* g_heap_check = nullptr;
// The engine's flag words, kept in the image so that a savestate carries them.
struct TitleFlagWords {
    u32 flags[Engine::kFlagCount];
};
VX_IMAGE_BAND_OBJECT(TitleFlagWords, vornax_band_title_flags, 128);

bool flag_index_ok(s32 i) { return i >= 0 && i < Engine::kFlagCount; }

// (t x end + (4096 - t) x start) >> 12 in 64 bits, arithmetic.
fx32 blend(s32 t, fx32 start, fx32 end) {
    // The end tests return start or end exactly and clamp a t that a step carried past 4096.
    // Halfway values stay exact too: t 1024 from 0 to 8192 gives 1024 x 8192 >> 12 = 2048.
    if (t >= 4096) return end;
    if (t <= 0) return start;
    return static_cast<fx32>((static_cast<s64>(t) * end + static_cast<s64>(4096 - t) * start) >> 12);
}

}  // namespace

namespace Engine {

void* Alloc(u32 size) { return g_alloc ? g_alloc(size) : nullptr; }
void Free(void* block) {
    if (g_free && block) g_free(block);
}
void* AllocZeroed(u32 size) {
    void* block = Alloc(size);
    if (!block) return nullptr;
    if (size % 4 == 0) {
        auto* w = static_cast<u32*>(block);
        for (u32 i = 0; i < size / 4; ++i) w[i] = 0;
    } else if (size % 4 == 2) {
        auto* h = static_cast<u16*>(block);
        for (u32 i = 0; i < size / 2; ++i) h[i] = 0;
    } else {
        auto* b = static_cast<u8*>(block);
        for (u32 i = 0; i < size; ++i) b[i] = 0;
    }
    return block;
}
// Free uses whichever free hook is set at that moment, not the one paired with the allocation.
// Change both hooks together, while no block from the old pair is alive.
void SetAllocHook(AllocHook* hook) { g_alloc = hook; }
void SetFreeHook(FreeHook* hook) { g_free = hook; }
void SetHeapCheckHook(HeapCheckHook* hook) { g_heap_check = hook; }
void RunHeapCheck() {
    if (g_heap_check) g_heap_check();
}
void ResetHooks() {
    g_alloc = default_alloc;
    g_free = default_free;
    g_heap_check = nullptr;
}

s32 RandomBelow(s32 n) {
    const s32 r = static_cast<s32>(SceneRandom());
    // The product is taken unsigned so that an overflow wraps instead of being undefined, then
    // divided as signed, rounding toward zero. For n 10 and a random step of 16384: 163840 / 32768
    // = 5.
    return static_cast<s32>(static_cast<u32>(n) * static_cast<u32>(r)) / 32768;
}

void SetFlag(s32 i) {
    if (flag_index_ok(i)) vornax_band_title_flags.flags[i] = 1;
}
void ClearFlag(s32 i) {
    if (flag_index_ok(i)) vornax_band_title_flags.flags[i] = 0;
}
u32 GetFlag(s32 i) { return flag_index_ok(i) ? vornax_band_title_flags.flags[i] : 0; }

}  // namespace Engine

// ---- Tween ----

Tween* Tween::NewVector(Vec3* target) {
    auto* t = static_cast<Tween*>(Engine::AllocZeroed(sizeof(Tween)));
    if (t) t->target = target;
    return t;
}
Tween* Tween::NewScalar(fx32* target) {
    // This block ends after start[1], which holds the end value, so the end array lies outside it.
    // Step such a tween with StepScalar, not StepVector.
    auto* t = static_cast<Tween*>(Engine::AllocZeroed(kScalarTweenBytes));
    if (t) t->target = target;
    return t;
}

bool Tween::StepVector() {
    auto* v = static_cast<fx32*>(target.get());
    if (state == kArrived) {
        state = kFinished;
    } else if (state == kRunning && v) {
        if (mode == kBlend) {
            // The vector is written before t moves, so t 4096 gets a call of its own. With step
            // 1024 the calls use t 0, 1024, 2048, 3072 and 4096; the fifth sets kArrived and the
            // sixth returns true.
            for (int i = 0; i < 3; ++i) v[i] = blend(t, start[i], end[i]);
            if (t < 4096) {
                t = static_cast<s16>(t + step);
            } else {
                state = kArrived;
                t = 4096;
            }
        } else if (mode == kSpeed) {
            Vec3 d{end[0] - v[0], end[1] - v[1], end[2] - v[2]};
            const fx32 length = Vec3::Len(&d);
            // A gap no longer than one step snaps to the end, so the vector cannot overshoot and
            // swing back. A gap of 5.0 at speed 2.0 takes two moves, then the snap.
            if (length > speed && length > 0) {
                Vec3 n;
                Vec3::Normalize(&d, &n);
                v[0] += title_mul(n.x, speed);
                v[1] += title_mul(n.y, speed);
                v[2] += title_mul(n.z, speed);
            } else {
                for (int i = 0; i < 3; ++i) v[i] = end[i];
                state = kArrived;
            }
        }
    }
    return state == kFinished;
}

bool Tween::StepScalar() {
    auto* v = static_cast<fx32*>(target.get());
    if (state == kArrived) {
        state = kFinished;
        return true;
    }
    if (state == kRunning && v) {
        const fx32 start = this->start[0];
        const fx32 end = scalar_end(this);
        if (mode == kBlend) {
            *v = blend(t, start, end);
            if (t < 4096) {
                t = static_cast<s16>(t + step);
            } else {
                state = kArrived;
                t = 4096;
            }
        } else if (mode == kSpeed) {
            // The gap is taken in 64 bits because two far-apart values can differ by more than an
            // fx32 holds. Its sign gives the direction, so speed must be positive.
            const s64 gap = static_cast<s64>(end) - *v;
            if (std::llabs(gap) <= speed) {
                *v = end;
                state = kArrived;
                return false;
            }
            *v += gap > 0 ? speed : -speed;
        }
    }
    return state == kFinished;
}

// ---- Frame cursor ----

FrameCursor* FrameCursor::New() {
    auto* c = static_cast<FrameCursor*>(Engine::AllocZeroed(sizeof(FrameCursor)));
    if (c) c->Init();
    return c;
}
void FrameCursor::Init() {
    index = -1;
    previous = -1;
    state = kStopped;
    end_mode = kStop;
    flags = 1;
    frame = 0;
    count = 0;
    position = 0;
    speed = 0;
}
void FrameCursor::Start(s16 index, u32 end_mode, s16 count, s16 first, fx32 speed) {
    previous = this->index;
    this->index = index;
    this->end_mode = end_mode;
    this->count = count;
    frame = first;
    position = static_cast<fx32>(first) * 4096;
    this->speed = speed;
    flags |= 1;
    state = kPlaying;
}
void FrameCursor::Step() {
    if (index == -1) return;
    // The first step after Start shows the first frame without advancing; otherwise a speed of one
    // frame per step would skip it.
    if (flags & 1) {
        flags &= ~1u;
        frame = static_cast<s16>(position / 4096);
        return;
    }
    if (state == kPlaying) {
        position += speed;
        // The limit is the start of the last frame: 4 frames give 3 x 4096 = 12288. At speed 2048
        // the next position, 14336, is past it, so kWrap goes to 0 and drops the excess.
        const fx32 last = (static_cast<fx32>(count) - 1) * 4096;
        const bool below = position < 0;
        if (below || position > last) {
            switch (end_mode) {
            case kStop:
                state = kStopped;
                position = below ? 0 : last;
                break;
            case kWrap:
                position = below ? last : 0;
                break;
            case kReverse:
                speed = -speed;
                position = below ? 0 : last;
                break;
            default:
                break;
            }
        }
    }
    frame = static_cast<s16>(position >> 12);
}

// ---- State cursor ----

StateCursor* StateCursor::New(s16 initial) {
    auto* c = static_cast<StateCursor*>(Engine::AllocZeroed(sizeof(StateCursor)));
    if (c) c->Reset(initial);
    return c;
}
void StateCursor::Reset(s16 value) {
    current = value;
    // A last_seen that differs from current makes the next Step see a change, so frames is 0 on
    // that step even when the value was already current.
    last_seen = static_cast<s16>(value - 1);
    before = static_cast<s16>(value - 1);
    frames = 0;
    user = 0;
    requested = -1;
}
void StateCursor::Step() {
    // A request for the current state is dropped and does not restart the frame count. Otherwise
    // last_seen takes the state being left, which ends up in before: from 0, a request of 5 gives
    // before 0, current 5, frames 0.
    if (requested != -1 && requested != current) {
        last_seen = current;
        current = requested;
    }
    requested = -1;
    if (current == last_seen) {
        // The count stops at its top because wrapping to 0 would look like a new change of state.
        if (frames != 0xFFFFFFFFu) ++frames;
    } else {
        before = last_seen;
        last_seen = current;
        frames = 0;
        user = 0;
    }
}

}  // namespace title
