// Stand-ins until the game's heap, list and collision classes, its texture
// upload and its module data are built: operations that do nothing (nothing is
// handed out, lists are empty), and host statics in place of the image's words.
#include <cstddef>

#include "hal/memory/memory_helper_services.h"

#define WEAK __attribute__((weak))

WEAK void* cshim_ExpandingHeap_Alloc(Heap*, u32, s32) { return nullptr; }
WEAK void cshim_ExpandingHeap_Free(Heap*, void*) {}
WEAK u32 cshim_ExpandingHeap_ResizeBlock(Heap*, void*, u32) { return 0; }
WEAK u32 cshim_ExpandingHeap_GetBlockSize(Heap*, void*) { return 0; }
WEAK u32 cshim_ExpandingHeap_SetNodeID(Heap*, u32) { return 0; }
WEAK u32 cshim_ExpandingHeap_GetNodeID(Heap*) { return 0; }

WEAK void* cshim_ListHead_GetNext(void*, void*) { return nullptr; }
WEAK void cshim_ListHead_Append(void*, void*) {}
WEAK void cshim_ListHead_PushFirstOnEmpty(void*, void*) {}

WEAK void cshim_dBgW_Destroy(dBgW*) {}
WEAK void cshim_dBgW_DestroyAndFree(dBgW*) {}
WEAK u32 cshim_dBgW_RunCallback(dBgW*, void*, void*, void*, u32, u32) { return 0; }
WEAK u32 cshim_dBgW_CarryPoint(dBgW*, const void*, void*) { return 0; }
WEAK void cshim_dBgW_GetMovement(dBgW*, void*) {}

WEAK void texture_upload_window_copy(void*, u32, u32) {}
WEAK TextureUploadWindows& texture_upload_windows() {
    static TextureUploadWindows windows{};
    return windows;
}

// A block laid out as the game's: the two buffers 8 and 32 bytes in.
WEAK OamShadowLayout oam_shadow_layout() {
    alignas(4) static unsigned char block[40];
    return {block, block + 8, block + 32};
}
WEAK u16& vram_purpose_banks(VramPurpose purpose) {
    static u16 sets[kVramPurposeCount] = {};
    return sets[static_cast<int>(purpose)];
}

WEAK u32& game_wireless_ready_word() {
    static u32 word = 0;
    return word;
}
WEAK void wide_frame_input() {}
