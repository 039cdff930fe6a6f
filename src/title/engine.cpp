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
    auto* t = static_cast<Tween*>(Engine::AllocZeroed(kScalarTweenBytes));
    if (t) t->target = target;
    return t;
}

bool Tween::StepVector(Tween* tw) {
    auto* v = static_cast<fx32*>(tw->target.get());
    if (tw->state == kArrived) {
        tw->state = kFinished;
    } else if (tw->state == kRunning && v) {
        if (tw->mode == kBlend) {
            for (int i = 0; i < 3; ++i) v[i] = blend(tw->t, tw->start[i], tw->end[i]);
            if (tw->t < 4096) {
                tw->t = static_cast<s16>(tw->t + tw->step);
            } else {
                tw->state = kArrived;
                tw->t = 4096;
            }
        } else if (tw->mode == kSpeed) {
            Vec3 d{tw->end[0] - v[0], tw->end[1] - v[1], tw->end[2] - v[2]};
            const fx32 length = Vec3::Len(&d);
            if (length > tw->speed && length > 0) {
                Vec3 n;
                Vec3::Normalize(&d, &n);
                v[0] += title_mul(n.x, tw->speed);
                v[1] += title_mul(n.y, tw->speed);
                v[2] += title_mul(n.z, tw->speed);
            } else {
                for (int i = 0; i < 3; ++i) v[i] = tw->end[i];
                tw->state = kArrived;
            }
        }
    }
    return tw->state == kFinished;
}

bool Tween::StepScalar(Tween* tw) {
    auto* v = static_cast<fx32*>(tw->target.get());
    if (tw->state == kArrived) {
        tw->state = kFinished;
        return true;
    }
    if (tw->state == kRunning && v) {
        const fx32 start = tw->start[0];
        const fx32 end = scalar_end(tw);
        if (tw->mode == kBlend) {
            *v = blend(tw->t, start, end);
            if (tw->t < 4096) {
                tw->t = static_cast<s16>(tw->t + tw->step);
            } else {
                tw->state = kArrived;
                tw->t = 4096;
            }
        } else if (tw->mode == kSpeed) {
            const s64 gap = static_cast<s64>(end) - *v;
            if (std::llabs(gap) <= tw->speed) {
                *v = end;
                tw->state = kArrived;
                return false;
            }
            *v += gap > 0 ? tw->speed : -tw->speed;
        }
    }
    return tw->state == kFinished;
}

// ---- Frame cursor ----

FrameCursor* FrameCursor::New() {
    auto* c = static_cast<FrameCursor*>(Engine::AllocZeroed(sizeof(FrameCursor)));
    if (c) Init(c);
    return c;
}
void FrameCursor::Init(FrameCursor* c) {
    c->index = -1;
    c->previous = -1;
    c->state = kStopped;
    c->end_mode = kStop;
    c->flags = 1;
    c->frame = 0;
    c->count = 0;
    c->position = 0;
    c->speed = 0;
}
void FrameCursor::Start(FrameCursor* c, s16 index, u32 end_mode, s16 count, s16 first, fx32 speed) {
    c->previous = c->index;
    c->index = index;
    c->end_mode = end_mode;
    c->count = count;
    c->frame = first;
    c->position = static_cast<fx32>(first) * 4096;
    c->speed = speed;
    c->flags |= 1;
    c->state = kPlaying;
}
void FrameCursor::Step(FrameCursor* c) {
    if (c->index == -1) return;
    if (c->flags & 1) {
        c->flags &= ~1u;
        c->frame = static_cast<s16>(c->position / 4096);
        return;
    }
    if (c->state == kPlaying) {
        c->position += c->speed;
        const fx32 last = (static_cast<fx32>(c->count) - 1) * 4096;
        const bool below = c->position < 0;
        if (below || c->position > last) {
            switch (c->end_mode) {
            case kStop:
                c->state = kStopped;
                c->position = below ? 0 : last;
                break;
            case kWrap:
                c->position = below ? last : 0;
                break;
            case kReverse:
                c->speed = -c->speed;
                c->position = below ? 0 : last;
                break;
            default:
                break;
            }
        }
    }
    c->frame = static_cast<s16>(c->position >> 12);
}

// ---- State cursor ----

StateCursor* StateCursor::New(s16 initial) {
    auto* c = static_cast<StateCursor*>(Engine::AllocZeroed(sizeof(StateCursor)));
    if (c) Reset(c, initial);
    return c;
}
void StateCursor::Reset(StateCursor* c, s16 value) {
    c->current = value;
    c->last_seen = static_cast<s16>(value - 1);
    c->before = static_cast<s16>(value - 1);
    c->frames = 0;
    c->user = 0;
    c->requested = -1;
}
void StateCursor::Step(StateCursor* c) {
    if (c->requested != -1 && c->requested != c->current) {
        c->last_seen = c->current;
        c->current = c->requested;
    }
    c->requested = -1;
    if (c->current == c->last_seen) {
        if (c->frames != 0xFFFFFFFFu) ++c->frames;
    } else {
        c->before = c->last_seen;
        c->last_seen = c->current;
        c->frames = 0;
        c->user = 0;
    }
}

}  // namespace title
