// The frame heap the sound library builds its sound heap on
// (a FrameArena over a block of the default heap). A frame heap's "level" is
// the arena's recorded state of that tag. The sound library reaches it with
// the heap first.
#include "hal/sdat/sound_game_services.h"
#include "src/framework/heap.h"

namespace {
FrameArena* frame_of(void* heap) { return static_cast<FrameArena*>(heap); }
}  // namespace

namespace FrameHeap {
// A plain frame heap: no zero fill, as the sound heap clears what it needs.
void* Create(void* start, u32 size) { return FrameArena::Create(start, size, 0); }
void Destroy(void* heap) {
    if (heap) frame_of(heap)->Finalize();
}
void* Alloc(void* heap, u32 size, s32 alignment) { return frame_of(heap)->Alloc(size, alignment); }
void FreeToLevel(void* heap, u32 level) { frame_of(heap)->RestoreState(level); }
u32 RecordLevel(void* heap, u32 level) { return frame_of(heap)->RecordState(level) ? 1 : 0; }
void FreeAll(void* heap, u32 flags) { frame_of(heap)->FreeAll(flags); }
}  // namespace FrameHeap
