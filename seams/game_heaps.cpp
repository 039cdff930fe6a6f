// Stand-ins for the heaps not built yet, the frame heaps: nothing is handed
// out.

#include "hal/sdat/sound_game_services.h"
#include "seams/weak.h"

WEAK void* cshim_FrameHeap_Create(void*, u32) { return nullptr; }
WEAK void cshim_FrameHeap_Destroy(void*) {}
WEAK void* cshim_FrameHeap_Alloc(void*, u32, s32) { return nullptr; }
WEAK void cshim_FrameHeap_FreeToLevel(void*, u32) {}
WEAK u32 cshim_FrameHeap_RecordLevel(void*, u32) { return 0; }
WEAK void cshim_FrameHeap_FreeAll(void*, u32) {}
